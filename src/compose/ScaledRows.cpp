/*
 * Sits between a row-by-row decoder and the scaler or a crop. Wish asks the hint for a target from
 * the picture's full size and proposes it as the decoding size. Start fixes the delivered size and
 * chooses a scaling stream, a crop, or a plain bitmap; it also works when Wish was never called.
 * Row and Finish then forward to whichever was chosen.
 */
#include "ScaledRows.h"

#include <algorithm>

namespace muralto {

TScaledRows::~TScaledRows() = default;

void TScaledRows::Wish(int width, int height, int& wishWidth, int& wishHeight) {
    wishWidth = width;
    wishHeight = height;
    int toWidth = 0, toHeight = 0;
    // The target is kept only when fit asks for scaling with a positive size; the wish is never
    // larger than the picture.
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
    // Otherwise fit is asked again with the delivered size. For example, a 4000 x 3000 picture
    // wished at 200 x 150 but delivered at 500 x 375 is fitted anew from 500 x 375.
    if (width != wishWidth_ || height != wishHeight_ || toWidth < 1) {
        toWidth = toHeight = 0;
        if (!hint_.fit || !hint_.fit(width, height, toWidth, toHeight))
            toWidth = toHeight = 0;
    }
    // A stream starts only when the size really changes, and cropping is considered only when
    // there is no stream.
    if (toWidth > 0 && toHeight > 0 && (toWidth != width || toHeight != height))
        stream_ = scaler_.StartStream(width, height, toWidth, toHeight, hint_.quality);
    if (!stream_ && hint_.crop) {
        TPictureRect keep;
        if (hint_.crop(width, height, keep)) {
            // The crop rectangle is forced inside the picture and made at least 1 x 1; keeping the
            // whole picture turns cropping off.
            keep.x = std::clamp(keep.x, 0, width - 1);
            keep.y = std::clamp(keep.y, 0, height - 1);
            keep.width = std::clamp(keep.width, 1, width - keep.x);
            keep.height = std::clamp(keep.height, 1, height - keep.y);
            cropping_ = keep.width < width || keep.height < height;
            keep_ = keep;
        }
    }
    deliveredHeight_ = height;
    if (cropping_) {
        whole_.reset(mtgdi_create(keep_.width, keep_.height, MT_PF24));
        if (whole_)
            scratch_.resize(size_t(width) * 3);
    } else if (!stream_) { // nothing to scale, or no scaler: the picture as it comes
        whole_.reset(mtgdi_create(width, height, MT_PF24));
    }
    return stream_ || whole_;
}

void TScaledRows::CopyPendingRow() {
    if (pendingRow_ < 0)
        return;
    // Copies the kept columns of the row held in scratch_ into its place in the cropped bitmap.
    std::copy_n(scratch_.data() + size_t(keep_.x) * 3, size_t(keep_.width) * 3,
                mtgdi_scanline(whole_.get(), pendingRow_ - keep_.y));
    pendingRow_ = -1;
}

uint8_t* TScaledRows::Row(int y) {
    if (stream_)
        return stream_->Row(y);
    if (cropping_) {
        if (!whole_ || y < 0 || y >= deliveredHeight_)
            return nullptr;
        // The previous row is complete once the next one is asked for, so its kept part is copied
        // now, before scratch_ is reused.
        CopyPendingRow();
        if (Wanted(y))
            pendingRow_ = y;
        return scratch_.data(); // rows left out land here too, and are dropped
    }
    if (!whole_ || y < 0 || y >= mtgdi_height(whole_.get()))
        return nullptr;
    return mtgdi_scanline(whole_.get(), y);
}

BitmapPtr TScaledRows::Finish() {
    if (stream_)
        return stream_->Finish();
    // The last kept row is still only in scratch_ and is copied here.
    if (cropping_ && whole_)
        CopyPendingRow();
    return std::move(whole_);
}

} // namespace muralto
