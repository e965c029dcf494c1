// JPEG reading at the edges: pictures of a few pixels, and files that end early.
#include "compose/JpegCodec.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace muralto {
namespace {

// djpeg's picture of a file; it answers 2 when it warned (a missing end marker, say).
BitmapPtr Djpeg(const test::TempDir& dir, const std::string& path) {
    const std::string out = dir / "djpeg.bmp";
    std::filesystem::remove(out);
    const int status =
        std::system(("djpeg -bmp -outfile '" + out + "' '" + path + "' 2>/dev/null").c_str());
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2))
        return nullptr;
    return test::ReadBmpFile(out);
}

// Tiles of tiled wallpapers are this small: shown at their own size (or read without a
// size), their pixels are djpeg's, whatever the sampling.
TEST(JpegCodecTest, TinyPicturesDecodeAsDjpegDoes) {
    test::TempDir dir;
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"tiny-1x1-11.jpg", 1, 1},   {"tiny-3x5-22.jpg", 3, 5}, {"tiny-7x7-22.jpg", 7, 7},
        {"tiny-7x7-11.jpg", 7, 7},   {"tiny-5x7-12.jpg", 5, 7}, {"tiny-7x3-21.jpg", 7, 3},
        {"tiny-8x8-22.jpg", 8, 8},   {"tiny-9x9-22.jpg", 9, 9}, {"tiny-6x2-22.jpg", 6, 2},
        {"tiny-7x7-grey.jpg", 7, 7},
    };
    for (const auto& c : cases) {
        const std::string path = test::Fixture(std::string("compose/") + c.name);
        BitmapPtr reference = Djpeg(dir, path);
        ASSERT_TRUE(reference) << c.name;
        const TLoadHint hints[] = {TLoadHint{}, test::FitWithin(c.width, c.height)};
        for (const TLoadHint& hint : hints) {
            BitmapPtr ours;
            std::string why;
            ASSERT_EQ(ReadJpeg(path, hint, ours, why), MT_OK) << c.name << ": " << why;
            EXPECT_EQ(test::DifferentPixels(ours.get(), reference.get()), 0)
                << c.name << (hint.fit ? " fitted to its own size" : " read whole");
        }
    }
}

// A file cut inside its last rows of blocks is damaged as much as one cut in half, however
// it was coded; one missing only its end marker is whole and reads as djpeg reads it. The
// arithmetic decoder reads zeros past the end without a word, so there an end before the
// last row cannot be told from a cut: such a file is refused too.
TEST(JpegCodecTest, AFileCutShortIsDamagedOneWithoutItsEndMarkerReads) {
    test::TempDir dir;
    const struct {
        const char* kind;
        bool withoutEndReads;
    } cases[] = {
        {"baseline", true}, {"progressive", true}, {"restarts", true}, {"arithmetic", false}};
    for (const auto& c : cases) {
        const std::string cut = test::Fixture(std::string("compose/cut-") + c.kind + ".jpg");
        const std::string bytes = test::ReadFile(cut);
        BitmapPtr b;
        std::string why;
        EXPECT_EQ(ReadJpeg(cut, TLoadHint{}, b, why), MT_ERR_DAMAGED) << c.kind;
        EXPECT_NE(why.find("ends before the picture"), std::string::npos) << c.kind << why;
        EXPECT_EQ(DecodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             TLoadHint{}, b, why),
                  MT_ERR_DAMAGED)
            << c.kind << " from memory";
        // Shrunk while decoded, the last rows are still needed.
        EXPECT_EQ(ReadJpeg(cut, test::FitWithin(24, 16), b, why), MT_ERR_DAMAGED) << c.kind;

        const std::string end = test::Fixture(std::string("compose/end-") + c.kind + ".jpg");
        BitmapPtr whole;
        if (!c.withoutEndReads) {
            EXPECT_EQ(ReadJpeg(end, TLoadHint{}, whole, why), MT_ERR_DAMAGED) << c.kind;
            continue;
        }
        ASSERT_EQ(ReadJpeg(end, TLoadHint{}, whole, why), MT_OK) << c.kind << ": " << why;
        EXPECT_EQ(test::DifferentPixels(whole.get(), Djpeg(dir, end).get()), 0) << c.kind;
    }
}

} // namespace
} // namespace muralto
