#pragma once
// The filtered scaler, loaded from the program folder by its full path; without it,
// scaling falls back to the nearest-neighbour stretch.
#include "platform/mtgdi/Bitmap.h"

#include <memory>
#include <string>

namespace muralto {

class SharedLibrary;

extern const char* const kScalerModule; // "RESIZE32.so"

class TResize {
public:
    TResize();
    ~TResize();
    TResize(const TResize&) = delete;
    TResize& operator=(const TResize&) = delete;
    bool Available() const { return scale_ != nullptr; }
    // Scales a bitmap (made 24-bit) to exactly width x height; quality 1 or 0.
    bool Resize(BitmapPtr& bitmap, int width, int height, int quality);

    // Scaling that follows a decoder: source rows are handed over top first and scaled by
    // a second thread as soon as the filter has what it needs; only a window of them is
    // kept. Null without the scaler module or memory.
    class Stream;
    std::unique_ptr<Stream> StartStream(int sourceWidth, int sourceHeight, int width, int height,
                                        int quality);

private:
    const SharedLibrary* library_ = nullptr;
    MTBitmap* (*scale_)(const MTBitmap*, int32_t, int32_t, int32_t) = nullptr; // Resize32ScaleFn
};

class TResize::Stream {
public:
    virtual ~Stream() = default;
    // Where source row y goes (width * 3 bytes of blue, green, red); asking for row y says
    // the rows above it are written. May wait for the scaler to free a slot. Null when y
    // is out of range.
    virtual uint8_t* Row(int y) = 0;
    // Every source row written: waits for the last output rows; the scaled bitmap.
    virtual BitmapPtr Finish() = 0;
};

// The fallback: every target pixel takes the source pixel under its centre.
BitmapPtr StretchNearest(const MTBitmap* source, int width, int height);

// Makes the bitmap 24-bit and exactly width x height: filtered, or stretched without the
// scaler. False when there was no memory for it (the bitmap is then as it was).
bool ScaleBitmap(BitmapPtr& bitmap, int width, int height, int quality);

// The size a width x height picture is scaled to when it fits a box keeping its aspect
// (never below 1 x 1); the picture's own size when it already fits one side exactly and
// the other within.
void KeepAspectSize(int width, int height, int boxWidth, int boxHeight, int& outWidth,
                    int& outHeight);

} // namespace muralto
