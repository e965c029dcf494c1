#pragma once
// The binary component stream ("TPF0"): a signature, then a component as its class name,
// its name, its properties (each a short-string name and a tagged value) and a 0x00. The
// compiled start-up scripts use it, and the thumbnail index files will. The reader checks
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
    // A failure at the current position, in the words of the caller.
    [[noreturn]] void Fail(const std::string& what) const;

private:
    uint8_t ReadByte(const char* what);
    TMemoryStream& stream_;
};

} // namespace muralto
