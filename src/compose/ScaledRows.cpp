#include "ScaledRows.h"

#include <algorithm>

namespace muralto {

TScaledRows::~TScaledRows() = default;

void TScaledRows::Wish(int width, int height, int& wishWidth, int& wishHeight) {
    wishWidth = width;
    wishHeight = height;
    int toWidth = 0, toHeight = 0;
    if (hint_.fit && hint_.fit(width, height, toWidth, toHeight) && toWidth > 0 && toHeight > 0) {
        wishWidth = std::min(width, toWidth);
        wishHeight = std::min(height, toHeight);
        targetWidth_ = toWidth;
        targetHeight_ = toHeight;
    }
    wishWidth_ = wishWidth;
    wishHeight_ = wishHeight;
}

bool TScaledRows::Start(int width, int height) {
    // Delivered at the size wished for, the picture goes to the size found for its full
    // size: found again from the smaller size, rounding could differ by a pixel.
    int toWidth = targetWidth_, toHeight = targetHeight_;
    if (width != wishWidth_ || height != wishHeight_ || toWidth < 1) {
        toWidth = toHeight = 0;
        if (!hint_.fit || !hint_.fit(width, height, toWidth, toHeight))
            toWidth = toHeight = 0;
    }
    if (toWidth > 0 && toHeight > 0 && (toWidth != width || toHeight != height))
        stream_ = scaler_.StartStream(width, height, toWidth, toHeight, hint_.quality);
    if (!stream_) // nothing to scale, or no scaler: the picture as it comes
        whole_.reset(mtgdi_create(width, height, MT_PF24));
    return stream_ || whole_;
}

uint8_t* TScaledRows::Row(int y) {
    if (stream_)
        return stream_->Row(y);
    if (!whole_ || y < 0 || y >= mtgdi_height(whole_.get()))
        return nullptr;
    return mtgdi_scanline(whole_.get(), y);
}

BitmapPtr TScaledRows::Finish() {
    if (stream_)
        return stream_->Finish();
    return std::move(whole_);
}

} // namespace muralto
