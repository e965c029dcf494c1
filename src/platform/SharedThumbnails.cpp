/*
 * Looks up a picture in the desktop's thumbnail cache. The picture's file URI is hashed with MD5
 * to name a PNG in each size folder; each candidate's IHDR size and the text chunks before its
 * pixel data (URI, modification time, picture size) are read from the file's first 64 KiB and
 * decide whether it still belongs to the picture and is large enough. Compressed text is unpacked
 * through Qt's zlib wrapper.
 */
#include "SharedThumbnails.h"

#include "Files.h"
#include "Paths.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace muralto {

namespace {

uint32_t Big32(const unsigned char* p) {
    // Four bytes read as a big-endian number, PNG's byte order: 00 00 01 00 gives 256.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::string Inflated(const std::string& compressed) {
    // qUncompress wants the expected length first; it grows its buffer past a low guess.
    QByteArray framed("\0\0\1\0", 4);
    framed += QByteArray::fromStdString(compressed);
    // qUncompress returns an empty array for data that is no valid zlib stream, so a damaged chunk
    // yields empty text.
    return qUncompress(framed).toStdString();
}

// A text chunk's value after its keyword: plain (tEXt), compressed (zTXt), or either with
// a language and a translated keyword before it (iTXt), as Qt and GLib write them.
std::string ChunkText(const std::string& type, const std::string& rest) {
    if (type == "tEXt")
        return rest;
    if (type == "zTXt")
        return rest.empty() || rest[0] != 0 ? std::string() : Inflated(rest.substr(1));
    if (rest.size() < 2)
        return {};
    const bool compressed = rest[0] != 0;
    // In iTXt the first byte is the compression flag and the second the method; the language tag
    // starts at index 2 and ends at a NUL, the translated keyword ends at the next NUL, and the
    // text follows.
    const size_t language = rest.find('\0', 2);
    const size_t translated =
        language == std::string::npos ? language : rest.find('\0', language + 1);
    if (translated == std::string::npos)
        return {};
    const std::string text = rest.substr(translated + 1);
    return compressed ? Inflated(text) : text;
}

struct PngFacts {
    int width = 0, height = 0; // of the thumbnail
    std::map<std::string, std::string> text;
};

// The thumbnail's size and its text chunks before the pixels; false when it is no PNG.
bool ReadPngFacts(const std::string& path, PngFacts& facts) {
    const std::string head = ReadFileHead(path, 64 * 1024);
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes cover the 8-byte signature plus the IHDR chunk's length, type, 13 data bytes and
    // CRC; IHDR must be the first chunk.
    if (head.size() < 33 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4))
        return false;
    // The top bit is masked off so the value always fits an int.
    facts.width = int(Big32(p + 16) & 0x7FFFFFFF);
    facts.height = int(Big32(p + 20) & 0x7FFFFFFF);
    size_t at = 8;
    // A chunk is 4 bytes of length, 4 of type, its data and a 4-byte CRC, hence the 12: a 20-byte
    // tEXt chunk at 33 puts the next one at 65.
    while (at + 12 <= head.size()) {
        const uint32_t length = Big32(p + at);
        const std::string type(head, at + 4, 4);
        // Pixel data, the end chunk or a chunk running past the bytes read ends the scan, so text
        // placed after IDAT is not seen.
        if (type == "IDAT" || type == "IEND" || length > head.size() - at - 12)
            break;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const std::string body(head, at + 8, length);
            const size_t nul = body.find('\0');
            if (nul != std::string::npos)
                facts.text[body.substr(0, nul)] = ChunkText(type, body.substr(nul + 1));
        }
        at += 12 + length;
    }
    return true;
}

bool WholeNumber(const std::string& text, long long& value) {
    // At most 18 characters, so even 18 digits stay below the largest long long and strtoll cannot
    // overflow.
    if (text.empty() || text.size() > 18)
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // Anything after the number, such as "12px", leaves end short of the terminator and is
    // refused.
    return *end == '\0';
}

} // namespace

std::string FileUri(const std::string& absolutePath) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : absolutePath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

SharedThumbnail FindSharedThumbnail(const std::string& picturePath, int minSide) {
    const FileStamp stamp = StampOf(picturePath);
    // Only an existing picture named by an absolute path has a URI the cache can match.
    if (!stamp.exists || picturePath.empty() || picturePath[0] != '/')
        return {};
    const std::string uri = FileUri(picturePath);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
    const std::string base = XdgFolder("XDG_CACHE_HOME", "/.cache") + "/thumbnails/";
    const std::string name = digest.toStdString() + ".png";
    // Size folders go from smallest to largest, so the first candidate that passes is the smallest
    // that fits.
    for (const char* size : {"normal/", "large/", "x-large/", "xx-large/"}) {
        const std::string path = base + size + name;
        PngFacts facts;
        if (!FileExists(path) || !ReadPngFacts(path, facts))
            continue;
        long long mtime = 0, width = 0, height = 0;
        // A missing key reads as empty text through operator[] and fails here; the stored time
        // must equal the picture's in whole seconds, so modifiedNs 5250000000 needs Thumb::MTime
        // 5.
        if (facts.text["Thumb::URI"] != uri || !WholeNumber(facts.text["Thumb::MTime"], mtime) ||
            mtime != stamp.modifiedNs / 1000000000LL ||
            !WholeNumber(facts.text["Thumb::Image::Width"], width) ||
            !WholeNumber(facts.text["Thumb::Image::Height"], height) || width < 1 || height < 1 ||
            width > 1 << 20 || height > 1 << 20)
            continue;
        const long long own = std::max(width, height);
        // The thumbnail is taken when its longer side reaches minSide, or the picture's own longer
        // side if smaller: minSide 256 for a 200 by 100 picture accepts a thumbnail whose longer
        // side is 200.
        if (std::max(facts.width, facts.height) >= std::min<long long>(minSide, own))
            return {path, int(width), int(height)};
    }
    return {};
}

} // namespace muralto
