/*
 * A small bitmap library behind a C interface. An MTBitmap holds its size, format, row stride and
 * pixels, and indexed formats also hold a palette. Each bitmap made by NewBitmap or mtgdi_clone
 * enters a mutex-guarded live set, which mtgdi_free leaves and mtgdi_is_bitmap consults. BMP data
 * is checked by ParseHeader and then either copied row by row (flipped when bottom-up) or decoded
 * through RleCodes, which first notes where each row's codes start; mtgdi_rle_open keeps that
 * index so rows can be fetched one at a time. Conversions use fast byte copies between 24 and 32
 * bits and otherwise PixelAt and SetPixel. Writing yields a bottom-up file in malloc'd memory.
 */
#include "mtgdi.h"

#include "platform/LargeBlock.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

// Rows are stored top row first, stride bytes each, padded to a multiple of 4. Palette entries are
// 0x00RRGGBB and are only made for indexed formats: the grey ramp in NewBitmap, then ReadPalette
// or CubePalette.
struct MTBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = MT_PF24;
    int32_t stride = 0;
    muralto::LargeBlock pixels;
    std::vector<uint32_t> palette;
};

// A block of bytes with a lock count that mtgdi_local_lock raises and mtgdi_local_unlock lowers.
// The bytes are sized once and never resized, so every lock returns the same address.
struct MTLocal {
    std::vector<uint8_t> bytes;
    int32_t locks = 0;
};

namespace {

// Every bitmap this library made and has not freed, so a handle handed back across a
// library boundary can be checked without reading through it.
std::mutex& LiveLock() {
    // Allocated once and never deleted, so the mutex and the set outlive static destruction and
    // stay usable by mtgdi_free at any time.
    static auto* lock = new std::mutex;
    return *lock;
}
std::unordered_set<const MTBitmap*>& Live() {
    static auto* live = new std::unordered_set<const MTBitmap*>;
    return *live;
}
// Registers a bitmap in the live set and passes it through. Null passes through unregistered, so
// an allocation can be wrapped directly.
MTBitmap* Track(MTBitmap* bitmap) {
    if (bitmap) {
        const std::lock_guard<std::mutex> guard(LiveLock());
        Live().insert(bitmap);
    }
    return bitmap;
}

// Bits per pixel of a format, 0 when the format is unknown. MT_PF1 to MT_PF32 are returned as
// their own values, so those constants serve as their depths. MT_PF15 takes 16 bits and MT_DDB
// takes 32.
int32_t BitsOf(int32_t format) {
    switch (format) {
    case MT_PF1:
    case MT_PF4:
    case MT_PF8:
    case MT_PF16:
    case MT_PF24:
    case MT_PF32:
        return format;
    case MT_PF15:
        return 16;
    case MT_DDB:
        return 32;
    default:
        return 0;
    }
}

bool IsIndexed(int32_t format) {
    return format == MT_PF1 || format == MT_PF4 || format == MT_PF8;
}

// Row bytes rounded up to whole 32-bit words. Width 3 at 24 bits gives (72+31)/32 = 3 words, 12
// bytes; width 10 at 1 bit gives (10+31)/32 = 1 word, 4 bytes.
int64_t StrideOf(int64_t width, int32_t bits) {
    return ((width * bits + 31) / 32) * 4;
}

// Sides must lie in 1..MTGDI_MAX_SIDE, and the picture measured at 24 bits must fit
// MTGDI_MAX_24BIT_BYTES, whatever format is then made. The 64-bit arguments keep width * bits from
// wrapping.
bool SizeAllowed(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || width > MTGDI_MAX_SIDE || height > MTGDI_MAX_SIDE)
        return false;
    return static_cast<uint64_t>(StrideOf(width, 24)) * static_cast<uint64_t>(height) <=
           MTGDI_MAX_24BIT_BYTES;
}

// Little-endian field access as BMP files use it, byte by byte, so any alignment works.
uint32_t Read16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Write16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Write32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

// Scales a masked channel value to 0..255 whatever the width of its mask.
uint32_t ExpandChannel(uint32_t value, uint32_t mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    const uint32_t v = (value >> shift) & mask;
    return mask == 0 ? 0 : (v * 255u + mask / 2) / mask;
}

// An even grey ramp over every entry the depth allows. At 4 bits there are 16 entries and entry i
// is i*255/15 = 17*i, so the values run 0, 17, ..., 255.
void GreyPalette(MTBitmap& bmp) {
    const int n = 1 << BitsOf(bmp.format);
    bmp.palette.resize(n);
    for (int i = 0; i < n; ++i) {
        const uint32_t g = n == 1 ? 0 : uint32_t(i * 255 / (n - 1));
        bmp.palette[i] = Rgb(g, g, g);
    }
}

