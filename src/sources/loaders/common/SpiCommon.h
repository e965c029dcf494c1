#pragma once
// What every import plug-in of ours shares: the information texts, the size cap, and
// handing a decoded picture back as the two blocks the interface asks for.
#include "platform/LargeBlock.h"
#include "platform/SharedLibrary.h"
#include "sources/loaders/spi.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spi {

inline int32_t InfoText(const char* const* texts, int count, int32_t number, char* buffer,
                        int32_t bufferLength) {
    if (number < 0 || number >= count || !buffer || bufferLength < 1)
        return 0;
    const size_t n = std::min(std::strlen(texts[number]), size_t(bufferLength - 1));
    std::memcpy(buffer, texts[number], n);
    buffer[n] = 0;
    return int32_t(n);
}

// Pictures a wallpaper may be made of: at most 16384 a side and 1 GiB at 24 bits.
inline bool SizeAllowed(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= MTGDI_MAX_SIDE && height <= MTGDI_MAX_SIDE &&
           ((width * 3 + 3) & ~uint64_t(3)) * height <= MTGDI_MAX_24BIT_BYTES;
}

inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The rows of one picture on their way to a sink: what every decoder of ours writes to.
// A decoder calls Size, then Start and Row for every row, top first, and gives up (answers
// false) as soon as one of them does.
class RowOutput {
public:
    explicit RowOutput(const SpiRowSink& sink) : sink_(sink) {}
    // The picture's full size; false when nothing more is wanted. wishWidth and wishHeight
    // get the smallest size worth delivering (the full size unless the host says less).
    // A picture too large for a wallpaper is refused after its size is told, so the host
    // can say why.
    bool Size(uint32_t width, uint32_t height, uint32_t& wishWidth, uint32_t& wishHeight) {
        known = true;
        if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
            return false;
        int32_t w = int32_t(width), h = int32_t(height);
        if (sink_.size(sink_.userData, w, h, &w, &h) != 0)
            return Stop();
        if (!SizeAllowed(width, height))
            return false;
        wishWidth = uint32_t(std::clamp<int32_t>(w, 1, int32_t(width)));
        wishHeight = uint32_t(std::clamp<int32_t>(h, 1, int32_t(height)));
        return true;
    }
    bool Size(uint32_t width, uint32_t height) {
        uint32_t w = 0, h = 0;
        return Size(width, height, w, h);
    }
    bool Start(uint32_t width, uint32_t height) {
        width_ = width;
        return sink_.start(sink_.userData, int32_t(width), int32_t(height)) == 0 || Stop();
    }
    uint8_t* Row(uint32_t y) {
        uint8_t* row = sink_.row(sink_.userData, int32_t(y));
        if (!row)
            Stop();
        return row;
    }
    // Row y from blue, green, red and alpha (or red, green, blue and alpha) bytes, laid on
    // white.
    bool PutBgra(uint32_t y, const uint8_t* bgra) { return Put(y, bgra, 0, 2); }
    bool PutRgba(uint32_t y, const uint8_t* rgba) { return Put(y, rgba, 2, 0); }
    // Row y from red, green and blue bytes.
    bool PutRgb(uint32_t y, const uint8_t* rgb) {
        uint8_t* dst = Row(y);
        if (!dst)
            return false;
        for (uint32_t x = 0; x < width_; ++x, rgb += 3, dst += 3) {
            dst[0] = rgb[2];
            dst[1] = rgb[1];
            dst[2] = rgb[0];
        }
        return true;
    }

    bool known = false;   // the data is of the format: a failure from here on is damage
    bool stopped = false; // the sink asked to stop

private:
    bool Stop() {
        stopped = true;
        return false;
    }
    bool Put(uint32_t y, const uint8_t* src, int blue, int red) {
        uint8_t* dst = Row(y);
        if (!dst)
            return false;
        for (uint32_t x = 0; x < width_; ++x, src += 4, dst += 3) {
            const unsigned a = src[3];
            if (a == 255) {
                dst[0] = src[blue];
                dst[1] = src[1];
                dst[2] = src[red];
            } else {
                const unsigned white = 255 * (255 - a) + 127;
                dst[0] = uint8_t((src[blue] * a + white) / 255);
                dst[1] = uint8_t((src[1] * a + white) / 255);
                dst[2] = uint8_t((src[red] * a + white) / 255);
            }
        }
        return true;
    }
    const SpiRowSink& sink_;
    uint32_t width_ = 0;
};

