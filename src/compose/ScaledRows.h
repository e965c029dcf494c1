#pragma once
// A picture received from its decoder row by row, top first, and made the size its job
// needs while it comes: when it will only be shrunk, the filtered scaler works on a second
// thread through a window of rows, so the picture is never held whole at its own size.
#include "Bitmaps.h"
#include "Resize32.h"

#include <memory>
#include <vector>

namespace muralto {

class TScaledRows {
public:
    explicit TScaledRows(const TLoadHint& hint) : hint_(hint) {}
    TScaledRows(const TScaledRows&) = delete;
    TScaledRows& operator=(const TScaledRows&) = delete;
    ~TScaledRows();

    // The smallest size worth decoding of a picture of width x height: a decoder that can
    // decode smaller delivers any size from it up to the full one.
    void Wish(int width, int height, int& wishWidth, int& wishHeight);
    // The size of the rows that follow; false when there is no memory for them.
    bool Start(int width, int height);
    // Where row y goes (width * 3 bytes of blue, green, red); asking for it says the rows
    // above it are written. Null when y is out of range or Start failed.
    uint8_t* Row(int y);
    // Whether row y is kept: a reader may leave out the rows that are not (and never ask
    // for them). All rows are kept unless the hint crops the picture.
    bool Wanted(int y) const { return !cropping_ || (y >= keep_.y && y < keep_.y + keep_.height); }
    // Every row written: the picture, at the size its job asked for when the scaler could
    // make it, otherwise as delivered. Null when Start failed.
    BitmapPtr Finish();

private:
    const TLoadHint hint_; // a copy: callers may pass a temporary
    int wishWidth_ = 0, wishHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
    BitmapPtr whole_; // the rows as delivered, when they are not scaled on the way
    TResize scaler_;
    std::unique_ptr<TResize::Stream> stream_;
    // Cropping: rows arrive whole in scratch_ and their kept part is copied when the next
    // row is asked for, or at the end.
    bool cropping_ = false;
    TPictureRect keep_;
    std::vector<uint8_t> scratch_;
    int pendingRow_ = -1, deliveredHeight_ = 0;
    void CopyPendingRow();
};

} // namespace muralto
