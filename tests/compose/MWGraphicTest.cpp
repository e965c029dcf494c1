// The picture service: readers checked against other tools' decoding of the same files,
// and the resize, placement, composition and colour rules as tables.
#include "compose/MWGraphic.h"

#include "TestSupport.h"
#include "base/Errors.h"
#include "compose/JpegCodec.h"
#include "compose/LayList.h"
#include "desktop/DeskTop.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>

#include <cstdlib>

namespace muralto {
namespace {

using test::ReadBmpFile;

// Each test starts from default settings and a 24-bit context whose screen and work area are both
// 200 x 100. Server() builds a new TGraphicServer from `context` on every call, so a test that
// edits `context` first sees its change in the next Server().
class MWGraphicTest : public test::ProgramTest {
protected:
    // Order matters: the base setup runs first, then the defaults replace the settings before
    // `context` is taken from them, and only then is the geometry overwritten. The 96 x 64 photo
    // is made with a fixed seed, so every reader test converts the same source.
    void SetUp() override {
        test::ProgramTest::SetUp();
        Setting() = TSetting(TSetting::WithDefaults{});
        context = CurrentChangeContext();
        // Screen size, then work-area rectangle, then colour depth. The work-area test below
        // changes the rectangle's top to model a bar.
        context.geometry = {{200, 100}, {0, 0, 200, 100}, 24};
        // A photo-like source picture for the readers.
        ASSERT_EQ(Run("convert -size 96x64 plasma:fractal -seed 7 '" + home / "photo.ppm" + "'"),
                  0);
    }
    // The status is std::system's raw result and stderr is thrown away. A tool that is missing or
    // fails gives a non-zero status, and the callers' ASSERT_EQ against 0 then stops the test.
    int Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }
    // A wrong result code fails only this expectation, not the whole test, and prints the loader's
    // message. A loaded picture is converted to 24 bits so it compares pixel for pixel with
    // references of any source format. On failure the null pointer is returned as it is.
    BitmapPtr Load(const std::string& path, uint8_t expected = lrLoaded) {
        BitmapPtr b;
        // Held in a named local so LastError is asked of the same server that did the load.
        const TGraphicServer server = Server();
        EXPECT_EQ(server.LoadPicture(path, b), expected) << path << ": " << server.LastError();
        if (b)
            Server().ToBits24(b);
        return b;
    }
    // What ImageMagick decodes a file to, as a 24-bit bitmap.
    BitmapPtr Reference(const std::string& path) {
        // `-alpha off` with BMP3 gives a plain bitmap without an alpha channel for ReadBmpFile.
        // Every call overwrites the same ref.bmp.
        EXPECT_EQ(Run("convert '" + path + "' -alpha off BMP3:'" + home / "ref.bmp" + "'"), 0);
        BitmapPtr b = ReadBmpFile(home / "ref.bmp");
        Server().ToBits24(b);
        return b;
    }
    // Each pixel is given as 0xRRGGBB and converted with RgbToColor.
    static BitmapPtr Solid(int w, int h, uint32_t rgb) {
        return SolidBitmap(w, h, MT_PF24, RgbToColor(rgb));
    }
    // The server of a change made for the fixture's context, as a test has set it.
    TGraphicServer Server() const { return TGraphicServer(context); }
    // Copied into each server. Tests change geometry, calculation or defaultResizeStyle here
    // before calling Server().
    TChangeContext context;
};

// Both sides decode the very file ImageMagick wrote, so any palette or depth loss made while
// writing is shared and the comparison can demand exact pixels.
TEST_F(MWGraphicTest, BitmapVariantsOfOtherToolsLoadToTheSamePixels) {
    const struct {
        const char* name;
        const char* options;
    } variants[] = {
        {"bmp3-24.bmp", "BMP3:"},
        {"bmp3-8.bmp", "-colors 60 -type palette BMP3:"},
        {"bmp3-rle8.bmp", "-colors 60 -type palette -compress RLE BMP3:"},
        {"bmp2-os2.bmp", "BMP2:"},
        {"bmp5-32.bmp", "-alpha set -define bmp:format=bmp4 BMP:"},
        {"bmp-565.bmp", "-define bmp:subtype=RGB565 BMP:"},
        {"bmp-1bit.bmp", "-monochrome BMP3:"},
    };
    // An ASSERT inside the loop ends the whole test at the first variant whose conversion fails.
    for (const auto& v : variants) {
        const std::string path = home / v.name;
        ASSERT_EQ(Run(std::string("convert '") + home / "photo.ppm" + "' " + v.options + "'" +
                      path + "'"),
                  0)
            << v.name;
        BitmapPtr ours = Load(path);
        ASSERT_TRUE(ours) << v.name;
        // 5-6-5 loses low bits differently in each tool's expansion.
        const int tolerance = std::string(v.name) == "bmp-565.bmp" ? 8 : 0;
        EXPECT_EQ(test::DifferentPixels(ours.get(), Reference(path).get(), tolerance), 0) << v.name;
    }
}

// Baseline, progressive and greyscale files must each match djpeg's output exactly. The greyscale
// reference is widened to 24 bits like ours before comparing.
TEST_F(MWGraphicTest, JpegLoadsAsDjpegDecodesIt) {
    const std::string jpg = home / "photo.jpg", progressive = home / "progressive.jpg",
                      grey = home / "grey.jpg";
    ASSERT_EQ(Run("cjpeg -quality 85 -outfile '" + jpg + "' '" + home / "photo.ppm" + "'"), 0);
    ASSERT_EQ(Run("cjpeg -progressive -outfile '" + progressive + "' '" + home / "photo.ppm" + "'"),
              0);
    ASSERT_EQ(Run("cjpeg -grayscale -outfile '" + grey + "' '" + home / "photo.ppm" + "'"), 0);
    // djpeg.bmp is rewritten for each file, so each reference is read straight after it is made.
    for (const std::string& file : {jpg, progressive, grey}) {
        ASSERT_EQ(Run("djpeg -bmp -outfile '" + home / "djpeg.bmp" + "' '" + file + "'"), 0);
        BitmapPtr reference = ReadBmpFile(home / "djpeg.bmp");
        Server().ToBits24(reference);
        EXPECT_EQ(test::DifferentPixels(Load(file).get(), reference.get()), 0) << file;
    }
    // Ink colours: as ImageMagick sees them, within rounding.
    const std::string cmyk = home / "cmyk.jpg";
    ASSERT_EQ(Run("convert '" + home / "photo.ppm" + "' -colorspace CMYK '" + cmyk + "'"), 0);
    // A tolerance of 12 applies per pixel, and fewer than 96 * 64 / 50 = 122 of the 6144 pixels
    // (2%) may still differ.
    EXPECT_LT(test::DifferentPixels(Load(cmyk).get(), Reference(cmyk).get(), 12), 96 * 64 / 50);
}

// A photo taken upright on a phone is stored sideways with an orientation tag.
// The fixture's photo as a JPEG (plain.jpg) and the same bytes tagged "rotate 90 degrees
// clockwise" (tagged.jpg).
void WriteSidewaysJpeg(const test::TempDir& home) {
    // A free function without the fixture, so it calls std::system directly and stderr is not
    // discarded.
    const std::string plain = home / "plain.jpg";
    ASSERT_EQ(
        std::system(
            ("cjpeg -quality 90 -outfile '" + plain + "' '" + home / "photo.ppm" + "'").c_str()),
        0);
    // An EXIF block (big-endian TIFF) whose only entry says: rotate 90 degrees clockwise.
    const std::string exif("\xFF\xE1\x00\x22"
                           "Exif\0\0"
                           "MM\x00\x2A\x00\x00\x00\x08"
                           "\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                           "\x00\x00\x00\x00",
                           36);
    // The segment is spliced in after the first two bytes, the JPEG start marker, so it comes
    // before every segment cjpeg wrote. The compressed picture itself is unchanged.
    const std::string bytes = test::ReadFile(plain);
    test::WriteFile(home / "tagged.jpg", bytes.substr(0, 2) + exif + bytes.substr(2));
}

// The tag must read as orientation 6. The reference is djpeg's decoding of the untagged bytes
// rotated 90 degrees clockwise by ImageMagick, so the 96 x 64 photo must come back 64 wide, 96
// tall and exact.
TEST_F(MWGraphicTest, JpegIsTurnedUprightByItsOrientation) {
    const std::string plain = home / "plain.jpg", tagged = home / "tagged.jpg";
    WriteSidewaysJpeg(home);
    const std::string tagBytes = test::ReadFile(tagged);
    ASSERT_EQ(JpegOrientation(reinterpret_cast<const uint8_t*>(tagBytes.data()), tagBytes.size()),
              6);
    ASSERT_EQ(Run("djpeg -bmp -outfile '" + home / "flat.bmp" + "' '" + plain + "'"), 0);
    ASSERT_EQ(
        Run("convert '" + home / "flat.bmp" + "' -rotate 90 BMP3:'" + home / "upright.bmp" + "'"),
        0);
    BitmapPtr ours = Load(tagged);
    EXPECT_EQ(mtgdi_width(ours.get()), 64);
    EXPECT_EQ(mtgdi_height(ours.get()), 96);
    EXPECT_EQ(test::DifferentPixels(ours.get(), ReadBmpFile(home / "upright.bmp").get()), 0);
}

// Shrunk while it is decoded, a sideways photo is fitted as the upright picture it is.
TEST_F(MWGraphicTest, SidewaysJpegShrunkWhileDecodedFitsUpright) {
    WriteSidewaysJpeg(home);
    BitmapPtr upright = Load(home / "tagged.jpg"); // 64 x 96
    // Worked: 64 x 96 into 40 x 30 takes the smaller ratio, 30 / 96 = 0.3125, giving 20 x 30, the
    // size asserted for the shrunk decode below.
    Server().ScaleKeepAspect(upright, 40, 30, 1);
    BitmapPtr shrunk;
    // The fit hint must be applied to the upright size. Fitting the stored 96 x 64 instead would
    // give a picture wider than tall.
    ASSERT_EQ(Server().LoadPicture(home / "tagged.jpg", shrunk, test::FitWithin(40, 30)), lrLoaded);
    ASSERT_EQ(mtgdi_width(shrunk.get()), 20);
    ASSERT_EQ(mtgdi_height(shrunk.get()), 30);
    // Decoded smaller, so not the same bytes; turned the wrong way it would differ everywhere.
    EXPECT_LT(test::DifferentPixels(shrunk.get(), upright.get(), 24), 20 * 30 / 20);
}

// Saved from the bitmap's own rows, a file is byte for byte what the bitmap writer makes:
// odd widths (row padding), a colour table, and more rows than one system call takes.
TEST_F(MWGraphicTest, SavedBitmapFilesAreTheWritersBytes) {
    // Widths 7, 5 and 9 give rows whose byte counts are not multiples of four. For example, 7 x 3
    // = 21 bytes pads to 24. MT_PF8 carries a colour table, and 1500 rows makes a long file.
    for (const auto& [w, h, format] :
         {std::tuple{7, 5, MT_PF24}, std::tuple{5, 3, MT_PF32}, std::tuple{9, 4, MT_PF8},
          std::tuple{3, 1500, MT_PF24}, std::tuple{6, 2, MT_PF16}}) {
        BitmapPtr b(mtgdi_create(w, h, format));
        // Runs to the stride, not the width, so the padding bytes hold defined values too. The
        // pattern wraps at 256.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < mtgdi_stride(b.get()); ++x)
                mtgdi_scanline(b.get(), y)[x] = uint8_t(x * 31 + y * 7);
        uint8_t* bytes = nullptr;
        size_t size = 0;
        // The expected bytes come from the library's in-memory writer. They are copied into a
        // string before the buffer is released with mtgdi_free_memory.
        ASSERT_EQ(mtgdi_write_bmp(b.get(), &bytes, &size), MT_OK);
        const std::string expected(reinterpret_cast<const char*>(bytes), size);
        mtgdi_free_memory(bytes);
        SaveBitmapFile(b.get(), home / "saved.bmp");
        EXPECT_EQ(test::ReadFile(home / "saved.bmp"), expected) << w << "x" << h << " " << format;
    }
}

// The file holds 16, 32 and 48 pixel images, and the 48 x 48 one must be the one returned.
TEST_F(MWGraphicTest, IconGivesItsLargestImage) {
    const std::string ico = home / "app.ico";
    ASSERT_EQ(
        Run("convert '" + home / "photo.ppm" + "' -define icon:auto-resize=16,32,48 '" + ico + "'"),
        0);
    BitmapPtr icon = Load(ico);
    ASSERT_TRUE(icon);
    EXPECT_EQ(mtgdi_width(icon.get()), 48);
    EXPECT_EQ(mtgdi_height(icon.get()), 48);
    EXPECT_EQ(mtgdi_format(icon.get()), MT_PF24);
}

// A half-downloaded photo is unreadable, not a picture with a grey bottom; one missing only
// its end marker still reads.
TEST_F(MWGraphicTest, JpegCutShortIsUnreadable) {
    const std::string jpg = home / "photo.jpg";
    ASSERT_EQ(Run("cjpeg -quality 85 -outfile '" + jpg + "' '" + home / "photo.ppm" + "'"), 0);
    const std::string bytes = test::ReadFile(jpg);
    // Half of the bytes must be refused with a message. Dropping only the last two bytes, the end
    // marker, must still load.
    test::WriteFile(home / "half.jpg", bytes.substr(0, bytes.size() / 2));
    test::WriteFile(home / "no-end.jpg", bytes.substr(0, bytes.size() - 2));
    BitmapPtr b;
    const TGraphicServer server = Server();
    EXPECT_EQ(server.LoadPicture(home / "half.jpg", b), lrUnreadable);
    EXPECT_NE(server.LastError().find("ends before the picture"), std::string::npos)
        << server.LastError();
    EXPECT_EQ(server.LoadPicture(home / "no-end.jpg", b), lrLoaded);
}

// Older 32-bit icons leave every alpha byte zero and rely on their AND mask.
// A picture saved under another format's extension is read by what its bytes are.
TEST_F(MWGraphicTest, AMisnamedPictureIsReadByItsFirstBytes) {
    const std::string jpg = home / "photo.jpg";
    ASSERT_EQ(Run("cjpeg -quality 85 -outfile '" + jpg + "' '" + home / "photo.ppm" + "'"), 0);
    ASSERT_EQ(Run("convert '" + home / "photo.ppm" + "' BMP3:'" + home / "photo.bmp" + "'"), 0);
    // Each file's extension names the other format, so loading has to go by content.
    std::filesystem::copy_file(jpg, home / "jpeg-named.bmp");
    std::filesystem::copy_file(home / "photo.bmp", home / "bitmap-named.jpg");
    for (const char* name : {"jpeg-named.bmp", "bitmap-named.jpg"}) {
        BitmapPtr b;
        EXPECT_EQ(Server().LoadPicture(home / name, b), lrLoaded) << name;
        EXPECT_TRUE(b) << name;
    }
}

// A fixture icon whose alpha bytes are all zero. The masked pixel at (0, 0) comes out as the white
// backdrop, and its neighbours keep the icon's colour.
TEST_F(MWGraphicTest, IconWithoutAlphaUsesItsMask) {
    BitmapPtr icon = Load(test::Fixture("compose/icon-32bit-zero-alpha.ico"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(mtgdi_get_pixel(icon.get(), 0, 0), 0xFFFFFFu); // masked: the white backdrop
    EXPECT_EQ(mtgdi_get_pixel(icon.get(), 1, 0), 0x204060u);
    EXPECT_EQ(mtgdi_get_pixel(icon.get(), 0, 1), 0x204060u);
}

// Every failing case must also leave the bitmap pointer null. An empty path counts as missing, not
// unreadable.
TEST_F(MWGraphicTest, LoadAnswersTheDesignedCodes) {
    test::WriteFile(home / "notes.txt", "text");
    test::WriteFile(home / "cut.bmp", test::ReadFile(home / "photo.ppm").substr(0, 20));
    test::WriteFile(home / "empty.jpg", "");
    // A header that promises 60000 x 60000 pixels.
    std::string bomb =
        "\xFF\xD8\xFF\xC0\x00\x11\x08\xEA\x60\xEA\x60\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01";
    // The header is padded with 64 zero bytes and must be refused as unreadable.
    test::WriteFile(home / "bomb.jpg", bomb + std::string(64, '\0'));
    // A file larger than any picture allowed: refused before it is read (sparse, no disk).
    test::WriteFile(home / "huge.png", "");
    // One byte over kMaxPictureFileBytes. The file is sparse, so it takes no real disk space.
    std::filesystem::resize_file(home / "huge.png", kMaxPictureFileBytes + 1);
    const struct {
        std::string path;
        uint8_t result;
    } cases[] = {{home / "missing.bmp", lrMissing},  {"", lrMissing},
                 {home / "notes.txt", lrUnreadable}, {home / "cut.bmp", lrUnreadable},
                 {home / "empty.jpg", lrUnreadable}, {home / "bomb.jpg", lrUnreadable},
                 {home / "huge.png", lrUnreadable}};
    for (const auto& c : cases) {
        BitmapPtr b;
        EXPECT_EQ(Server().LoadPicture(c.path, b), c.result) << c.path;
        EXPECT_FALSE(b) << c.path;
    }
}

TEST_F(MWGraphicTest, ReductionEqualsTheCodecRoundTrip) {
    ASSERT_EQ(Run("convert '" + home / "photo.ppm" + "' BMP3:'" + home / "in.bmp" + "'"), 0);
    // The reference is quantised to 236 colours by djpeg after a quality-100 round trip.
    ASSERT_EQ(Run("cjpeg -quality 100 '" + home / "in.bmp" + "' | djpeg -colors 236 -bmp > '" +
                  home / "ref8.bmp" + "'"),
              0);
    BitmapPtr picture = Load(home / "in.bmp");
    // false asks for the 8-bit reduction. The pipeline passes the negation of sbReduceTo256 in
    // this place.
    Server().FinishForDisplay(picture, false);
    BitmapPtr reference = ReadBmpFile(home / "ref8.bmp");
    ASSERT_EQ(mtgdi_format(picture.get()), MT_PF8);
    ASSERT_EQ(mtgdi_format(reference.get()), MT_PF8);
    EXPECT_LE(mtgdi_palette_size(picture.get()), 236);
    long sameIndex = 0;
    // Counts rows whose 96 index bytes (one per pixel) match the reference exactly. All 64 must
    // match, so the palette order is checked as well as the colours.
    for (int y = 0; y < 64; ++y)
        sameIndex += std::memcmp(mtgdi_scanline(picture.get(), y),
                                 mtgdi_scanline(reference.get(), y), 96) == 0;
    EXPECT_EQ(sameIndex, 64);
    EXPECT_EQ(test::DifferentPixels(picture.get(), reference.get()), 0);
}

// The box is filled at the largest scale that keeps the shape, enlarging as well as shrinking. For
// example, 300 x 400 into 800 x 600 uses 600 / 400 = 1.5, giving 450 x 600, and 2000 x 500 uses
// 1024 / 2000 = 0.512, giving 1024 x 256. Neither side drops below 1, as in 2000 x 1 to 1024 x 1.
TEST_F(MWGraphicTest, KeepAspectSizes) {
    const struct {
        int bw, bh, W, H, w, h;
    } cases[] = {
        {1024, 768, 1024, 768, 1024, 768}, {400, 300, 800, 600, 800, 600},
        {300, 400, 800, 600, 450, 600},    {2000, 500, 1024, 768, 1024, 256},
        {800, 300, 800, 600, 800, 300},    {2000, 1, 1024, 768, 1024, 1},
        {1, 3000, 1024, 768, 1, 768},      {1000, 600, 800, 600, 800, 480},
    };
    for (const auto& c : cases) {
        int w, h;
        TGraphicServer::KeepAspectSize(c.bw, c.bh, c.W, c.H, w, h);
        EXPECT_EQ(w, c.w) << c.bw << "x" << c.bh;
        EXPECT_EQ(h, c.h) << c.bw << "x" << c.bh;
    }
}

// On the 200 x 100 screen, style 1 stretches to the whole screen and style 2 keeps the shape to
// 100 x 100. Style 3 only shrinks: 50 x 50 stays, 400 x 100 becomes 200 x 50. Style 9 leaves the
// picture as it is.
TEST_F(MWGraphicTest, ResizeStylesOnTheDesktop) {
    const struct {
        int style, bw, bh, w, h;
    } cases[] = {{1, 50, 50, 200, 100},
                 {2, 50, 50, 100, 100},
                 {3, 50, 50, 50, 50},
                 {3, 400, 100, 200, 50},
                 {9, 50, 50, 50, 50}};
    for (const auto& c : cases) {
        BitmapPtr b = Solid(c.bw, c.bh, 0x808080);
        Server().ResizeForDesktop(b, c.style);
        EXPECT_EQ(mtgdi_width(b.get()), c.w) << c.style;
        EXPECT_EQ(mtgdi_height(b.get()), c.h) << c.style;
    }
    context.defaultResizeStyle = 0; // a default of 0 resizes nothing
    BitmapPtr b = Solid(50, 50, 0);
    Server().ResizeForDesktop(b, 0);
    EXPECT_EQ(mtgdi_width(b.get()), 50);
}

// Each output column covers 8 source columns, four black and four white, so it averages about 128.
// The two columns at each edge are not checked.
TEST_F(MWGraphicTest, FilteredShrinkAveragesInsteadOfAliasing) {
    // One-pixel stripes shrunk eightfold: grey, not stripes.
    BitmapPtr stripes(mtgdi_create(800, 8, MT_PF24));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 800; ++x)
            std::memset(mtgdi_scanline(stripes.get(), y) + 3 * x, x % 2 ? 255 : 0, 3);
    Server().ScaleExact(stripes, 100, 1, 1);
    for (int x = 2; x < 98; ++x) {
        const int v = int(mtgdi_get_pixel(stripes.get(), x, 0) & 255);
        EXPECT_NEAR(v, 128, 3) << x;
    }
}

// Tiling repeats the 30 x 40 picture across all 200 x 100 pixels.
TEST_F(MWGraphicTest, PlacementOnTheScreen) {
    BitmapPtr tile = Solid(30, 40, 0x112233);
    Server().TileToDesktop(tile);
    EXPECT_EQ(mtgdi_width(tile.get()), 200);
    EXPECT_EQ(mtgdi_get_pixel(tile.get(), 199, 99), 0x112233u);

    BitmapPtr centre = Solid(20, 10, 0xFFFFFF);
    // Worked: a 20 x 10 picture on 200 x 100 starts at ((200 - 20) / 2, (100 - 10) / 2) = (90,
    // 45), so columns 90 to 109 are white and columns 89 and 110 show the blue backdrop.
    Server().CentreOnDesktop(centre, nullptr, RgbToColor(0x0000FF));
    EXPECT_EQ(mtgdi_get_pixel(centre.get(), 90, 45), 0xFFFFFFu);
    EXPECT_EQ(mtgdi_get_pixel(centre.get(), 89, 45), 0x0000FFu);
    EXPECT_EQ(mtgdi_get_pixel(centre.get(), 110, 45), 0x0000FFu);

    // A picture larger than the screen shows its middle.
    BitmapPtr large = Solid(400, 300, 0);
    FillRect(large.get(), 100, 100, 300, 200, RgbToColor(0x00FF00));
    // Worked: 400 x 300 on 200 x 100 is offset by (100, 100), so the screen shows source columns
    // 100 to 299 and rows 100 to 199, exactly the green rectangle.
    Server().CentreOnDesktop(large, nullptr, 0);
    EXPECT_EQ(mtgdi_get_pixel(large.get(), 0, 0), 0x00FF00u);
    EXPECT_EQ(mtgdi_get_pixel(large.get(), 199, 99), 0x00FF00u);
}

TEST_F(MWGraphicTest, WorkAreaKeepsThePictureClearOfTheTaskBar) {
    // The work area runs from row 20 to row 100.
    context.geometry = {{200, 100}, {0, 20, 200, 100}, 24}; // a 20-pixel bar on top
    context.calculation = ctWorkArea;
    BitmapPtr b = Solid(200, 80, 0xFFFFFF);
    Server().CentreOnDesktop(b, nullptr, 0);
    Server().AdjustForTaskBar(b);
    // Bar height is 20 - 2: the picture starts just below it.
    EXPECT_EQ(mtgdi_get_pixel(b.get(), 100, 0), 0x3A6EA5u);
    EXPECT_EQ(mtgdi_get_pixel(b.get(), 100, 50), 0xFFFFFFu);
}

// A copy takes size, format, colours and pixels; into a target of the same shape it
// reuses the target's memory.
TEST_F(MWGraphicTest, CopyBitmapCopiesEverything) {
    // Index 1 of a two-entry palette is set at pixel (2, 1).
    BitmapPtr source(mtgdi_create(3, 2, MT_PF8));
    mtgdi_set_palette_size(source.get(), 2);
    mtgdi_palette(source.get())[1] = 0x123456;
    mtgdi_scanline(source.get(), 1)[2] = 1;
    BitmapPtr target(mtgdi_create(9, 9, MT_PF24));
    // The 9 x 9 24-bit target takes the source's size, format and palette.
    CopyBitmap(source.get(), target);
    ASSERT_EQ(mtgdi_width(target.get()), 3);
    EXPECT_EQ(mtgdi_format(target.get()), MT_PF8);
    EXPECT_EQ(mtgdi_get_pixel(target.get(), 2, 1), 0x123456u);
    // Same shape now, so the second copy must keep this very object and carry the changed palette
    // entry.
    const MTBitmap* reused = target.get();
    mtgdi_palette(source.get())[1] = 0x654321;
    CopyBitmap(source.get(), target);
    EXPECT_EQ(target.get(), reused);
    EXPECT_EQ(mtgdi_get_pixel(target.get(), 2, 1), 0x654321u);
    // A null source empties the target.
    CopyBitmap(nullptr, target);
    EXPECT_FALSE(target);
}

// Alpha is the weight of the picture underneath: 0 draws the layer as it is, and 255 leaves the
// target. A layer pixel equal to TransparentColor is skipped, while 0xFFFFFE, one away from the
// key, is drawn. The 2 x 2 layer at (1, 1) must not touch (0, 0).
TEST_F(MWGraphicTest, LayerBlendingRules) {
    TLayerList list;
    TLayer& layer = list.Add();
    const struct {
        uint8_t alpha;
        uint32_t layer, key;
        uint32_t expected;
    } cases[] = {
        {0, 0x204060, 0xFFFFFF, 0x204060},   {255, 0x204060, 0xFFFFFF, 0x808080},
        {128, 0x000000, 0xFFFFFF, 0x404040}, // (128 * 128 + 127 * 0) / 255 = 64
        {0, 0xFFFFFF, 0xFFFFFF, 0x808080},   {0, 0xFFFFFE, 0xFFFFFF, 0xFFFFFE},
    };
    for (const auto& c : cases) {
        BitmapPtr target = Solid(4, 4, 0x808080);
        layer.Bitmap = Solid(2, 2, c.layer);
        layer.Alpha = c.alpha;
        layer.TransparentColor = c.key;
        layer.SetPosition(1, 1);
        layer.Draw(target);
        EXPECT_EQ(mtgdi_get_pixel(target.get(), 1, 1), c.expected) << int(c.alpha);
        EXPECT_EQ(mtgdi_get_pixel(target.get(), 0, 0), 0x808080u);
    }
    BitmapPtr target = Solid(4, 4, 0x808080);
    layer.Alpha = 0;
    layer.Bitmap = Solid(3, 3, 0x102030);
    // A 3 x 3 layer at (2, -1) is clipped to columns 2 and 3 and rows 0 and 1, so (3, 0) is
    // painted and (1, 0) is not.
    layer.SetPosition(2, -1); // partly outside
    layer.Draw(target);
    EXPECT_EQ(mtgdi_get_pixel(target.get(), 3, 0), 0x102030u);
    EXPECT_EQ(mtgdi_get_pixel(target.get(), 1, 0), 0x808080u);
    // Wholly outside: Draw must simply paint nothing.
    layer.SetPosition(10, 10); // wholly outside
    layer.Draw(target);
    layer.SetAlpha(1, 50);
    // 50 gives 127, which is 255 * 50 / 100 in integer arithmetic.
    EXPECT_EQ(layer.Alpha, 127);
    EXPECT_THROW(TLayer(nullptr), Exception);
}

// Brightness adds and clamps: 100 + 100 = 200, and 155 or 156 both reach 255. Contrast -100
// flattens every value to 128, and -20 on 10 clamps to 0. The call takes contrast first, unlike
// the table's order.
TEST_F(MWGraphicTest, BrightnessAndContrast) {
    const struct {
        int brightness, contrast;
        uint8_t in, out;
    } cases[] = {{100, 0, 156, 255},  {100, 0, 155, 255}, {100, 0, 100, 200}, {0, -100, 0, 128},
                 {0, -100, 255, 128}, {0, 100, 200, 255}, {-20, 0, 10, 0},    {0, 0, 77, 77}};
    for (const auto& c : cases) {
        BitmapPtr b = Solid(1, 1, uint32_t(c.in) * 0x010101);
        AdjustBrightnessContrast(b, c.contrast, c.brightness);
        EXPECT_EQ(mtgdi_get_pixel(b.get(), 0, 0) & 255, c.out)
            << c.brightness << "/" << c.contrast << " on " << int(c.in);
    }
}

// Placement 1 centres the 20 x 10 picture at (90, 45). (91, 46) falls in its white 5 x 5 corner,
// which is the key, so red shows through. (99, 50) is ordinary picture.
TEST_F(MWGraphicTest, ColourShowsThroughKeyAndMargins) {
    BitmapPtr picture = Solid(20, 10, 0x123456);
    FillRect(picture.get(), 0, 0, 5, 5, RgbToColor(0xFFFFFF));
    Server().ComposeOverColour(picture, 1, RgbToColor(0xFF0000), RgbToColor(0xFFFFFF));
    EXPECT_EQ(mtgdi_width(picture.get()), 200);
    EXPECT_EQ(mtgdi_get_pixel(picture.get(), 0, 0), 0xFF0000u);   // margin
    EXPECT_EQ(mtgdi_get_pixel(picture.get(), 91, 46), 0xFF0000u); // the key inside
    EXPECT_EQ(mtgdi_get_pixel(picture.get(), 99, 50), 0x123456u);
    // With a key that never occurs the margins still show the colour.
    BitmapPtr other = Solid(20, 10, 0x123456);
    Server().ComposeOverColour(other, 1, RgbToColor(0x00FF00), RgbToColor(0xABCDEF));
    EXPECT_EQ(mtgdi_get_pixel(other.get(), 5, 5), 0x00FF00u);

    BitmapPtr texture = Solid(7, 7, 0x0000FF);
    BitmapPtr keyed = Solid(20, 10, 0xFFFFFF);
    FillRect(keyed.get(), 10, 0, 20, 10, RgbToColor(0x111111));
    // The white left half, columns 90 to 99 on screen, is the key and shows the texture. The right
    // half, from column 100, keeps 0x111111, and the margins take the texture too.
    Server().ComposeOverTexture(keyed, texture.get(), 1, RgbToColor(0xFFFFFF));
    EXPECT_EQ(mtgdi_get_pixel(keyed.get(), 92, 50), 0x0000FFu); // key shows the texture
    EXPECT_EQ(mtgdi_get_pixel(keyed.get(), 105, 50), 0x111111u);
    EXPECT_EQ(mtgdi_get_pixel(keyed.get(), 0, 0), 0x0000FFu);
}

} // namespace
} // namespace muralto