// Null for an unknown format, a size SizeAllowed refuses, or a failed allocation. On success the
// bitmap is in the live set, and indexed formats start with a grey palette.
MTBitmap* NewBitmap(int32_t width, int32_t height, int32_t format) {
    if (BitsOf(format) == 0 || !SizeAllowed(width, height))
        return nullptr;
    auto* bmp = new (std::nothrow) MTBitmap;
    if (!bmp)
        return nullptr;
    bmp->width = width;
    bmp->height = height;
    bmp->format = format;
    bmp->stride = int32_t(StrideOf(width, BitsOf(format)));
    // Allocate or the palette may throw bad_alloc; the half-built bitmap is deleted before Track,
    // so the live set never holds it.
    try {
        bmp->pixels.Allocate(size_t(bmp->stride) * size_t(height));
        if (IsIndexed(format))
            GreyPalette(*bmp);
    } catch (const std::bad_alloc&) {
        delete bmp;
        return nullptr;
    }
    return Track(bmp);
}

// The pixel as 0x00RRGGBB, with x and y kept in range by the caller. Indexed pixels are read most
// significant bits first: at 1 bit, x=0 is bit 7 of byte 0, and at 4 bits an even x is the high
// nibble. An index past the palette's end reads black.
uint32_t PixelAt(const MTBitmap& bmp, int32_t x, int32_t y) {
    const uint8_t* row = bmp.pixels.data() + size_t(y) * size_t(bmp.stride);
    auto fromIndex = [&](uint32_t index) {
        return index < bmp.palette.size() ? bmp.palette[index] & 0xFFFFFFu : 0u;
    };
    switch (bmp.format) {
    case MT_PF1:
        return fromIndex((row[x >> 3] >> (7 - (x & 7))) & 1u);
    case MT_PF4:
        return fromIndex((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u);
    case MT_PF8:
        return fromIndex(row[x]);
    case MT_PF15: {
        const uint32_t v = Read16(row + 2 * x);
        return Rgb(ExpandChannel(v, 0x7C00), ExpandChannel(v, 0x03E0), ExpandChannel(v, 0x001F));
    }
    case MT_PF16: {
        const uint32_t v = Read16(row + 2 * x);
        return Rgb(ExpandChannel(v, 0xF800), ExpandChannel(v, 0x07E0), ExpandChannel(v, 0x001F));
    }
    // 24- and 32-bit pixels are stored blue, green, red; the default case reads the 4-byte layout
    // of MT_PF32 and MT_DDB and ignores the fourth byte.
    case MT_PF24: {
        const uint8_t* p = row + 3 * x;
        return Rgb(p[2], p[1], p[0]);
    }
    default: {
        const uint8_t* p = row + 4 * x;
        return Rgb(p[2], p[1], p[0]);
    }
    }
}

// A fixed 6x6x6 colour cube serves conversions to indexed formats; colour reduction with
// a tailored palette is a separate operation of the graphic server.
uint8_t NearestIndex(const std::vector<uint32_t>& palette, uint32_t rgb) {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = int((palette[i] >> 16) & 255) - int((rgb >> 16) & 255);
        const int dg = int((palette[i] >> 8) & 255) - int((rgb >> 8) & 255);
        const int db = int(palette[i] & 255) - int(rgb & 255);
        const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return uint8_t(best);
}

// Writes an 0x00RRGGBB colour in the bitmap's format. Indexed formats store the nearest palette
// index, and 15- and 16-bit formats drop low bits (red 200 becomes 200>>3 = 25). The 32-bit
// layouts get a zero fourth byte.
void SetPixel(MTBitmap& bmp, int32_t x, int32_t y, uint32_t rgb) {
    uint8_t* row = bmp.pixels.data() + size_t(y) * size_t(bmp.stride);
    const uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    switch (bmp.format) {
    case MT_PF1: {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        // At 1 bit any nonzero nearest index sets the bit, so the pixel takes entry 1.
        if (NearestIndex(bmp.palette, rgb))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= uint8_t(~bit);
        break;
    }
    case MT_PF4: {
        const uint8_t index = NearestIndex(bmp.palette, rgb);
        uint8_t& cell = row[x >> 1];
        // Only this pixel's nibble changes: an odd x keeps the high nibble, an even x keeps the
        // low one.
        cell = (x & 1) ? uint8_t((cell & 0xF0) | index) : uint8_t((cell & 0x0F) | (index << 4));
        break;
    }
    case MT_PF8:
        row[x] = NearestIndex(bmp.palette, rgb);
        break;
    case MT_PF15:
        Write16(row + 2 * x, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
    case MT_PF16:
        Write16(row + 2 * x, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
    case MT_PF24:
        row[3 * x] = uint8_t(b);
        row[3 * x + 1] = uint8_t(g);
        row[3 * x + 2] = uint8_t(r);
        break;
    default:
        row[4 * x] = uint8_t(b);
        row[4 * x + 1] = uint8_t(g);
        row[4 * x + 2] = uint8_t(r);
        row[4 * x + 3] = 0;
        break;
    }
}

// 8-bit targets get the 6x6x6 cube in steps of 51 (0, 51, ..., 255), with the remaining 256 - 216
// = 40 entries black. 1- and 4-bit targets fall back to the grey ramp.
void CubePalette(MTBitmap& bmp) {
    const size_t n = size_t(1) << BitsOf(bmp.format);
    bmp.palette.clear();
    if (n >= 216) {
        for (uint32_t r = 0; r < 6; ++r)
            for (uint32_t g = 0; g < 6; ++g)
                for (uint32_t b = 0; b < 6; ++b)
                    bmp.palette.push_back(Rgb(r * 51, g * 51, b * 51));
        while (bmp.palette.size() < n)
            bmp.palette.push_back(0);
    } else {
        GreyPalette(bmp);
    }
}

// What ParseHeader keeps of a file. The height is made positive with topDown set, the masks are
// only filled for compression 3, and the offsets count from the file's start.
struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t masks[3] = {0, 0, 0};
    uint32_t colorsUsed = 0;
    size_t paletteOffset = 0;
    size_t paletteEntrySize = 4;
    size_t pixelOffset = 0;
};

// Checks the BM signature, then reads the info header by its size: 12 (16-bit sizes, 3-byte
// palette entries), 16, or 40 to 124. Other sizes are refused. MT_OK only for 1/4/8/16/24/32 bits,
// sides SizeAllowed accepts, and a compression of none, bit fields at 16 or 32, RLE8 at 8 bits or
// RLE4 at 4 bits.
int32_t ParseHeader(const uint8_t* data, size_t size, BmpHeader& h) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return MT_ERR_NOT_BMP;
    // 14 file-header bytes plus the 12-byte smallest info header, enough to read the header size
    // and the 12-byte header's fields.
    if (size < 14 + 12)
        return MT_ERR_DAMAGED;
    h.pixelOffset = Read32(data + 10);
    const uint32_t headerSize = Read32(data + 14);
    const uint8_t* info = data + 14;
    if (headerSize == 12) {
        h.width = Read16(info + 4);
        // In the 12-byte header the width is unsigned and the height a signed 16-bit value, so a
        // negative height still marks a top-down picture.
        h.height = int16_t(Read16(info + 6));
        h.bits = Read16(info + 10);
        h.paletteEntrySize = 3;
    } else if (headerSize == 16) {
        // OS/2 2.x, its shortest form: sizes and depth, nothing else.
        if (size < 14 + 16)
            return MT_ERR_DAMAGED;
        // The int32_t casts make the 32-bit sizes signed, so a negative height reads as top-down.
        h.width = int32_t(Read32(info + 4));
        h.height = int32_t(Read32(info + 8));
        h.bits = Read16(info + 14);
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        if (size < 14 + size_t(headerSize))
            return MT_ERR_DAMAGED;
        h.width = int32_t(Read32(info + 4));
        h.height = int32_t(Read32(info + 8));
        h.bits = Read16(info + 14);
        h.compression = Read32(info + 16);
        h.colorsUsed = Read32(info + 32);
        // OS/2 2.x (64 bytes) starts as the 40-byte header; its extra fields (units,
        // halftoning) change nothing here, but its compressions 3 and 4 are Huffman and
        // 24-bit run-length, not bit fields.
        if (headerSize == 64 && (h.compression == 3 || h.compression == 4))
            return MT_ERR_UNSUPPORTED;
        if (h.compression == 3) {
            // The masks follow a 40-byte header, or are part of the longer ones.
            if (size < 14 + 40 + 12)
                return MT_ERR_DAMAGED;
            for (int i = 0; i < 3; ++i)
                h.masks[i] = Read32(info + 40 + 4 * i);
        }
    } else {
        return MT_ERR_UNSUPPORTED;
    }
    // The palette follows the info header, and follows the 12 mask bytes too when they come after
    // a 40-byte header: 14 + 40 + 12 = 66.
    h.paletteOffset = 14 + headerSize + ((h.compression == 3 && headerSize == 40) ? 12 : 0);
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0)
        return MT_ERR_DAMAGED;
    if (!SizeAllowed(h.width, h.height))
        return MT_ERR_TOO_LARGE;
    const bool bitsKnown =
        h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    if (!bitsKnown)
        return MT_ERR_UNSUPPORTED;
    if (h.compression == 3 && h.bits != 16 && h.bits != 32)
        return MT_ERR_UNSUPPORTED;
    const bool rle = (h.compression == 1 && h.bits == 8) || (h.compression == 2 && h.bits == 4);
    if (h.compression != 0 && h.compression != 3 && !rle)
        return MT_ERR_UNSUPPORTED;
    if (rle && h.topDown)
        return MT_ERR_DAMAGED; // run-length bitmaps are always stored bottom-up
    return MT_OK;
}

