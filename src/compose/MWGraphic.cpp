/*
 * Turns a loaded picture into a wallpaper bitmap. Each method takes the bitmap by reference and
 * usually replaces it with a new canvas, so the output of one step is handed to the next. Sizes
 * come from context_: the desktop size for scaling, and the screen and task bar for placement and
 * cropping. Keyed composition draws the placed picture as a TLayer onto a tiled texture or a solid
 * colour. The only state besides the context is lastError_, which is mutable so that the const
 * LoadPicture can record why a read failed.
 */
#include "MWGraphic.h"

#include "JpegCodec.h"
#include "LayList.h"
#include "PictureReader.h"
#include "Resize32.h"
#include "base/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace muralto {

uint8_t TGraphicServer::LoadPicture(const std::string& fileName, BitmapPtr& bitmap,
                                    const TLoadHint& hint) const {
    return ReadPicture(fileName, hint, bitmap, lastError_);
}

void TGraphicServer::ToBits24(BitmapPtr& bitmap) const {
    ConvertTo(bitmap, MT_PF24);
}

// ---------------------------------------------------------------- resize

void TGraphicServer::ResizeForDesktop(BitmapPtr& bitmap, int resizeStyle) const {
    // Nothing happens without a bitmap or when either context size is below 1.
    const int w = context_.DesktopSize(0), h = context_.DesktopSize(3);
    if (w < 1 || h < 1 || !bitmap)
        return; // no desktop to fit
    // Style 0 defers to the context's default style, and a default of 0 does nothing. Style 3 only
    // shrinks pictures larger than the desktop. Style 4 uses Random(3) as an index into the table
    // of styles 1, 2 and 3.
    switch (resizeStyle) {
    case 0: {
        const int fallback = context_.defaultResizeStyle;
        if (fallback != 0)
            ResizeForDesktop(bitmap, fallback);
        break;
    }
    case 1:
        ScaleExact(bitmap, w, h, context_.quality);
        break;
    case 2:
        ScaleKeepAspect(bitmap, w, h, context_.quality);
        break;
    case 3:
        if (mtgdi_width(bitmap.get()) > w || mtgdi_height(bitmap.get()) > h)
            ScaleKeepAspect(bitmap, w, h, context_.quality);
        break;
    case 4: {
        static const int styles[3] = {1, 2, 3};
        ResizeForDesktop(bitmap, styles[Random(3)]);
        break;
    }
    default:
        break;
    }
}

// Target sizes are raised to at least 1. An unchanged size returns without scaling, and a failed
// scale raises.
void TGraphicServer::ScaleExact(BitmapPtr& bitmap, int width, int height, int quality) const {
    width = std::max(1, width);
    height = std::max(1, height);
    if (mtgdi_width(bitmap.get()) == width && mtgdi_height(bitmap.get()) == height)
        return;
    if (!ScaleBitmap(bitmap, width, height, quality))
        throw Exception("ビットマップを拡大縮小できません（メモリ不足）。");
}

void TGraphicServer::KeepAspectSize(int bw, int bh, int W, int H, int& outW, int& outH) {
    muralto::KeepAspectSize(bw, bh, W, H, outW, outH);
}

// The size is taken from the picture before the 24-bit conversion, which runs before scaling so
// that indexed pictures are scaled as direct colour.
void TGraphicServer::ScaleKeepAspect(BitmapPtr& bitmap, int width, int height, int quality) const {
    int w, h;
    KeepAspectSize(mtgdi_width(bitmap.get()), mtgdi_height(bitmap.get()), width, height, w, h);
    ToBits24(bitmap);
    ScaleExact(bitmap, w, h, quality);
}

// ---------------------------------------------------------------- placement

void TGraphicServer::TileToDesktop(BitmapPtr& bitmap) const {
    const ScreenSize screen = context_.Screen();
    if (screen.width < 1 || screen.height < 1 || !bitmap)
        return;
    const int format = mtgdi_format(bitmap.get());
    // A 24- or 32-bit picture is tiled as it is; any other format is tiled from a 24-bit copy, and
    // the canvas takes the picture's format.
    const bool direct = format == MT_PF24 || format == MT_PF32;
    BitmapPtr source = direct ? nullptr : Converted(bitmap.get(), MT_PF24);
    const MTBitmap* picture = direct ? bitmap.get() : source.get();
    BitmapPtr canvas(mtgdi_create(screen.width, screen.height, mtgdi_format(picture)));
    if (!canvas)
        throw Exception("ビットマップを作成できません（メモリ不足）。");
    const int bw = mtgdi_width(picture), bh = mtgdi_height(picture);
    // One band of tiles across, then every further row is a copy of the row a tile
    // height above it: the same picture as drawing each tile, with long copies.
    for (int i = 0; i <= (screen.width - 1) / bw; ++i)
        DrawBitmap(canvas.get(), picture, i * bw, 0);
    const size_t rowBytes = size_t(mtgdi_stride(canvas.get()));
    // Copying from bh rows above fills each row below the first band; a picture taller than the
    // screen makes this loop empty.
    for (int y = bh; y < screen.height; ++y)
        std::memcpy(mtgdi_scanline(canvas.get(), y), mtgdi_scanline(canvas.get(), y - bh),
                    rowBytes);
    bitmap = std::move(canvas);
}