// Where a decoder reads its picture: the host's block of memory, or the file itself. A
// decoder that reads a little at a time never holds a file read from disk whole.
class Input {
public:
    Input(const char* data, size_t size) : data_(data), size_(data ? size : 0) {}
    // The file named, from offset on; nothing to read when it cannot be opened.
    struct File {
        const char* path;
        uint64_t offset;
    };
    explicit Input(File file) : offset_(file.offset) {
        path_ = file.path ? file.path : "";
        file_ = file.path ? std::fopen(file.path, "rb") : nullptr;
        if (!file_)
            return;
        // Decoders ask for a few bytes at a time: the library reads ahead in large blocks.
        std::setvbuf(file_, nullptr, _IOFBF, size_t(1) << 18);
        const bool sized = fseeko(file_, 0, SEEK_END) == 0;
        const off_t end = sized ? ftello(file_) : -1;
        size_ = end > off_t(offset_) ? uint64_t(end) - offset_ : 0;
        at_ = uint64_t(-1);
    }
    ~Input() {
        if (file_)
            std::fclose(file_);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    uint64_t Size() const { return size_; }
    // A second reader of the same picture, for another thread; null when there is none.
    std::unique_ptr<Input> Another() const {
        std::unique_ptr<Input> other;
        if (data_)
            other = std::make_unique<Input>(data_, size_t(size_));
        else if (file_)
            other = std::make_unique<Input>(File{path_.c_str(), offset_});
        return other && other->Size() == size_ ? std::move(other) : nullptr;
    }
    // Up to count bytes from position: fewer at the end, none past it or when the file
    // cannot be read.
    size_t ReadAt(uint64_t position, void* out, size_t count) {
        if (position >= size_ || count == 0)
            return 0;
        count = size_t(std::min<uint64_t>(count, size_ - position));
        if (data_) {
            std::memcpy(out, data_ + position, count);
            return count;
        }
        if (position != at_ && fseeko(file_, off_t(offset_ + position), SEEK_SET) != 0) {
            at_ = uint64_t(-1);
            return 0;
        }
        const size_t got = std::fread(out, 1, count, file_);
        at_ = position + got;
        return got;
    }
    // The whole picture at once, for decoders that want it so: the block itself, or the
    // file read in.
    std::string_view Bytes() {
        if (data_ || size_ == 0)
            return {data_, size_};
        if (whole_.size() == 0) {
            whole_.Allocate(size_t(size_));
            whole_.Shorten(ReadAt(0, whole_.data(), size_t(size_)));
        }
        return {reinterpret_cast<const char*>(whole_.data()), whole_.size()};
    }

private:
    const char* data_ = nullptr;
    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t size_ = 0, offset_ = 0, at_ = 0;
    muralto::LargeBlock whole_;
};

// A decoder of one format writing to a RowOutput; false when the data is not a picture of
// the format, is damaged or too large, or the output stopped it.
using RowDecoder = bool (*)(Input& in, RowOutput& out);
// The same for a decoder that wants the whole picture's bytes at once.
using BytesDecoder = bool (*)(const char* data, intptr_t length, RowOutput& out);

template <BytesDecoder decode> bool FromBytes(Input& in, RowOutput& out) {
    const std::string_view bytes = in.Bytes();
    return decode(bytes.data(), intptr_t(bytes.size()), out);
}

// A decoder that makes the whole picture at once: its size (without decoding it when bgra
// is null), or its pixels as rows of blue, green, red and alpha, top row first.
using Decoder = bool (*)(const char* data, intptr_t length, uint32_t& width, uint32_t& height,
                         std::vector<uint8_t>* bgra);

// Such a decoder's picture handed over as rows.
template <Decoder decode> bool WholeRows(const char* data, intptr_t length, RowOutput& out) {
    uint32_t width = 0, height = 0;
    if (!decode(data, length, width, height, nullptr) || !out.Size(width, height))
        return false;
    std::vector<uint8_t> bgra;
    if (!decode(data, length, width, height, &bgra) || !out.Start(width, height))
        return false;
    for (uint32_t y = 0; y < height; ++y)
        if (!out.PutBgra(y, bgra.data() + size_t(y) * width * 4))
            return false;
    return true;
}

// The answer of a decoding that ended: what stopped it, or what was wrong with the data.
inline int32_t Outcome(bool decoded, const RowOutput& out) {
    if (decoded)
        return SPI_SUCCESS;
    if (out.stopped)
        return SPI_ABORT;
    return out.known ? SPI_BROKEN_DATA : SPI_UNKNOWN_FORMAT;
}

inline int32_t Rows(RowDecoder decode, const char* data, intptr_t length, uint32_t flag,
                    const SpiRowSink* sink) {
    if (!sink || !sink->size || !sink->start || !sink->row)
        return SPI_NOT_IMPLEMENTED;
    RowOutput out(*sink);
    try {
        if (flag & SPI_INPUT_MEMORY) {
            Input in(data, size_t(std::max<intptr_t>(length, 0)));
            return Outcome(decode(in, out), out);
        }
        Input in(Input::File{data, uint64_t(std::max<intptr_t>(length, 0))});
        if (in.Size() == 0)
            return SPI_FILE_READ_ERROR;
        return Outcome(decode(in, out), out);
    } catch (...) {
        return SPI_NO_MEMORY;
    }
}

// GetPictureInfo: the decoding stopped as soon as the size is known.
inline int32_t PictureInfo(RowDecoder decode, const char* data, intptr_t length, uint32_t flag,
                           SpiPictureInfo* info) {
    if (!info)
        return SPI_NOT_IMPLEMENTED;
    struct Size {
        int32_t width = 0, height = 0;
    } size;
    const SpiRowSink sink{intptr_t(&size),
                          [](intptr_t user, int32_t w, int32_t h, int32_t*, int32_t*) -> int32_t {
                              *reinterpret_cast<Size*>(user) = {w, h};
                              return 1;
                          },
                          [](intptr_t, int32_t, int32_t) -> int32_t { return 1; },
                          [](intptr_t, int32_t) -> uint8_t* { return nullptr; }};
    const int32_t rc = Rows(decode, data, length, flag, &sink);
    if (rc != SPI_ABORT || size.width < 1)
        return rc == SPI_SUCCESS ? SPI_BROKEN_DATA : rc;
    std::memset(info, 0, sizeof *info);
    info->width = size.width;
    info->height = size.height;
    info->colorDepth = 24;
    return SPI_SUCCESS;
}

// GetPicture: the rows written straight into the two blocks the interface asks for, a
// 24-bit picture with its rows bottom-up, progress reported as they come.
inline int32_t Picture(RowDecoder decode, const char* data, intptr_t length, uint32_t flag,
                       MTLocalHandle* infoOut, MTLocalHandle* bitsOut, SpiProgressCallback progress,
                       intptr_t userData) {
    if (!infoOut || !bitsOut)
        return SPI_NOT_IMPLEMENTED;
    struct Blocks {
        MTLocalHandle info = nullptr, bits = nullptr;
        uint8_t* pixels = nullptr;
        size_t stride = 0;
        int32_t height = 0;
        bool noMemory = false;
        SpiProgressCallback progress;
        intptr_t userData;
        ~Blocks() {
            if (pixels)
                mtgdi_local_unlock(bits);
            mtgdi_local_free(info);
            mtgdi_local_free(bits);
        }
    } blocks;
    blocks.progress = progress;
    blocks.userData = userData;
    if (progress && progress(0, 1, userData))
        return SPI_ABORT;
    const SpiRowSink sink{
        intptr_t(&blocks),
        [](intptr_t, int32_t, int32_t, int32_t*, int32_t*) -> int32_t { return 0; },
        [](intptr_t user, int32_t width, int32_t height) -> int32_t {
            auto& b = *reinterpret_cast<Blocks*>(user);
            b.stride = (size_t(width) * 3 + 3) & ~size_t(3);
            b.height = height;
            b.info = mtgdi_local_alloc(40, 1);
            b.bits = mtgdi_local_alloc(b.stride * size_t(height), 1);
            if (!b.info || !b.bits) {
                b.noMemory = true;
                return 1;
            }
            auto* header = static_cast<uint8_t*>(mtgdi_local_lock(b.info));
            Put32(header, 40);
            Put32(header + 4, uint32_t(width));
            Put32(header + 8, uint32_t(height));
            header[12] = 1;
            header[14] = 24;
            Put32(header + 20, uint32_t(b.stride * size_t(height)));
            mtgdi_local_unlock(b.info);
            b.pixels = static_cast<uint8_t*>(mtgdi_local_lock(b.bits));
            return 0;
        },
        [](intptr_t user, int32_t y) -> uint8_t* {
            auto& b = *reinterpret_cast<Blocks*>(user);
            if (y < 0 || y >= b.height)
                return nullptr;
            if (b.progress && y % 64 == 0 && b.progress(y, b.height, b.userData))
                return nullptr;
            return b.pixels + size_t(b.height - 1 - y) * b.stride;
        }};
    const int32_t rc = Rows(decode, data, length, flag, &sink);
    if (rc != SPI_SUCCESS)
        return blocks.noMemory ? SPI_NO_MEMORY : rc;
    mtgdi_local_unlock(blocks.bits);
    blocks.pixels = nullptr;
    *infoOut = std::exchange(blocks.info, nullptr);
    *bitsOut = std::exchange(blocks.bits, nullptr);
    if (progress)
        progress(1, 1, userData);
    return SPI_SUCCESS;
}

} // namespace spi

