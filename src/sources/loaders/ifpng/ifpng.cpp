// The PNG import plug-in: every PNG (16-bit, interlaced, palettes with transparency, grey
// with alpha) as a 24-bit picture; transparency is laid on white, so a transparent logo
// stays readable.
#include "PlainPng.h"
#include "sources/loaders/common/SpiCommon.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

const char* const kInfo[] = {"00IN", "PNG import plug-in of Muralto (libpng)", "*.png",
                             "Portable Network Graphics"};

bool IsPng(const void* header) {
    return std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0;
}

struct Reader {
    spi::Input& in;
    uint64_t at = 0;
};

void ReadFromInput(png_structp png, png_bytep out, size_t count) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->in.ReadAt(r->at, out, count) != count)
        png_error(png, "the data ends early");
    r->at += count;
}

void Silence(png_structp, png_const_charp) {}

bool CanHoldPixels(png_structp png, png_infop info, uint32_t width, uint32_t height,
                   uint64_t fileLength) {
    const uint64_t bitsPerPixel =
        uint64_t(png_get_channels(png, info)) * png_get_bit_depth(png, info);
    return plainpng::CanHoldRows((uint64_t(width) * bitsPerPixel + 7) / 8 * height, fileLength);
}

// A damaged file is an answer, not something to print: back to the setjmp quietly.
[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Decodes a PNG row by row: palettes and grey expanded, 16 bits scaled; a picture with
// transparency is read with its alpha and laid on white. An interlaced picture is whole
// only after its last pass, so it is decoded whole first. False on damage or a picture too
// large for a wallpaper; then nothing is allocated beyond the header.
bool Decode(spi::Input& in, spi::RowOutput& out) {
    char head[8];
    if (in.ReadAt(0, head, sizeof head) != sizeof head || !IsPng(head))
        return false;
    // The signature is right: whatever fails from here on is damage.
    out.known = true;
    if (const auto plain = plainpng::Decode(in, out); plain != plainpng::Outcome::NotPlain)
        return plain == plainpng::Outcome::Decoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silence);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Reader reader{in};
    png_set_read_fn(png, &reader, ReadFromInput);
    // Any size the format allows is read from the header, so one past ours is refused as
    // too large rather than as damaged.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    if ((spi::SizeAllowed(width, height) && !CanHoldPixels(png, info, width, height, in.Size())) ||
        !out.Size(width, height) || !out.Start(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) ||
                       png_get_valid(png, info, PNG_INFO_tRNS);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (alpha)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    bool written = true;
    if (interlaced) {
        pixels.resize(rowBytes * height);
        rows.resize(height);
        for (uint32_t y = 0; y < height; ++y)
            rows[y] = pixels.data() + size_t(y) * rowBytes;
        png_read_image(png, rows.data());
    } else if (alpha) {
        pixels.resize(rowBytes);
    }
    for (uint32_t y = 0; y < height && written; ++y) {
        if (interlaced) {
            const uint8_t* row = rows[y];
            if (alpha) {
                written = out.PutBgra(y, row);
            } else if (uint8_t* to = out.Row(y)) {
                std::memcpy(to, row, rowBytes);
            } else {
                written = false;
            }
        } else if (alpha) {
            png_read_row(png, pixels.data(), nullptr);
            written = out.PutBgra(y, pixels.data());
        } else if (uint8_t* to = out.Row(y)) {
            png_read_row(png, to, nullptr); // straight into its place
        } else {
            written = false;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return written;
}

} // namespace

SPI_IMPORT_READING_PLUGIN(kInfo, IsPng, Decode)