// Run-length pixels (RLE8, RLE4): runs, literal runs, line ends, deltas and the end code.
// Codes only ever move on to later rows, so each row is drawn by one stretch of the codes:
// a first walk notes where that stretch starts, and any row can then be decoded alone
// without the picture being held. Pixels the codes skip keep index 0. Every read is checked
// against the data's end.
class RleCodes {
public:
    RleCodes(const uint8_t* data, size_t size, const BmpHeader& h)
        : data_(data), size_(size), width_(h.width), height_(h.height), four_(h.bits == 4) {}

    // The walk over every code: MT_ERR_DAMAGED when a code runs past the data or the codes
    // end before the picture does without their end code (a cut file).
    int32_t Index(size_t at) {
        // Every row starts out unreached, so rows that deltas jump over or the codes never reach
        // decode as index 0.
        starts_.assign(size_t(height_), Start{});
        int64_t x = 0, row = 0; // row counts from the bottom
        bool opened = false;
        for (;;) {
            // A row's start is noted at the first code read after arriving on it. x carries the
            // column a delta left it at, or 0 after an end of line.
            if (!opened && row < height_) {
                starts_[size_t(row)] = {at, x};
                opened = true;
            }
            Step step;
            if (!Next(at, x, step))
                return MT_ERR_DAMAGED;
            if (step.end)
                return MT_OK;
            // A delta of 0 rows stays on the current row. Moving past the top row ends the walk as
            // complete, even without an end code.
            if (step.rows > 0) {
                row += step.rows;
                opened = false;
                if (row >= height_)
                    return MT_OK;
            }
            if (at + 2 > size_) // cut: complete only when the last row was drawn
                return row == height_ - 1 && x >= width_ ? MT_OK : MT_ERR_DAMAGED;
        }
    }
    // Row y (0 the top) as one index a pixel; false when no code reaches it (all index 0).
    bool Row(int64_t y, uint8_t* indexes) const {
        // y counts from the top while starts_ counts from the bottom, so y=0 looks up
        // starts_[height-1]. Index must have succeeded first. A null indexes only asks whether the
        // row is reached.
        const Start& start = starts_[size_t(height_ - 1 - y)];
        if (indexes)
            std::memset(indexes, 0, size_t(width_));
        if (start.at == SIZE_MAX)
            return false;
        if (!indexes)
            return true;
        size_t at = start.at;
        int64_t x = start.x;
        Step step;
        step.out = indexes;
        // Decoding stops at the row's end of line, an upward delta, the end code, a code that runs
        // past the data, or fewer than two bytes left. Pixels beyond the width are never written.
        while (at + 2 <= size_ && Next(at, x, step) && !step.end && step.rows == 0) {
        }
        return true;
    }

private:
    struct Start {
        size_t at = SIZE_MAX; // no code reaches the row
        int64_t x = 0;
    };
    struct Step {
        uint8_t* out = nullptr; // the row's indexes, when the pixels are wanted
        int64_t rows = 0;       // how many rows up the code moved
        bool end = false;
    };
    // One code at `at`, its pixels into step.out; false when it runs past the data.
    bool Next(size_t& at, int64_t& x, Step& step) const {
        step.rows = 0;
        const uint8_t count = data_[at], value = data_[at + 1];
        at += 2;
        // An encoded run of count pixels. At 4 bits the pixels alternate the value's high and low
        // nibbles: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            if (step.out)
                for (int i = 0; i < count && x + i < width_; ++i)
                    step.out[x + i] = four_ ? uint8_t((i & 1) ? value & 15 : value >> 4) : value;
            // x advances by the full count even past the width; only the writes are clipped.
            x += count;
        } else if (value == 0) { // end of line
            x = 0;
            step.rows = 1;
        } else if (value == 1) { // end of bitmap
            step.end = true;
        } else if (value == 2) { // move right and up
            if (at + 2 > size_)
                return false;
            x += data_[at];
            step.rows = data_[at + 1];
            at += 2;
        } else { // a literal run, padded to an even number of bytes
            // Literal pixels take one byte each, or two to a byte at 4 bits, padded to an even
            // length. Five 4-bit pixels take (5+1)/2 = 3 bytes plus 1 pad, so at moves on by 4.
            const size_t bytes = four_ ? (size_t(value) + 1) / 2 : value;
            if (at + bytes > size_)
                return false;
            if (step.out)
                for (int i = 0; i < value && x + i < width_; ++i) {
                    const uint8_t b = data_[at + (four_ ? size_t(i / 2) : size_t(i))];
                    step.out[x + i] = four_ ? uint8_t((i & 1) ? b & 15 : b >> 4) : b;
                }
            x += value;
            at += bytes + (bytes & 1);
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    int64_t width_, height_;
    bool four_;
    std::vector<Start> starts_;
};

// The colour table of an indexed file: every entry the depth allows, those the file lacks
// black.
void ReadPalette(const uint8_t* data, const BmpHeader& h, std::vector<uint32_t>& palette) {
    // A colorsUsed of 0 means the full table, and a larger count is cut to the depth's limit.
    const size_t maxEntries = size_t(1) << h.bits;
    size_t entries = h.colorsUsed ? h.colorsUsed : maxEntries;
    if (entries > maxEntries)
        entries = maxEntries;
    // A table that runs into the pixels is cut where they begin.
    const size_t room = h.pixelOffset > h.paletteOffset ? h.pixelOffset - h.paletteOffset : 0;
    // All reads stay before pixelOffset, which callers check against the data's size. With
    // pixelOffset 1078, paletteOffset 54 and 4-byte entries, the room of 1024 bytes holds 256
    // entries.
    if (entries * h.paletteEntrySize > room)
        entries = room / h.paletteEntrySize;
    palette.assign(maxEntries, 0);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* p = data + h.paletteOffset + i * h.paletteEntrySize;
        palette[i] = Rgb(p[2], p[1], p[0]);
    }
}

