// The TIFF plug-in on the layouts libtiff reads and the plug-in used to refuse, and on
// alpha in both of its kinds.
#include "LoaderTest.h"

namespace muralto {
namespace {

class IfTiffTest : public test::LoaderTest {
protected:
    void SetUp() override {
        test::LoaderTest::SetUp();
        LoadPlugin("iftiff.spi");
    }
};

// BigTIFF in both byte orders, and uncompressed tiles of 768 bytes (not a whole number of
// kilobytes, which libtiff refuses unless it reads through a mapping), pixel for pixel as
// libtiff's own tool decodes them.
TEST_F(IfTiffTest, BigTiffAndOddTilesReadAsLibtiffReadsThem) {
    for (const char* name : {"bigtiff-le.tif", "bigtiff-be.tif", "odd-tiles.tif"}) {
        const std::string path = Corpus(std::string("iftiff/") + name);
        const BitmapPtr ours = Load(path);
        ASSERT_TRUE(ours) << name;
        ASSERT_TRUE(Run("tiff2rgba -n '" + path + "' '" + home / "ref.tif" + "' && convert '" +
                        home / "ref.tif" + "' BMP3:'" + home / "ref.bmp" + "'"))
            << "tiff2rgba (libtiff-tools) and ImageMagick are needed";
        const BitmapPtr ref = ReadBmp24(home / "ref.bmp");
        ASSERT_TRUE(ref);
        EXPECT_EQ(mtgdi_width(ours.get()), 40) << name;
        EXPECT_EQ(test::DifferentPixels(ours.get(), ref.get()), 0) << name;
    }
}

// libtiff's RGBA reader hands colour multiplied by alpha, for associated alpha as stored
// and for unassociated alpha after multiplying it itself: the plug-in takes it out again
// before the picture is laid on white. Both fixtures avoid the plain-strips reader, which
// gets unassociated alpha straight from the file: one has associated alpha, the other
// tiles. Alpha runs from 0 to 255 across the picture.
TEST_F(IfTiffTest, AlphaOfEitherKindIsLaidOnWhiteOnce) {
    const BitmapPtr ref = ReadBmp24(test::Fixture("sources/alpha-on-white.bmp"));
    ASSERT_TRUE(ref);
    for (const char* name : {"alpha-associated.tif", "alpha-unassociated-tiles.tif"}) {
        const BitmapPtr ours = Load(Corpus(std::string("iftiff/") + name));
        ASSERT_TRUE(ours) << name;
        EXPECT_EQ(test::DifferentPixels(ours.get(), ref.get(), 1), 0) << name;
    }
}

} // namespace
} // namespace muralto
