/*
 * Copies and blends layer bitmaps. CopyBitmap duplicates a bitmap and reuses the target's memory
 * when the shapes match. TLayer::Draw blends one layer onto a 32-bit target over the area where
 * they overlap, either by key colour and Alpha or by per-pixel coverage through BlendCoverageRow.
 * TLayerList owns its layers through unique_ptr; Flatten copies layer 0 into the target and then
 * draws each later visible layer onto it in list order. Draw converts both the target and the
 * layer's own bitmap to 32 bits, so drawing changes the layer's format as a side effect.
 */
#include "LayList.h"

#include "Bitmaps.h"
#include "base/Errors.h"

#include <algorithm>
#include <cstring>

namespace muralto {

void CopyBitmap(const MTBitmap* source, BitmapPtr& target) {
    if (!source) {
        target.reset();
        return;
    }
    const int w = mtgdi_width(source), h = mtgdi_height(source);
    const bool sameShape = target && mtgdi_width(target.get()) == w &&
                           mtgdi_height(target.get()) == h &&
                           mtgdi_format(target.get()) == mtgdi_format(source) &&
                           mtgdi_stride(target.get()) == mtgdi_stride(source);
    // A bitmap that differs in size, format or stride is replaced by a fresh clone rather than
    // copied into, and a failed clone raises.
    if (!sameShape) {
        target.reset(mtgdi_clone(source));
        if (!target)
            throw Exception("ビットマップを複写できません（メモリ不足）。");
        return;
    }
    // The colour table is set to the source's entry count before copying, so an indexed target
    // never keeps stale extra entries.
    const int entries = mtgdi_palette_size(source);
    mtgdi_set_palette_size(target.get(), entries);
    if (entries > 0)
        std::memcpy(mtgdi_palette(target.get()), mtgdi_palette(const_cast<MTBitmap*>(source)),
                    size_t(entries) * sizeof(uint32_t));
    // Whole strides are copied row by row; the equal-stride check above makes this length fit both
    // bitmaps.
    for (int y = 0; y < h; ++y)
        std::memcpy(mtgdi_scanline(target.get(), y), mtgdi_scanline_const(source, y),
                    size_t(mtgdi_stride(source)));
}

namespace {

// Premultiplied pixels of coverage c at opacity b: the target keeps 255 - c * b / 255 of
// itself; a fully covered pixel gives the keyed rule's (Alpha * target + b * layer) / 255.
void BlendCoverageRow(uint32_t* d, const uint32_t* s, int n, uint32_t b) {
    for (int x = 0; x < n; ++x) {
        const uint32_t sp = s[x], c = sp >> 24;
        if (c == 0)
            continue;
        // Rounded c * b / 255; for example, c = 128 and b = 255 give keep = 255 - 32767 / 255 =
        // 127, so the target keeps about half of itself.
        const uint32_t keep = 255 - (c * b + 127) / 255;
        const uint32_t dp = d[x];
        uint32_t out = dp & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t dv = (dp >> shift) & 0xFF, sv = (sp >> shift) & 0xFF;
            // The min caps a channel that would pass 255 when a source colour byte is larger than
            // its coverage.
            out |= std::min(255u, (keep * dv + b * sv) / 255) << shift;
        }
        d[x] = out;
    }
}

} // namespace

// A layer starts with a 1 x 1 32-bit bitmap, so Draw and CopyBitmap always have a bitmap to work
// on.
TLayer::TLayer(TLayerList* owner) : Bitmap(mtgdi_create(1, 1, MT_PF32)), Owner(owner) {
    if (!owner)
        throw Exception("nilをオーナーにする事はできません。\r\n"
                        "オーナーにTLayerListのインスタンスを指定してください。");
}

void TLayer::Assign(const TLayer& source) {
    Visible = source.Visible;
    Alpha = source.Alpha;
    Transparent = source.Transparent;
    Coverage = source.Coverage;
    CopyBitmap(source.Bitmap.get(), Bitmap);
    TransparentColor = source.TransparentColor;
    Name = source.Name;
    Left = source.Left;
    Top = source.Top;
}

