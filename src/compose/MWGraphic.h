#pragma once
// The picture service: turns picture files into bitmaps, scales and places them on the
// desktop, composes them over a texture or a colour, and finishes the wallpaper bitmap.
// It holds nothing but the context of the change it serves; one is made for each job.
#include "Bitmaps.h"
#include "ChangeContext.h"
#include "platform/Desktop.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace muralto {

class TGraphicServer {
public:
    explicit TGraphicServer(TChangeContext context = CurrentChangeContext())
        : context_(std::move(context)) {}
    const TChangeContext& Context() const { return context_; }
    // 0 loaded, 1 the file does not exist (or no name), 2 reading it failed (ReadPicture).
    // Never raises.
    uint8_t LoadPicture(const std::string& fileName, BitmapPtr& bitmap,
                        const TLoadHint& hint = {}) const;
    // Why the last LoadPicture of this server answered 2.
    const std::string& LastError() const { return lastError_; }
    // The pixel format of the wallpaper path; indexed pictures lose their table.
    void ToBits24(BitmapPtr& bitmap) const;

    void ResizeForDesktop(BitmapPtr& bitmap, int resizeStyle) const;
    void ScaleExact(BitmapPtr& bitmap, int width, int height, int quality) const;
    void ScaleKeepAspect(BitmapPtr& bitmap, int width, int height, int quality) const;
    // The size ScaleKeepAspect gives (never below 1 x 1); the input size when unchanged.
    static void KeepAspectSize(int bw, int bh, int width, int height, int& outW, int& outH);
    void TileToDesktop(BitmapPtr& bitmap) const;
    void CentreOnDesktop(BitmapPtr& bitmap, const MTBitmap* texture, TColor colour) const;
    void PlaceOnDesktop(BitmapPtr& bitmap, int placement, TColor background) const;
    void ComposeOverTexture(BitmapPtr& bitmap, const MTBitmap* texture, int placement,
                            int64_t transparentKey) const;
    void ComposeOverColour(BitmapPtr& bitmap, int placement, TColor background,
                           int64_t transparentKey) const;
    void AdjustForTaskBar(BitmapPtr& bitmap) const;
    // Crops to the screen, and reduces to 236 colours unless keepColours (or when the
    // display has 8 bits or fewer).
    void FinishForDisplay(BitmapPtr& bitmap, bool keepColours) const;

private:
    TChangeContext context_;
    mutable std::string lastError_;
};

// Brightness and contrast (each -100..100) on every red, green and blue byte; the bitmap
// becomes 32 bits per pixel unless both are 0.
void AdjustBrightnessContrast(BitmapPtr& bitmap, int contrast, int brightness);

} // namespace muralto
