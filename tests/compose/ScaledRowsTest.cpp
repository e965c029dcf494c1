// Pictures received row by row: what the streamed scaler makes must be exactly what the
// scaler makes of the whole picture, whatever the window of rows it keeps.
#include "compose/ScaledRows.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace muralto {
namespace {

// Rows with detail in both directions, so a row taken from the wrong slot shows.
BitmapPtr Pattern(int w, int h) {
    BitmapPtr b(mtgdi_create(w, h, MT_PF24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = mtgdi_scanline(b.get(), y) + 3 * x;
            p[0] = uint8_t(x * 7 + y * 13);
            p[1] = uint8_t((x ^ y) * 5);
            p[2] = uint8_t(y * 3);
        }
    return b;
}

TLoadHint FitTo(int width, int height, int quality = 1) {
    TLoadHint hint;
    hint.quality = quality;
    hint.fit = [width, height](int, int, int& tw, int& th) {
        tw = width;
        th = height;
        return true;
    };
    return hint;
}

// Hands the picture over a row at a time, as a decoder does.
BitmapPtr Stream(const MTBitmap* source, const TLoadHint& hint, int stopAfter = -1) {
    TScaledRows rows(hint);
    const int w = mtgdi_width(source), h = mtgdi_height(source);
    int ww = 0, wh = 0;
    rows.Wish(w, h, ww, wh);
    if (!rows.Start(w, h))
        return nullptr;
    for (int y = 0; y < h; ++y) {
        if (y == stopAfter)
            return nullptr; // a decoder that fails half-way leaves the rows unfinished
        uint8_t* row = rows.Row(y);
        if (!row)
            return nullptr;
        std::memcpy(row, mtgdi_scanline_const(source, y), size_t(w) * 3);
    }
    return rows.Finish();
}

TEST(ScaledRowsTest, StreamedRowsScaleExactlyAsTheWholePicture) {
    struct Case {
        int sw, sh, w, h, quality;
    } cases[] = {
        {640, 480, 200, 150, 1}, // a photo shrunk, Lanczos
        {640, 480, 200, 150, 0}, // and with the faster filter
        {40, 2000, 10, 60, 1},   // a filter window far taller than the ring's slack
        {300, 90, 120, 80, 1},   // all rows fit in the ring
        {200, 100, 100, 300, 1}, // narrower but taller: stretched down the rows
        {97, 61, 96, 60, 1},     // a pixel less each way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                     std::to_string(c.w) + "x" + std::to_string(c.h));
        const BitmapPtr source = Pattern(c.sw, c.sh);
        BitmapPtr whole(mtgdi_clone(source.get()));
        ASSERT_TRUE(TResize().Resize(whole, c.w, c.h, c.quality));
        const BitmapPtr streamed = Stream(source.get(), FitTo(c.w, c.h, c.quality));
        ASSERT_TRUE(streamed);
        ASSERT_EQ(mtgdi_width(streamed.get()), c.w);
        ASSERT_EQ(mtgdi_height(streamed.get()), c.h);
        for (int y = 0; y < c.h; ++y)
            ASSERT_EQ(std::memcmp(mtgdi_scanline_const(streamed.get(), y),
                                  mtgdi_scanline_const(whole.get(), y), size_t(c.w) * 3),
                      0)
                << "row " << y;
    }
}

TEST(ScaledRowsTest, PictureAlreadyAtItsSizeOrNotToBeScaledComesAsDelivered) {
    const BitmapPtr source = Pattern(120, 80);
    TLoadHint none;
    for (const TLoadHint& hint : {FitTo(120, 80), none}) {
        const BitmapPtr got = Stream(source.get(), hint);
        ASSERT_TRUE(got);
        ASSERT_EQ(mtgdi_width(got.get()), 120);
        for (int y = 0; y < 80; ++y)
            ASSERT_EQ(std::memcmp(mtgdi_scanline_const(got.get(), y),
                                  mtgdi_scanline_const(source.get(), y), 360),
                      0);
    }
}

TEST(ScaledRowsTest, WishIsTheTargetWithinThePictureAndRowsOutOfRangeAreRefused) {
    TScaledRows rows(FitTo(1920, 1080));
    int ww = 0, wh = 0;
    rows.Wish(4000, 900, ww, wh); // never more than the picture has
    EXPECT_EQ(ww, 1920);
    EXPECT_EQ(wh, 900);
    ASSERT_TRUE(rows.Start(4000, 900));
    EXPECT_EQ(rows.Row(-1), nullptr);
    EXPECT_EQ(rows.Row(900), nullptr);
}

TEST(ScaledRowsTest, ADecoderThatStopsHalfWayLeavesNothingRunning) {
    // Stopped with the ring full and the scaler waiting for rows that never come.
    const BitmapPtr source = Pattern(64, 1000);
    for (const int stop : {0, 1, 37, 500, 999})
        EXPECT_EQ(Stream(source.get(), FitTo(16, 40), stop), nullptr) << stop;
}

} // namespace
} // namespace muralto