// A 16-bit file becomes MT_PF16 only with bit fields whose green mask is 0x07E0; every other
// 16-bit file is MT_PF15, masked ones included, which mtgdi_read_bmp may repack. Other depths use
// their bit count as the format.
int32_t FormatForFile(const BmpHeader& h) {
    if (h.bits == 16) {
        if (h.compression == 3 && h.masks[1] == 0x07E0)
            return MT_PF16;
        return MT_PF15;
    }
    return int32_t(h.bits);
}

} // namespace

extern "C" {

MTBitmap* mtgdi_create(int32_t width, int32_t height, int32_t format) {
    return NewBitmap(width, height, format);
}

// Accepts null. The bitmap leaves the live set under the lock before it is deleted, so
// mtgdi_is_bitmap does not report it once freed.
void mtgdi_free(MTBitmap* bitmap) {
    if (!bitmap)
        return;
    {
        const std::lock_guard<std::mutex> guard(LiveLock());
        Live().erase(bitmap);
    }
    delete bitmap;
}

// A new bitmap built by MTBitmap's copy constructor and entered in the live set. Null for null
// input or when the copy throws bad_alloc.
MTBitmap* mtgdi_clone(const MTBitmap* bitmap) {
    if (!bitmap)
        return nullptr;
    try {
        return Track(new MTBitmap(*bitmap));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// 1 only for pointers this library made and has not freed. The pointer is looked up, never read
// through.
int32_t mtgdi_is_bitmap(const MTBitmap* bitmap) {
    if (!bitmap)
        return 0;
    const std::lock_guard<std::mutex> guard(LiveLock());
    return Live().count(bitmap) ? 1 : 0;
}

// Null for a null bitmap, an unknown format or a failed allocation. The same format gives a clone,
// and 24/32-bit pairs take the byte-copy paths. Every other pair goes pixel by pixel through
// PixelAt and SetPixel, with an indexed target first given CubePalette.
MTBitmap* mtgdi_convert(const MTBitmap* bitmap, int32_t format) {
    if (!bitmap || BitsOf(format) == 0)
        return nullptr;
    if (format == bitmap->format)
        return mtgdi_clone(bitmap);
    MTBitmap* out = NewBitmap(bitmap->width, bitmap->height, format);
    if (!out)
        return nullptr;
    // The wallpaper path converts between 24 and 32 bits all the time: plain loops.
    const bool to32 = format == MT_PF32 || format == MT_DDB;
    const bool from32 = bitmap->format == MT_PF32 || bitmap->format == MT_DDB;
    if ((bitmap->format == MT_PF24 && to32) || (from32 && format == MT_PF24) || (from32 && to32)) {
        const int sb = from32 ? 4 : 3, db = to32 ? 4 : 3;
        // 24 to 32 bits packs B, G, R into the low three bytes of each 32-bit word with the top
        // byte 0. On a little-endian machine the bytes land as B, G, R, 0, as SetPixel writes
        // them.
        if (sb == 3 && db == 4) {
            for (int32_t y = 0; y < bitmap->height; ++y) {
                const uint8_t* src = bitmap->pixels.data() + size_t(y) * size_t(bitmap->stride);
                auto* dst = reinterpret_cast<uint32_t*>(out->pixels.data() +
                                                        size_t(y) * size_t(out->stride));
                for (int32_t x = 0; x < bitmap->width; ++x, src += 3)
                    dst[x] = uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16);
            }
            return out;
        }
        // The remaining pairs (32 to 24 bits, and between MT_PF32 and MT_DDB) copy B, G, R a
        // pixel. A fourth destination byte keeps whatever the new block held.
        for (int32_t y = 0; y < bitmap->height; ++y) {
            const uint8_t* src = bitmap->pixels.data() + size_t(y) * size_t(bitmap->stride);
            uint8_t* dst = out->pixels.data() + size_t(y) * size_t(out->stride);
            for (int32_t x = 0; x < bitmap->width; ++x, src += sb, dst += db) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
        return out;
    }
    if (IsIndexed(format))
        CubePalette(*out);
    for (int32_t y = 0; y < bitmap->height; ++y)
        for (int32_t x = 0; x < bitmap->width; ++x)
            SetPixel(*out, x, y, PixelAt(*bitmap, x, y));
    return out;
}

int32_t mtgdi_width(const MTBitmap* bitmap) {
    return bitmap ? bitmap->width : 0;
}
int32_t mtgdi_height(const MTBitmap* bitmap) {
    return bitmap ? bitmap->height : 0;
}
int32_t mtgdi_format(const MTBitmap* bitmap) {
    return bitmap ? bitmap->format : 0;
}
int32_t mtgdi_bits_per_pixel(const MTBitmap* bitmap) {
    return bitmap ? BitsOf(bitmap->format) : 0;
}
int32_t mtgdi_stride(const MTBitmap* bitmap) {
    return bitmap ? bitmap->stride : 0;
}

// Row y counted from the top, null when out of range. The row is stride bytes long, padding
// included.
uint8_t* mtgdi_scanline(MTBitmap* bitmap, int32_t y) {
    if (!bitmap || y < 0 || y >= bitmap->height)
        return nullptr;
    return bitmap->pixels.data() + size_t(y) * size_t(bitmap->stride);
}

// Shares mtgdi_scanline's checks; the const_cast only lets the same code run, and nothing is
// written.
const uint8_t* mtgdi_scanline_const(const MTBitmap* bitmap, int32_t y) {
    return mtgdi_scanline(const_cast<MTBitmap*>(bitmap), y);
}

int32_t mtgdi_palette_size(const MTBitmap* bitmap) {
    return bitmap ? int32_t(bitmap->palette.size()) : 0;
}

// Null when the bitmap has no palette, as non-indexed bitmaps normally do.
uint32_t* mtgdi_palette(MTBitmap* bitmap) {
    return bitmap && !bitmap->palette.empty() ? bitmap->palette.data() : nullptr;
}

// Only for indexed bitmaps, from 0 up to 2^bits entries, with new entries black. After shrinking,
// pixels with higher indexes read black in PixelAt.
int32_t mtgdi_set_palette_size(MTBitmap* bitmap, int32_t entries) {
    if (!bitmap || !IsIndexed(bitmap->format) || entries < 0 ||
        entries > (1 << BitsOf(bitmap->format)))
        return MT_ERR_ARGUMENT;
    bitmap->palette.resize(size_t(entries), 0);
    return MT_OK;
}

// Out-of-range coordinates read 0, the same as a black pixel.
uint32_t mtgdi_get_pixel(const MTBitmap* bitmap, int32_t x, int32_t y) {
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return 0;
    return PixelAt(*bitmap, x, y);
}

// Decodes a whole BMP from memory into a new bitmap stored top row first. After the argument check
// *out is null unless MT_OK is returned.
int32_t mtgdi_read_bmp(const uint8_t* data, size_t size, MTBitmap** out) {
    if (!data || !out)
        return MT_ERR_ARGUMENT;
    *out = nullptr;
    BmpHeader h;
    if (const int32_t rc = ParseHeader(data, size, h); rc != MT_OK)
        return rc;

    const bool rle = h.compression == 1 || h.compression == 2;
    const int64_t fileStride = StrideOf(h.width, int32_t(h.bits));
    // RLE data need only hold one two-byte code here, since the walk finds its real length. Other
    // files must hold height rows of the file's stride.
    const uint64_t pixelBytes = rle ? 2 : uint64_t(fileStride) * uint64_t(h.height);
    if (h.pixelOffset > size || size - h.pixelOffset < pixelBytes)
        return MT_ERR_DAMAGED;

    const int32_t format = FormatForFile(h);
    MTBitmap* bmp = NewBitmap(int32_t(h.width), int32_t(h.height), format);
    if (!bmp)
        return MT_ERR_NO_MEMORY;

    // Indexed files replace the grey ramp with the file's own table, padded with black to the full
    // depth.
    if (h.bits <= 8)
        ReadPalette(data, h, bmp->palette);

    if (rle) {
        RleCodes codes(data, size, h);
        try {
            const int32_t rc = codes.Index(h.pixelOffset);
            if (rc != MT_OK) {
                mtgdi_free(bmp);
                return rc;
            }
            std::vector<uint8_t> line(size_t(h.width));
            for (int64_t y = 0; y < h.height; ++y) {
                if (!codes.Row(y, line.data()))
                    continue; // the block came zeroed: index 0
                uint8_t* dst = bmp->pixels.data() + size_t(y) * size_t(bmp->stride);
                if (h.bits == 8)
                    std::memcpy(dst, line.data(), line.size());
                else
                    for (size_t x = 0; x < line.size(); ++x)
                        dst[x >> 1] |= uint8_t((x & 1) ? line[x] : line[x] << 4);
            }
        } catch (const std::bad_alloc&) {
            mtgdi_free(bmp);
            return MT_ERR_NO_MEMORY;
        }
        *out = bmp;
        return MT_OK;
    }
    const bool masked = h.compression == 3;
    for (int64_t row = 0; row < h.height; ++row) {
        const uint8_t* src = data + h.pixelOffset + size_t(row) * size_t(fileStride);
        // Bottom-up files store the picture's last row first, so file row 0 lands at y = height-1.
        const int32_t y = int32_t(h.topDown ? row : h.height - 1 - row);
        uint8_t* dst = bmp->pixels.data() + size_t(y) * size_t(bmp->stride);
        // 32-bit bit fields are unpacked through ExpandChannel into the B, G, R, 0 layout,
        // whatever the masks' widths and positions.
        if (masked && h.bits == 32) {
            for (int64_t x = 0; x < h.width; ++x) {
                const uint32_t v = Read32(src + 4 * x);
                SetPixel(*bmp, int32_t(x), y,
                         Rgb(ExpandChannel(v, h.masks[0]), ExpandChannel(v, h.masks[1]),
                             ExpandChannel(v, h.masks[2])));
            }
        } else if (masked && format == MT_PF15 && h.masks[0] != 0x7C00) {
            for (int64_t x = 0; x < h.width; ++x) {
                const uint32_t v = Read16(src + 2 * x);
                SetPixel(*bmp, int32_t(x), y,
                         Rgb(ExpandChannel(v, h.masks[0]), ExpandChannel(v, h.masks[1]),
                             ExpandChannel(v, h.masks[2])));
            }
        } else {
            std::memcpy(dst, src, size_t(bmp->stride));
        }
    }
    *out = bmp;
    return MT_OK;
}

// The header, a 256-entry palette and the row index of an RLE file, so rows can be decoded on
// demand. The codes point into the caller's data, which must outlive this object.
struct MTRleRows {
    BmpHeader header;
    std::vector<uint32_t> palette;
    RleCodes codes;
};

int32_t mtgdi_rle_open(const uint8_t* data, size_t size, MTRleRows** out) {
    if (!data || !out)
        return MT_ERR_ARGUMENT;
    *out = nullptr;
    BmpHeader h;
    if (const int32_t rc = ParseHeader(data, size, h); rc != MT_OK)
        return rc;
    if (h.compression != 1 && h.compression != 2)
        return MT_ERR_UNSUPPORTED;
    if (h.pixelOffset > size || size - h.pixelOffset < 2)
        return MT_ERR_DAMAGED;
    try {
        // If Index fails, the unique_ptr frees rows on the early return and *out stays null.
        auto rows = std::make_unique<MTRleRows>(MTRleRows{h, {}, RleCodes(data, size, h)});
        ReadPalette(data, h, rows->palette);
        // Padded to 256 entries so any byte index reads inside the table, for 4-bit files too.
        rows->palette.resize(256, 0);
        if (const int32_t rc = rows->codes.Index(h.pixelOffset); rc != MT_OK)
            return rc;
        *out = rows.release();
        return MT_OK;
    } catch (const std::bad_alloc&) {
        return MT_ERR_NO_MEMORY;
    }
}

int32_t mtgdi_rle_width(const MTRleRows* rows) {
    return rows ? int32_t(rows->header.width) : 0;
}
int32_t mtgdi_rle_height(const MTRleRows* rows) {
    return rows ? int32_t(rows->header.height) : 0;
}
const uint32_t* mtgdi_rle_palette(const MTRleRows* rows) {
    return rows ? rows->palette.data() : nullptr;
}

// 1 when the row is reached and decoded into indexes (width bytes, 0 where skipped), 0 when no
// code reaches it (indexes zeroed), -1 for a bad argument. A null indexes only gets the 1 or 0.
int32_t mtgdi_rle_row(const MTRleRows* rows, int32_t y, uint8_t* indexes) {
    if (!rows || y < 0 || y >= rows->header.height)
        return -1;
    return rows->codes.Row(y, indexes) ? 1 : 0;
}

void mtgdi_rle_free(MTRleRows* rows) {
    delete rows;
}

// Writes the 14-byte file header, the 40-byte info header and, for indexed formats, the palette.
// Returns their length, which is the pixels' offset: an 8-bit bitmap with 256 entries gives 14 +
// 40 + 1024 = 1078. Returns 0 for null, MT_PF16 or a short capacity. The height is written
// positive, so the pixels that follow must be bottom-up.
size_t mtgdi_bmp_header(const MTBitmap* bitmap, uint8_t* out, size_t capacity) {
    if (!bitmap || bitmap->format == MT_PF16)
        return 0;
    const uint32_t bits = uint32_t(BitsOf(bitmap->format));
    const size_t paletteBytes = IsIndexed(bitmap->format) ? bitmap->palette.size() * 4 : 0;
    const size_t offset = 14 + 40 + paletteBytes;
    const size_t pixelBytes = size_t(bitmap->stride) * size_t(bitmap->height);
    if (!out || capacity < offset)
        return 0;
    std::memset(out, 0, offset);
    out[0] = 'B';
    out[1] = 'M';
    Write32(out + 2, uint32_t(offset + pixelBytes));
    Write32(out + 10, uint32_t(offset));
    uint8_t* info = out + 14;
    Write32(info, 40);
    Write32(info + 4, uint32_t(bitmap->width));
    Write32(info + 8, uint32_t(bitmap->height));
    Write16(info + 12, 1);
    Write16(info + 14, bits);
    Write32(info + 20, uint32_t(pixelBytes));
    Write32(info + 24, 3780); // 96 dpi
    Write32(info + 28, 3780);
    Write32(info + 32, uint32_t(bitmap->palette.size()));
    for (size_t i = 0; i < bitmap->palette.size() && paletteBytes; ++i)
        Write32(out + 54 + 4 * i, bitmap->palette[i] & 0xFFFFFFu);
    return offset;
}

// Writes a complete file into malloc'd memory that the caller releases with mtgdi_free_memory.
// *out and *size are only set on MT_OK.
int32_t mtgdi_write_bmp(const MTBitmap* bitmap, uint8_t** out, size_t* size) {
    if (!bitmap || !out || !size)
        return MT_ERR_ARGUMENT;
    *out = nullptr;
    *size = 0;
    // 15-bit pixels are stored as plain 16-bit files; 5-6-5 and the device-dependent
    // format need masks or a conversion, so they are written as 24 and 32 bits.
    const MTBitmap* source = bitmap;
    MTBitmap* converted = nullptr;
    if (bitmap->format == MT_PF16) {
        converted = mtgdi_convert(bitmap, MT_PF24);
        if (!converted)
            return MT_ERR_NO_MEMORY;
        source = converted;
    }
    const size_t offset = 14 + 40 + (IsIndexed(source->format) ? source->palette.size() * 4 : 0);
    const size_t total = offset + size_t(source->stride) * size_t(source->height);
    auto* bytes = static_cast<uint8_t*>(std::malloc(total));
    if (!bytes) {
        mtgdi_free(converted);
        return MT_ERR_NO_MEMORY;
    }
    mtgdi_bmp_header(source, bytes, offset);
    for (int32_t y = 0; y < source->height; ++y) {
        const uint8_t* src = source->pixels.data() + size_t(y) * size_t(source->stride);
        // Row y goes to file position height-1-y, reversing the top-first rows into the bottom-up
        // order the header declares.
        std::memcpy(bytes + offset + size_t(source->height - 1 - y) * size_t(source->stride), src,
                    size_t(source->stride));
    }
    mtgdi_free(converted);
    *out = bytes;
    *size = total;
    return MT_OK;
}

void mtgdi_free_memory(void* block) {
    std::free(block);
}

// Returns an opaque handle, or null when allocation fails; a size of 0 is allowed.
MTLocalHandle mtgdi_local_alloc(size_t size, int32_t zero) {
    (void)zero; // blocks always start zeroed
    auto* local = new (std::nothrow) MTLocal;
    if (!local)
        return nullptr;
    try {
        local->bytes.assign(size, 0);
    } catch (const std::bad_alloc&) {
        delete local;
        return nullptr;
    }
    return local;
}

void* mtgdi_local_lock(MTLocalHandle handle) {
    if (!handle)
        return nullptr;
    ++handle->locks;
    // A zero-size block has no bytes, so the handle itself is returned as a non-null address.
    return handle->bytes.empty() ? static_cast<void*>(handle) : handle->bytes.data();
}

// Returns the remaining lock count. A null or unlocked handle returns 0 and changes nothing.
int32_t mtgdi_local_unlock(MTLocalHandle handle) {
    if (!handle || handle->locks == 0)
        return 0;
    return --handle->locks;
}

size_t mtgdi_local_size(MTLocalHandle handle) {
    return handle ? handle->bytes.size() : 0;
}

// Deletes the block whatever its lock count and always returns null.
MTLocalHandle mtgdi_local_free(MTLocalHandle handle) {
    delete handle;
    return nullptr;
}

// Returns static strings; any code not listed gives "unknown error".
const char* mtgdi_error_text(int32_t code) {
    switch (code) {
    case MT_OK:
        return "no error";
    case MT_ERR_ARGUMENT:
        return "bad argument";
    case MT_ERR_NOT_BMP:
        return "not a bitmap file";
    case MT_ERR_DAMAGED:
        return "damaged or truncated bitmap file";
    case MT_ERR_UNSUPPORTED:
        return "unsupported bitmap variant";
    case MT_ERR_TOO_LARGE:
        return "picture too large";
    case MT_ERR_NO_MEMORY:
        return "out of memory";
    case MT_ERR_IO:
        return "input/output error";
    default:
        return "unknown error";
    }
}

} // extern "C"
