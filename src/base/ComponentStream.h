#pragma once
// The binary component stream ("TPF0"): a signature, then a component as its class name,
// its name, its properties (each a short-string name and a tagged value) and a 0x00. The
// compiled start-up scripts use it, and so do the thumbnail index files. The reader checks
// every tag and length against the bytes that are there, so a damaged stream raises
// EStreamFormat naming what is wrong and where, never reads or allocates past its end.
#include "MemoryStream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace muralto {

// The value tags the program writes and reads.
enum class TValueTag : uint8_t {
    Null = 0x00,       // ends a list of properties, values or items
    List = 0x01,       // a list of values up to Null
    Int8 = 0x02,       // an integer in one signed byte
    Int16 = 0x03,      // an integer in two little-endian bytes
    Int32 = 0x04,      // an integer in four little-endian bytes
    Ident = 0x07,      // an identifier (an enumeration name) as a short string
    String = 0x06,     // a string of at most 255 bytes: one length byte
    LString = 0x0C,    // a longer string: a 4-byte little-endian length
    Collection = 0x0E, // items, each List then properties then Null, up to Null
};

class EStreamFormat : public Exception {
public:
    using Exception::Exception;
};

class TComponentWriter {
public:
    explicit TComponentWriter(TMemoryStream& stream) : stream_(stream) {}
    void WriteSignature() { stream_.Write("TPF0"); }
    // A name: one length byte and at most 255 bytes.
    void WriteShortString(std::string_view text);
    void WriteTag(TValueTag tag);
    // A string value: String for up to 255 bytes, LString beyond.
    void WriteString(std::string_view text);
    void WriteIdent(std::string_view name);
    // An integer value in the smallest of Int8, Int16 and Int32 that holds it.
    void WriteInteger(int32_t value);

private:
    TMemoryStream& stream_;
};

class TComponentReader {
public:
    explicit TComponentReader(TMemoryStream& stream) : stream_(stream) {}
    void ReadSignature();
    std::string ReadShortString(const char* what);
    TValueTag ReadTag();
    // Raises unless the next tag is the one expected.
    void ReadTag(TValueTag expected, const char* what);
    // Consumes the Null that ends a list, and tells whether it was there.
    bool EndOfList();
    std::string ReadString(const char* what);
    std::string ReadIdent(const char* what);
    // An integer value of any of the three sizes.
    int32_t ReadInteger(const char* what);
    // A failure at the current position, in the words of the caller.
    [[noreturn]] void Fail(const std::string& what) const;

private:
    uint8_t ReadByte(const char* what);
    TMemoryStream& stream_;
};

} // namespace muralto
