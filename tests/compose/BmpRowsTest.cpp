// Bitmap files read a row at a time: run-length codes decoded row by row give the pixels
// another reader gives, and a picture shrunk on the way stays close to the whole one shrunk.
#include "compose/BmpRows.h"

#include "TestSupport.h"
#include "compose/MWGraphic.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace muralto {
namespace {

class BmpRowsTest : public test::ProgramTest {
protected:
    // ImageMagick's reading of a file as a 24-bit bitmap (it warns of an end of file on
    // some run-length files it reads whole; the picture it writes is what counts).
    BitmapPtr Reference(const std::string& path) {
        const std::string ref = home / "ref.bmp";
        const int rc =
            std::system(("convert '" + path + "' BMP3:'" + ref + "' 2>/dev/null").c_str());
        (void)rc;
        const BitmapPtr read = test::ReadBmpFile(ref);
        return read ? BitmapPtr(mtgdi_convert(read.get(), MT_PF24)) : nullptr;
    }
    static BitmapPtr Read(const std::string& path, const TLoadHint& hint, int& rc,
                          std::string& why) {
        BitmapPtr b;
        rc = ReadBmpFile(path, hint, b, why);
        return b;
    }
};

TEST_F(BmpRowsTest, RunLengthRowsAreReadAsImageMagickReadsThem) {
    // Runs, literal runs (padded, and in four bits two pixels a byte), line ends, deltas
    // over rows and along one, rows the codes never reach.
    for (const char* name : {"bmp-rle8-delta.bmp", "bmp-rle4-delta.bmp"}) {
        const std::string path = test::Fixture(std::string("compose/") + name);
        int rc = -1;
        std::string why;
        const BitmapPtr ours = Read(path, TLoadHint{}, rc, why);
        ASSERT_EQ(rc, MT_OK) << name << ": " << why;
        const BitmapPtr ref = Reference(path);
        ASSERT_TRUE(ref) << name;
        EXPECT_EQ(test::DifferentPixels(ours.get(), ref.get()), 0) << name;
        // The bitmap library's own reading of the whole file agrees.
        std::string whyWhole;
        const BitmapPtr whole = ReadBitmapFile(path, whyWhole);
        ASSERT_TRUE(whole) << whyWhole;
        EXPECT_TRUE(test::SamePixels(whole.get(), ours.get())) << name;
    }
    // Codes that stop before the picture's last row without their end code: a cut file,
    // refused as damaged however it is read.
    const std::string cut = test::Fixture("compose/bmp-rle8-cut.bmp");
    int rc = MT_OK;
    std::string why;
    EXPECT_FALSE(Read(cut, TLoadHint{}, rc, why));
    EXPECT_EQ(why, "damaged or truncated bitmap file");
    EXPECT_FALSE(Read(cut, test::FitWithin(3, 2), rc, why));
    EXPECT_FALSE(ReadBitmapFile(cut, why));
}

TEST_F(BmpRowsTest, RunLengthPicturesShrunkOnTheWayStayCloseToTheWholeShrunk) {
    const std::string path = home / "rle8.bmp";
    ASSERT_EQ(std::system(("convert -size 900x600 -seed 4 plasma:fractal -blur 0x3 -colors 200 "
                           "-type palette -compress RLE BMP3:'" +
                           path + "' 2>/dev/null")
                              .c_str()),
              0);
    int rc = -1;
    std::string why;
    BitmapPtr whole = Read(path, TLoadHint{}, rc, why);
    ASSERT_EQ(rc, MT_OK) << why;
    TGraphicServer().ScaleKeepAspect(whole, 150, 150, 1);
    // Blocks of three pixels a side are averaged before the filter: it still starts from
    // twice the size it makes.
    const BitmapPtr shrunk = Read(path, test::FitWithin(150, 150), rc, why);
    ASSERT_EQ(rc, MT_OK) << why;
    ASSERT_EQ(mtgdi_width(shrunk.get()), 150);
    ASSERT_EQ(mtgdi_height(shrunk.get()), 100);
    EXPECT_LE(test::DifferentPixels(shrunk.get(), whole.get(), 6), 150 * 100 / 50);

    // About a kilobyte of codes declaring 16384 x 16384 pixels: made the wallpaper's size
    // from the codes alone; what they never reach is index 0.
    const BitmapPtr huge =
        Read(test::Fixture("compose/bmp-rle8-huge.bmp"), test::FitWithin(1920, 1080), rc, why);
    ASSERT_EQ(rc, MT_OK) << why;
    ASSERT_EQ(mtgdi_width(huge.get()), 1080);
    ASSERT_EQ(mtgdi_height(huge.get()), 1080);
    EXPECT_EQ(mtgdi_get_pixel(huge.get(), 0, 0), 0x0000FFu);
    EXPECT_EQ(mtgdi_get_pixel(huge.get(), 1079, 1079), 0x0000FFu);
    EXPECT_NE(mtgdi_get_pixel(huge.get(), 5, 1078), 0x0000FFu); // the bands of runs
}

} // namespace
} // namespace muralto