// A percentage is scaled by integer arithmetic, so 50 gives 50 * 255 / 100 = 127.
void TLayer::SetAlpha(int mode, int value) {
    if (mode == 0)
        Alpha = uint8_t(std::clamp(value, 0, 255));
    else if (mode == 1)
        Alpha = uint8_t(std::clamp(value * 255 / 100, 0, 255));
}

void TLayer::Draw(BitmapPtr& target) {
    if (!Bitmap || !target)
        return;
    const int tw = mtgdi_width(target.get()), th = mtgdi_height(target.get());
    const int lw = mtgdi_width(Bitmap.get()), lh = mtgdi_height(Bitmap.get());
    // The overlap in target coordinates; Left = -10, width 100 on a 50-wide target gives x from 0
    // to 50, read from layer column 10 on.
    const int x0 = std::max(0, Left), y0 = std::max(0, Top);
    const int x1 = std::min(tw, Left + lw), y1 = std::min(th, Top + lh);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The formats are converted only after the empty-overlap check, so a layer lying wholly off
    // the target changes neither bitmap.
    ConvertTo(target, MT_PF32);
    ConvertTo(Bitmap, MT_PF32);
    // The key as the bytes of a 32-bit pixel: blue, green, red.
    const uint32_t key = ((TransparentColor & 0xFF) << 16) | (TransparentColor & 0xFF00) |
                         ((TransparentColor >> 16) & 0xFF);
    // a weights the target and b weights the layer; since a + b = 255, the per-channel result
    // never passes 255.
    const uint32_t a = Alpha, b = 255 - Alpha;
    for (int y = y0; y < y1; ++y) {
        auto* d = reinterpret_cast<uint32_t*>(mtgdi_scanline(target.get(), y)) + x0;
        const auto* s =
            reinterpret_cast<const uint32_t*>(mtgdi_scanline(Bitmap.get(), y - Top)) + (x0 - Left);
        const int n = x1 - x0;
        if (Coverage) {
            BlendCoverageRow(d, s, n, b);
            continue;
        }
        for (int x = 0; x < n; ++x) {
            // Keyed drawing ignores the layer's fourth byte and compares only the three colour
            // bytes with the key.
            const uint32_t sp = s[x] & 0xFFFFFF;
            if (Transparent && sp == key)
                continue;
            // With Alpha 0 the formula reduces to the layer's colour, so the colour is copied
            // directly and the target's fourth byte is kept.
            if (a == 0) {
                d[x] = (d[x] & 0xFF000000u) | sp;
                continue;
            }
            const uint32_t dp = d[x];
            uint32_t out = dp & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t dv = (dp >> shift) & 0xFF, sv = (sp >> shift) & 0xFF;
                out |= ((a * dv + b * sv) / 255) << shift;
            }
            d[x] = out;
        }
    }
}

// The returned reference stays valid while the layer is in the list, because the vector holds
// pointers and the layers do not move when it grows.
TLayer& TLayerList::Add(std::unique_ptr<TLayer> layer) {
    if (!layer)
        layer = std::make_unique<TLayer>(this);
    layers_.push_back(std::move(layer));
    return *layers_.back();
}

void TLayerList::AddLayers(int count) {
    // A negative count adds nothing.
    layers_.reserve(layers_.size() + size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        Add();
}

// Clearing first would destroy the source's own layers if the source were this list. Copied layers
// get this list as their owner.
void TLayerList::Assign(const TLayerList& source) {
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        Add().Assign(source.Items(i));
}

// Layer 0 is copied whatever its Visible flag and position are, and the result is 32-bit. An empty
// list leaves the target untouched.
void TLayerList::Flatten(BitmapPtr& target) {
    if (layers_.empty())
        return;
    CopyBitmap(layers_[0]->Bitmap.get(), target);
    ConvertTo(target, MT_PF32);
    for (size_t i = 1; i < layers_.size(); ++i)
        if (layers_[i]->Visible)
            layers_[i]->Draw(target);
}

} // namespace muralto