void TGraphicServer::CentreOnDesktop(BitmapPtr& bitmap, const MTBitmap* texture,
                                     TColor colour) const {
    const ScreenSize screen = context_.Screen();
    if (screen.width < 1 || screen.height < 1 || !bitmap)
        return;
    ToBits24(bitmap);
    BitmapPtr canvas;
    if (texture) {
        // A 32-bit texture keeps its format and any other becomes 24-bit before it is tiled to
        // screen size as the background.
        const int format = mtgdi_format(texture) == MT_PF32 ? MT_PF32 : MT_PF24;
        canvas = Converted(texture, format);
        TileToDesktop(canvas);
    } else {
        canvas = SolidBitmap(screen.width, screen.height, MT_PF24, colour);
    }
    // The offsets are negative when the picture is larger than the canvas.
    int x = (mtgdi_width(canvas.get()) - mtgdi_width(bitmap.get())) / 2;
    int y = (mtgdi_height(canvas.get()) - mtgdi_height(bitmap.get())) / 2;
    // For bar edges 0 and 3 the picture moves up by half the bar height; for other edges it moves
    // left by half the bar width.
    if (context_.KeepsClearOfTaskBar()) {
        const TTaskBar bar = context_.TaskBar();
        const int edge = bar.BarEdge();
        if (edge == 0 || edge == 3)
            y -= bar.BarHeight() / 2;
        else
            x -= bar.BarWidth() / 2;
    }
    DrawBitmap(canvas.get(), bitmap.get(), x, y);
    bitmap = std::move(canvas);
}

void TGraphicServer::PlaceOnDesktop(BitmapPtr& bitmap, int placement, TColor background) const {
    ToBits24(bitmap);
    // Placements other than 0 and 1 only convert the picture to 24 bits.
    if (placement == 0)
        TileToDesktop(bitmap);
    else if (placement == 1)
        CentreOnDesktop(bitmap, nullptr, background);
}

void TGraphicServer::ComposeOverTexture(BitmapPtr& bitmap, const MTBitmap* texture, int placement,
                                        int64_t transparentKey) const {
    ToBits24(bitmap);
    // A negative key means no key. Without a key the texture serves only as the centring
    // background.
    const bool keyed = texture && transparentKey >= 0;
    // With a key the work is done on 32-bit canvases, the blending's own format, so no
    // screen-size picture is converted on the way.
    BitmapPtr tiled = texture ? Converted(texture, keyed ? MT_PF32 : MT_PF24) : nullptr;
    if (placement == 0)
        TileToDesktop(bitmap);
    else if (placement == 1)
        CentreOnDesktop(bitmap, tiled.get(), kDesktopColour);
    if (!keyed)
        return;
    // The placed picture as a keyed layer over the tiled texture.
    TLayerList layers;
    // The new layer's Alpha is 0, so non-key pixels replace the texture and key pixels let it
    // show.
    TLayer& layer = layers.Add();
    layer.Bitmap = std::move(bitmap);
    layer.Transparent = true;
    layer.TransparentColor = TColor(transparentKey);
    // The texture is tiled again as its own canvas; Draw then makes the placed picture 32-bit too.
    TileToDesktop(tiled);
    layer.Draw(tiled);
    bitmap = std::move(tiled);
}

void TGraphicServer::ComposeOverColour(BitmapPtr& bitmap, int placement, TColor background,
                                       int64_t transparentKey) const {
    ToBits24(bitmap);
    const ScreenSize screen = context_.Screen();
    // Without a screen size the picture is returned only converted to 24 bits.
    if (screen.width < 1 || screen.height < 1)
        return;
    TLayerList layers;
    TLayer& layer = layers.Add();
    layer.Bitmap = std::move(bitmap);
    BitmapPtr canvas = SolidBitmap(screen.width, screen.height, MT_PF24, background);
    // Centred, the margins take the key colour, so the background shows through them.
    if (placement == 0)
        TileToDesktop(layer.Bitmap);
    else if (placement == 1)
        CentreOnDesktop(layer.Bitmap, nullptr, TColor(transparentKey));
    layer.Transparent = true;
    layer.TransparentColor = TColor(transparentKey);
    // The 24-bit canvas becomes 32-bit inside Draw, so the result is 32-bit. With a placement
    // other than 0 or 1 the picture is drawn at the top-left corner unchanged.
    layer.Draw(canvas);
    bitmap = std::move(canvas);
}

