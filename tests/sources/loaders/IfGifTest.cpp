// The GIF plug-in: the first frame as browsers show it, composed of every image before the
// first delay, and LZW codes that start wider than giflib allows.
#include "TestSupport.h"
#include "compose/MWGraphic.h"
#include "sources/PluginPictures.h"
#include "sources/SPIs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace muralto {
namespace {

namespace fs = std::filesystem;

// The fixtures' colours: index i is (i * 30, 255 - i * 30, i * 10 + 5).
uint32_t Colour(int index) {
    return uint32_t(index * 30) << 16 | uint32_t(255 - index * 30) << 8 | uint32_t(index * 10 + 5);
}
const uint32_t kWhite = 0xFFFFFF;

class IfGifTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        fs::create_directories(home / "plugins");
        fs::copy_file(std::string(MURALTO_PROGRAM_DIR) + "/ifgif.spi", home / "plugins/ifgif.spi");
        host = std::make_unique<TSPIs>();
        host->SearchOptions = 0;
        host->OnPictureRegister = SPIs1PictureRegister;
        ReadPicturesThrough(*host);
        host->LoadPlugins(home / "plugins/*.spi");
    }
    void TearDown() override {
        host.reset();
        test::ProgramTest::TearDown();
    }
    static BitmapPtr Load(const std::string& path, uint8_t expected = lrLoaded) {
        BitmapPtr bitmap;
        TGraphicServer server;
        EXPECT_EQ(server.LoadPicture(path, bitmap), expected) << path << ": " << server.LastError();
        if (bitmap)
            server.ToBits24(bitmap);
        return bitmap;
    }
    std::unique_ptr<TSPIs> host;
};

TEST_F(IfGifTest, TheFirstFrameIsEveryImageBeforeTheFirstDelay) {
    const int W = int(kWhite);
    const struct {
        const char* name;
        int width, height;
        std::vector<int> pixels; // fixture colour indexes, or kWhite, row by row
    } cases[] = {
        // Four 2 x 2 tiles of colours 1 to 4.
        {"frame-of-tiles.gif", 4, 4, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
        // Colour 1, then an image of colour 5 at (1, 1) whose other pixels are transparent.
        {"over-transparent.gif", 4, 3, {1, 1, 1, 1, 1, 5, 1, 1, 1, 5, 1, 1}},
        // The same after a delay: the second image belongs to the next frame.
        {"second-after-delay.gif", 4, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // The first image cleared to the background before the second is laid on.
        {"disposed-background.gif", 4, 3, {W, W, W, W, W, 5, W, W, W, 5, W, W}},
        // Opaque images over the whole screen without delays: frames of an animation.
        {"frames-without-delay.gif", 4, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const BitmapPtr b = Load(test::Fixture(std::string("sources/") + c.name));
        ASSERT_TRUE(b) << c.name;
        ASSERT_EQ(mtgdi_width(b.get()), c.width) << c.name;
        ASSERT_EQ(mtgdi_height(b.get()), c.height) << c.name;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int want = c.pixels[size_t(y * c.width + x)];
                EXPECT_EQ(mtgdi_get_pixel(b.get(), x, y), want == W ? kWhite : Colour(want))
                    << c.name << " at " << x << "," << y;
            }
    }
}

// Codes that start at 10 and 12 bits (minimum code sizes 9 and 11) are read as ImageMagick
// reads them, through the table's growth, its widening codes and its restart when full; 13
// bits from the start is no LZW a decoder has, and is damage.
TEST_F(IfGifTest, WideLzwCodesAreReadAsImageMagickReadsThem) {
    for (const char* name : {"code-size-9.gif", "code-size-11.gif"}) {
        const std::string path = test::Fixture(std::string("sources/") + name);
        const BitmapPtr ours = Load(path);
        ASSERT_TRUE(ours) << name;
        const std::string ref = home / "ref.bmp";
        ASSERT_EQ(std::system(("convert '" + path + "' BMP3:'" + ref + "' 2>/dev/null").c_str()),
                  0);
        BitmapPtr reference = test::ReadBmpFile(ref);
        TGraphicServer().ToBits24(reference);
        EXPECT_EQ(test::DifferentPixels(ours.get(), reference.get()), 0) << name;
    }
    BitmapPtr none;
    TGraphicServer server;
    EXPECT_EQ(server.LoadPicture(test::Fixture("sources/code-size-12.gif"), none), lrUnreadable);
    EXPECT_NE(server.LastError().find("damaged"), std::string::npos) << server.LastError();
}

// A screen past the size limit is refused by its size, not as an unknown or damaged file.
TEST_F(IfGifTest, AScreenTooLargeIsRefusedWithItsSize) {
    std::string bytes =
        test::ReadFile(test::Fixture("../../fuzz/corpus/ifgif/huge-screen-one-pixel.gif"));
    ASSERT_GE(bytes.size(), 10u);
    for (int i : {6, 8}) { // the screen's width and height, 20000 each
        bytes[size_t(i)] = char(20000 & 0xFF);
        bytes[size_t(i) + 1] = char(20000 >> 8);
    }
    const std::string path = home / "huge-screen.gif";
    test::WriteFile(path, bytes);
    BitmapPtr none;
    TGraphicServer server;
    EXPECT_NE(server.LoadPicture(path, none), lrLoaded);
    EXPECT_NE(server.LastError().find("20000x20000 pixels (at most 16384 a side)"),
              std::string::npos)
        << server.LastError();
}

} // namespace
} // namespace muralto
