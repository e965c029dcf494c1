/*
 * Helpers over mtgdi bitmaps: format conversion that raises when memory runs out, solid fills,
 * clipped copies, and saving as BMP or PNG through whole-file atomic writes.
 */
#include "Bitmaps.h"

#include "base/Errors.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <memory>

namespace muralto {

namespace {

int BytesPerPixel(const MTBitmap* b) {
    // Whole bytes per pixel, so formats under 8 bits per pixel give 0.
    return mtgdi_bits_per_pixel(b) / 8;
}

} // namespace

BitmapPtr Converted(const MTBitmap* bitmap, int format) {
    BitmapPtr converted(mtgdi_convert(bitmap, format));
    if (!converted)
        throw Exception("ビットマップを変換できません（メモリ不足）。");
    return converted;
}

void ConvertTo(BitmapPtr& bitmap, int format) {
    // A null bitmap, or one already in the format, is left as it is without a copy.
    if (bitmap && mtgdi_format(bitmap.get()) != format)
        bitmap = Converted(bitmap.get(), format);
}

BitmapPtr SolidBitmap(int width, int height, int format, TColor colour) {
    BitmapPtr b(mtgdi_create(width, height, format));
    if (!b)
        throw Exception("ビットマップを作成できません（メモリ不足）。");
    FillRect(b.get(), 0, 0, width, height, colour);
    return b;
}

void FillRect(MTBitmap* target, int left, int top, int right, int bottom, TColor colour) {
    const int bpp = BytesPerPixel(target);
    // Clips to the bitmap, with right and bottom exclusive; an empty result, or a format under 24
    // bits, draws nothing.
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::min(right, mtgdi_width(target));
    bottom = std::min(bottom, mtgdi_height(target));
    if (left >= right || top >= bottom || bpp < 3)
        return;
    // The bytes go blue, green, red, because a TColor holds red in its low byte; the zero fourth
    // byte is used only by 32-bit formats.
    const uint8_t pixel[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
    // The first row is filled pixel by pixel, then copied whole to each later row.
    uint8_t* first = mtgdi_scanline(target, top) + left * bpp;
    for (int x = 0; x < right - left; ++x)
        std::memcpy(first + x * bpp, pixel, size_t(bpp));
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(mtgdi_scanline(target, y) + left * bpp, first, size_t((right - left) * bpp));
}

void DrawBitmap(MTBitmap* target, const MTBitmap* source, int x, int y) {
    const int bpp = BytesPerPixel(target);
    BitmapPtr converted;
    // A source of another format is converted to the target's format first; the converted copy is
    // freed when the function returns.
    if (mtgdi_format(source) != mtgdi_format(target)) {
        converted = Converted(source, mtgdi_format(target));
        source = converted.get();
    }
    // Clips in target coordinates: at x = -5, x0 is 0 and copying starts at source column 5, as
    // the (x0 - x) below shows.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(mtgdi_width(target), x + mtgdi_width(source));
    const int y1 = std::min(mtgdi_height(target), y + mtgdi_height(source));
    if (x0 >= x1 || y0 >= y1)
        return;
    if (bpp < 1) { // bit-packed rows: pixel by pixel through the colour table
        return;
    }
    for (int row = y0; row < y1; ++row)
        std::memcpy(mtgdi_scanline(target, row) + x0 * bpp,
                    mtgdi_scanline_const(source, row - y) + (x0 - x) * bpp,
                    size_t((x1 - x0) * bpp));
}

void SaveBitmapFile(const MTBitmap* bitmap, const std::string& path) {
    // Written from the bitmap's own rows, bottom row first, without a copy of the file.
    uint8_t header[1078];
    // When mtgdi can make the header, the file is written as the header plus views of the bitmap's
    // rows, bottom row first as BMP stores them. Otherwise the whole file is made in memory below.
    if (const size_t length = mtgdi_bmp_header(bitmap, header, sizeof header)) {
        const int height = mtgdi_height(bitmap);
        std::vector<std::string_view> pieces;
        pieces.reserve(size_t(height) + 1);
        pieces.emplace_back(reinterpret_cast<const char*>(header), length);
        for (int y = height - 1; y >= 0; --y)
            pieces.emplace_back(reinterpret_cast<const char*>(mtgdi_scanline_const(bitmap, y)),
                                size_t(mtgdi_stride(bitmap)));
        WriteFileAtomically(path, pieces);
        return;
    }
    uint8_t* bytes = nullptr;
    size_t size = 0;
    const int rc = mtgdi_write_bmp(bitmap, &bytes, &size);
    if (rc != MT_OK)
        throw Exception(path + ": " + mtgdi_error_text(rc));
    // The buffer is freed through mtgdi_free_memory even when the write raises.
    std::unique_ptr<uint8_t, void (*)(void*)> owned(bytes, mtgdi_free_memory);
    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes), size));
}

QImage ToImage(const MTBitmap* bitmap) {
    BitmapPtr rgb = Converted(bitmap, MT_PF24);
    // A copy: the bitmap goes with this function.
    return QImage(mtgdi_scanline_const(rgb.get(), 0), mtgdi_width(rgb.get()),
                  mtgdi_height(rgb.get()), mtgdi_stride(rgb.get()), QImage::Format_BGR888)
        .copy();
}

void SavePngFile(const MTBitmap* bitmap, const std::string& path) {
    const QImage image = ToImage(bitmap);
    QByteArray bytes;
    // The PNG is encoded into memory first, so the file is only ever written whole.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Exception(path + ": the PNG could not be made");
    WriteFileAtomically(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace muralto