void TGraphicServer::AdjustForTaskBar(BitmapPtr& bitmap) const {
    if (!context_.KeepsClearOfTaskBar() || !bitmap)
        return;
    const TTaskBar bar = context_.TaskBar();
    ToBits24(bitmap);
    // Edge 0 moves the picture down by the bar height onto a screen-size desktop-coloured canvas.
    // Edge 1 keeps the picture's size, shifts it right by the bar width and fills the bar's
    // rectangle at the left. Other edges only convert to 24 bits.
    switch (bar.BarEdge()) {
    case 0: {
        const ScreenSize screen = context_.Screen();
        BitmapPtr canvas = SolidBitmap(screen.width, screen.height, MT_PF24, kDesktopColour);
        DrawBitmap(canvas.get(), bitmap.get(), 0, bar.BarHeight());
        bitmap = std::move(canvas);
        break;
    }
    case 1: {
        BitmapPtr canvas(
            mtgdi_create(mtgdi_width(bitmap.get()), mtgdi_height(bitmap.get()), MT_PF24));
        DrawBitmap(canvas.get(), bitmap.get(), bar.BarWidth(), 0);
        FillRect(canvas.get(), 0, 0, bar.BarWidth(), bar.BarHeight(), kDesktopColour);
        bitmap = std::move(canvas);
        break;
    }
    default:
        break;
    }
}

void TGraphicServer::FinishForDisplay(BitmapPtr& bitmap, bool keepColours) const {
    if (!bitmap)
        return;
    const ScreenSize screen = context_.Screen();
    const int w = mtgdi_width(bitmap.get()), h = mtgdi_height(bitmap.get());
    // Cropping keeps the top-left part. The palette is copied only when the cropped format has
    // one.
    if (screen.width > 0 && screen.height > 0 && (w > screen.width || h > screen.height)) {
        BitmapPtr cropped(mtgdi_create(std::min(w, screen.width), std::min(h, screen.height),
                                       mtgdi_format(bitmap.get())));
        if (!cropped)
            throw Exception("ビットマップを作成できません（メモリ不足）。");
        if (uint32_t* palette = mtgdi_palette(cropped.get()))
            std::memcpy(palette, mtgdi_palette(bitmap.get()),
                        size_t(mtgdi_palette_size(bitmap.get())) * 4);
        DrawBitmap(cropped.get(), bitmap.get(), 0, 0);
        bitmap = std::move(cropped);
    }
    const bool deep = mtgdi_bits_per_pixel(bitmap.get()) >= 15;
    // For example, with keepColours set on an 8-bit display, a 24-bit picture is reduced but an
    // 8-bit picture is kept.
    if (!keepColours || (context_.geometry.depth <= 8 && deep)) {
        ToBits24(bitmap);
        BitmapPtr reduced = ReduceTo236Colours(bitmap.get());
        if (!reduced)
            throw Exception("色数を減らせませんでした。");
        bitmap = std::move(reduced);
    }
}

// ---------------------------------------------------------------- pixels

void AdjustBrightnessContrast(BitmapPtr& bitmap, int contrast, int brightness) {
    if ((contrast == 0 && brightness == 0) || !bitmap)
        return;
    if (mtgdi_format(bitmap.get()) != MT_PF32)
        bitmap = Converted(bitmap.get(), MT_PF32);
    // One table for all bytes: v -> clamp(round(clamp(v + b) + (v - 127.5) * c / 100)).
    uint8_t table[256];
    // Brightness is added before the contrast term, which uses the original byte. Contrast 50
    // turns 200 into 200 + 72.5 * 0.5 = 236.25, stored as 236, and clamps 255 at 255. The fourth
    // byte of each pixel is left unchanged.
    for (int v = 0; v < 256; ++v) {
        const int t = std::clamp(v + brightness, 0, 255);
        const double value = t + (v - 127.5) * contrast / 100.0;
        table[v] = uint8_t(std::clamp(std::nearbyint(value), 0.0, 255.0));
    }
    const int w = mtgdi_width(bitmap.get()), h = mtgdi_height(bitmap.get());
    for (int y = 0; y < h; ++y) {
        uint8_t* p = mtgdi_scanline(bitmap.get(), y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        }
    }
}

} // namespace muralto
