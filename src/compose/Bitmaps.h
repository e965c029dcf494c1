#pragma once
// What every picture unit shares: the colour type, the size cap of picture files, what a
// reader is told and what the format table holds, and the plain bitmap helpers.
#include "platform/mtgdi/Bitmap.h"

#include <QImage>
#include <cstdint>
#include <functional>

#include <string>

namespace muralto {

// The largest picture file read: a 16384 x 16384 bitmap of 32 bits and its header.
constexpr unsigned long long kMaxPictureFileBytes = (1ULL << 30) + (1ULL << 20);

enum TLoadResult : uint8_t { lrLoaded = 0, lrMissing = 1, lrUnreadable = 2 };

// A colour as the design keeps them: red in the low byte, then green, then blue.
using TColor = uint32_t;
constexpr TColor RgbToColor(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}
// The desktop colour where a file names no background colour.
constexpr TColor kDesktopColour = 0x00A56E3A;

struct TPictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What a reader is told about the job: the size the picture will be shrunk into, when
// nothing needs it larger before (a reader may then decode smaller, never below it).
struct TLoadHint {
    int fitWidth = 0, fitHeight = 0;
    // The size the picture of a given size will be scaled to, when the reader may scale
    // it while decoding (false: it will not be scaled).
    std::function<bool(int width, int height, int& toWidth, int& toHeight)> fit;
    int quality = 1;
    // The part of a picture of a given size that its job will show, when the rest will
    // never be seen (false: all of it). Asked only of a picture that is not scaled; a
    // reader that cannot leave rows out delivers it whole.
    std::function<bool(int width, int height, TPictureRect& keep)> crop;
};

// One row of the picture format registry.
struct TPictureFormat {
    std::string extension; // lower case, without the dot
    // Returns an mtgdi result code and, on failure, may say why.
    int (*read)(const std::string& path, const TLoadHint& hint, BitmapPtr& bitmap,
                std::string& why);
    // Whether the file's first bytes are of this format; null: the reader decides.
    bool (*sniff)(const uint8_t* head, size_t size) = nullptr;
};

// A new bitmap of one colour.
BitmapPtr SolidBitmap(int width, int height, int format, TColor colour);
// A copy in another format; raises when there is no memory for it.
BitmapPtr Converted(const MTBitmap* bitmap, int format);
// Makes the bitmap that format in place; nothing for none or one already in it.
void ConvertTo(BitmapPtr& bitmap, int format);
// Copies source onto target at (x, y), clipped; both of the same 24- or 32-bit format.
void DrawBitmap(MTBitmap* target, const MTBitmap* source, int x, int y);
void FillRect(MTBitmap* target, int left, int top, int right, int bottom, TColor colour);

// A bitmap file written whole: to a temporary name, then renamed into place.
void SaveBitmapFile(const MTBitmap* bitmap, const std::string& path);
// The same picture as a PNG file, for looking at.
// The bitmap as a 24-bit Qt image, for the windows that show pictures.
QImage ToImage(const MTBitmap* bitmap);
void SavePngFile(const MTBitmap* bitmap, const std::string& path);

} // namespace muralto
