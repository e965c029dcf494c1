/*
 * Writes and reads the tagged values of the component stream over a TMemoryStream. The writer
 * picks the shortest tag that holds each string or integer, and the reader accepts any of those
 * forms back. Before consuming anything, the reader checks each tag and each claimed length
 * against the bytes still remaining. Every failure goes through Fail, which adds the stream
 * position, so a message names both what was expected and where. A reader starts with
 * ReadSignature, then reads names and tagged values, testing EndOfList before each name.
 */
#include "ComponentStream.h"

#include <cstdio>

namespace muralto {

namespace {

// Formats a tag byte for messages: 7 gives "0x07", 0x0C gives "0x0C".
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

} // namespace

// The check comes before anything is written: a 300-byte name would otherwise store the length
// byte 44 (300 mod 256) and leave the stream unreadable.
void TComponentWriter::WriteShortString(std::string_view text) {
    if (text.size() > 255)
        throw EStreamFormat("a name of the component stream is longer than 255 bytes");
    const auto length = uint8_t(text.size());
    stream_.Write(&length, 1);
    stream_.Write(text);
}

void TComponentWriter::WriteTag(TValueTag tag) {
    stream_.Write(&tag, 1);
}

// A 255-byte string is written as a tag, one length byte and its bytes; at 256 bytes it switches
// to LString with a four-byte length, the two forms ReadString accepts.
void TComponentWriter::WriteString(std::string_view text) {
    if (text.size() <= 255) {
        WriteTag(TValueTag::String);
        WriteShortString(text);
        return;
    }
    WriteTag(TValueTag::LString);
    // The size goes through uint32_t here, and ReadString casts it back the same way, so the full
    // 32-bit range round-trips.
    stream_.WriteInt32(int32_t(uint32_t(text.size())));
    stream_.Write(text);
}

void TComponentWriter::WriteIdent(std::string_view name) {
    WriteTag(TValueTag::Ident);
    WriteShortString(name);
}

// Example: 100 takes Int8 (two bytes in all); -129 or 300 takes Int16, with 300 stored low byte
// first as 0x2C 0x01; 70000 takes Int32.
void TComponentWriter::WriteInteger(int32_t value) {
    if (value >= -128 && value <= 127) {
        WriteTag(TValueTag::Int8);
        const auto byte = uint8_t(int8_t(value));
        stream_.Write(&byte, 1);
    } else if (value >= -32768 && value <= 32767) {
        WriteTag(TValueTag::Int16);
        const auto v = uint16_t(int16_t(value));
        const uint8_t bytes[2] = {uint8_t(v), uint8_t(v >> 8)};
        stream_.Write(bytes, 2);
    } else {
        WriteTag(TValueTag::Int32);
        stream_.WriteInt32(value);
    }
}

// The position is the byte just after what was read last, so a bad tag is reported one past its
// own offset.
void TComponentReader::Fail(const std::string& what) const {
    throw EStreamFormat("the component stream is damaged at byte " +
                        std::to_string(stream_.Position()) + ": " + what);
}

// Read returns a short count at the end of the data instead of raising, which lets the failure
// name the missing part.
uint8_t TComponentReader::ReadByte(const char* what) {
    uint8_t byte = 0;
    if (stream_.Read(&byte, 1) != 1)
        Fail(std::string("it ends where ") + what + " should be");
    return byte;
}

void TComponentReader::ReadSignature() {
    // The Remaining test runs first, so compare only looks at four bytes that exist.
    if (stream_.Remaining() < 4 || stream_.Bytes().compare(stream_.Position(), 4, "TPF0") != 0)
        Fail("it does not begin with \"TPF0\"");
    stream_.Seek(stream_.Position() + 4);
}

std::string TComponentReader::ReadShortString(const char* what) {
    const uint8_t length = ReadByte(what);
    // Checking the length here raises EStreamFormat with the position and the counts, rather than
    // the plain EReadError that ReadView would raise.
    if (length > stream_.Remaining())
        Fail(std::string(what) + " claims " + std::to_string(length) + " bytes, " +
             std::to_string(stream_.Remaining()) + " are left");
    return std::string(stream_.ReadView(length));
}

// Any byte comes back as a TValueTag, even one with no enumerator; the caller decides what to
// accept.
TValueTag TComponentReader::ReadTag() {
    return TValueTag(ReadByte("a value"));
}

void TComponentReader::ReadTag(TValueTag expected, const char* what) {
    const uint8_t tag = ReadByte(what);
    if (tag != uint8_t(expected))
        Fail(std::string(what) + " should have the tag " + Hex(unsigned(expected)) + ", not " +
             Hex(tag));
}

// A nonzero byte is only peeked at and left in place, so the length byte of the next name is still
// there for ReadShortString.
bool TComponentReader::EndOfList() {
    if (stream_.Remaining() == 0)
        Fail("it ends inside a list");
    if (stream_.Bytes()[stream_.Position()] != 0)
        return false;
    stream_.Seek(stream_.Position() + 1);
    return true;
}

std::string TComponentReader::ReadString(const char* what) {
    const uint8_t tag = ReadByte(what);
    if (tag == uint8_t(TValueTag::String))
        return ReadShortString(what);
    if (tag != uint8_t(TValueTag::LString))
        Fail(std::string(what) + " should be a string (tag 0x06 or 0x0C), not " + Hex(tag));
    if (stream_.Remaining() < 4)
        Fail(std::string("it ends in the length of ") + what);
    // Reading the length as unsigned turns a negative count into a huge one that fails the check:
    // 0xFFFFFFFF claims 4294967295 bytes.
    const auto length = uint32_t(stream_.ReadInt32());
    if (length > stream_.Remaining())
        Fail(std::string(what) + " claims " + std::to_string(length) + " bytes, " +
             std::to_string(stream_.Remaining()) + " are left");
    return std::string(stream_.ReadView(length));
}

int32_t TComponentReader::ReadInteger(const char* what) {
    const uint8_t tag = ReadByte(what);
    if (tag == uint8_t(TValueTag::Int8))
        return int8_t(ReadByte(what));
    if (tag == uint8_t(TValueTag::Int16)) {
        // The low byte is read into its own variable first because the two operands of | are
        // unsequenced, so the order of two ReadByte calls within one expression would not be
        // fixed. For example, 0x2C 0x01 gives 300 and 0x00 0x80 gives -32768.
        const uint8_t low = ReadByte(what);
        return int16_t(uint16_t(low | (ReadByte(what) << 8)));
    }
    if (tag != uint8_t(TValueTag::Int32))
        Fail(std::string(what) + " should be an integer (tag 0x02, 0x03 or 0x04), not " + Hex(tag));
    // This test lets the error name the value; otherwise ReadInt32 would raise the bare
    // EReadError.
    if (stream_.Remaining() < 4)
        Fail(std::string("it ends in ") + what);
    return stream_.ReadInt32();
}

std::string TComponentReader::ReadIdent(const char* what) {
    ReadTag(TValueTag::Ident, what);
    return ReadShortString(what);
}

} // namespace muralto
