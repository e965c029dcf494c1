// The PNG plug-in's answers on damaged and oversized files.
#include "LoaderTest.h"

namespace muralto {
namespace {

class IfPngTest : public test::LoaderTest {
protected:
    void SetUp() override {
        test::LoaderTest::SetUp();
        LoadPlugin("ifpng.spi");
    }
};

// A file with the PNG signature is a PNG: broken content is damage, a size past the
// wallpaper's limit is said as such, and only a file without the signature is of an
// unknown format.
TEST_F(IfPngTest, DamagedAndOversizedPngsSayWhy) {
    const std::string damaged = "damaged: the picture's data is broken or cut short";
    std::string unsigned_ = test::ReadFile(Corpus("ifpng/valid-rgb.png"));
    unsigned_[1] = 'Q';
    test::WriteFile(home / "unsigned.png", unsigned_);
    const struct {
        std::string path;
        int result;
        std::string why;
    } cases[] = {
        {Corpus("ifpng/valid-rgb.png"), MT_OK, ""},
        {Corpus("ifpng/damaged-ihdr-crc.png"), MT_ERR_DAMAGED, damaged},
        {Corpus("ifpng/damaged-ihdr-depth.png"), MT_ERR_DAMAGED, damaged},
        {Corpus("ifpng/damaged-ihdr-colour-type.png"), MT_ERR_DAMAGED, damaged},
        {Corpus("ifpng/damaged-idat-crc.png"), MT_ERR_DAMAGED, damaged},
        {Corpus("ifpng/damaged-idat-cut.png"), MT_ERR_DAMAGED, damaged},
        {Corpus("ifpng/damaged-palette-idat-cut.png"), MT_ERR_DAMAGED, damaged},
        {Corpus("ifpng/0-size-0x5.png"), MT_ERR_DAMAGED, damaged},
        {Corpus("ifpng/huge-20000x20000.png"), MT_ERR_TOO_LARGE,
         "the picture is 20000x20000 pixels (at most 16384 a side)"},
        {Corpus("ifpng/huge-2147483647x1.png"), MT_ERR_TOO_LARGE,
         "the picture is 2147483647x1 pixels (at most 16384 a side)"},
        {home / "unsigned.png", MT_ERR_UNSUPPORTED, "認識できない画像形式です"},
    };
    for (const auto& c : cases) {
        BitmapPtr bitmap;
        std::string why;
        EXPECT_EQ(ReadThroughPlugins(c.path, bitmap, why), c.result) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        EXPECT_EQ(bool(bitmap), c.result == MT_OK) << c.path;
    }
}

} // namespace
} // namespace muralto