// The entry points of an import plug-in made of its texts, its signature test and its
// decoder (SPI_IMPORT_PLUGIN: of the picture's bytes; SPI_IMPORT_READING_PLUGIN: reading
// from an Input as it goes): the four of the interface, and the rows beside them.
#define SPI_IMPORT_PLUGIN(texts, recognise, decode)                                                \
    SPI_IMPORT_READING_PLUGIN(texts, recognise, spi::FromBytes<decode>)
#define SPI_IMPORT_READING_PLUGIN(texts, recognise, decode)                                        \
    extern "C" {                                                                                   \
    SPI_EXPORT int32_t GetPluginInfo(int32_t number, char* buffer, int32_t bufferLength) {         \
        return spi::InfoText(texts, int(std::size(texts)), number, buffer, bufferLength);          \
    }                                                                                              \
    SPI_EXPORT int32_t IsSupported(const char*, const void* header) {                              \
        return header && recognise(header) ? 1 : 0;                                                \
    }                                                                                              \
    SPI_EXPORT int32_t GetPictureInfo(const char* data, intptr_t length, uint32_t flag,            \
                                      SpiPictureInfo* info) {                                      \
        return spi::PictureInfo(decode, data, length, flag, info);                                 \
    }                                                                                              \
    SPI_EXPORT int32_t GetPicture(const char* data, intptr_t length, uint32_t flag,                \
                                  MTLocalHandle* info, MTLocalHandle* bits,                        \
                                  SpiProgressCallback progress, intptr_t userData) {               \
        return spi::Picture(decode, data, length, flag, info, bits, progress, userData);           \
    }                                                                                              \
    SPI_EXPORT int32_t GetPictureRows(const char* data, intptr_t length, uint32_t flag,            \
                                      const SpiRowSink* sink) {                                    \
        return spi::Rows(decode, data, length, flag, sink);                                        \
    }                                                                                              \
    }
