// The plug-in host with our PNG plug-in and a test plug-in of its own.
#include "sources/PluginPictures.h"

#include "TestSupport.h"
#include "compose/MWGraphic.h"
#include "sources/LibInfodlg.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

namespace muralto {
namespace {

namespace fs = std::filesystem;

class SPIsTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        fs::create_directories(home / "plugins");
        fs::create_directories(home / "more");
        fs::copy_file(MURALTO_TEST_PLUGIN, home / "plugins/test.spi");
        for (const char* plugin :
             {"ifpng.spi", "ifgif.spi", "ifwebp.spi", "iftiff.spi", "ifheif.spi", "ifjxl.spi"})
            fs::copy_file(std::string(MURALTO_PROGRAM_DIR) + "/" + plugin,
                          home / (std::string("plugins/") + plugin));
        host = std::make_unique<TSPIs>();
        host->SearchOptions = 0;
        host->OnPictureRegister = SPIs1PictureRegister;
        ReadPicturesThrough(*host);
    }
    void TearDown() override {
        host.reset();
        test::ProgramTest::TearDown();
    }
    uint8_t Load(const std::string& path, BitmapPtr& bitmap) {
        TGraphicServer server;
        const uint8_t rc = server.LoadPicture(path, bitmap);
        if (bitmap)
            server.ToBits24(bitmap);
        return rc;
    }
    // A reference bitmap made by another tool, as 24 bits; empty when unreadable.
    static BitmapPtr ReadBmp24(const std::string& path) {
        const BitmapPtr read = test::ReadBmpFile(path);
        return read ? BitmapPtr(mtgdi_convert(read.get(), MT_PF24)) : nullptr;
    }
    // A file read through a plug-in's GetPicture, as a host without the rows does: its
    // 24-bit rows, bottom-up, padded to four bytes. The bytes in memory, or (fromFile) the
    // plug-in reading a file where the picture starts after other data.
    BitmapPtr ThroughGetPicture(TSPI& plugin, const std::string& path, bool fromFile = false) {
        const std::string bytes = test::ReadFile(path);
        const std::string within = home / "within.dat";
        const size_t offset = 300;
        if (fromFile)
            test::WriteFile(within, std::string(offset, 'x') + bytes);
        MTLocalHandle info = nullptr, bits = nullptr;
        const int32_t rc = fromFile ? plugin.GetPicture(within.c_str(), intptr_t(offset),
                                                        SPI_INPUT_FILE, &info, &bits, nullptr, 0)
                                    : plugin.GetPicture(bytes.data(), intptr_t(bytes.size()),
                                                        SPI_INPUT_MEMORY, &info, &bits, nullptr, 0);
        if (rc != SPI_SUCCESS)
            return nullptr;
        const auto* header = static_cast<const uint8_t*>(mtgdi_local_lock(info));
        int32_t w = 0, h = 0;
        std::memcpy(&w, header + 4, 4);
        std::memcpy(&h, header + 8, 4);
        const int bitCount = header[14];
        mtgdi_local_unlock(info);
        BitmapPtr b(mtgdi_create(w, h, MT_PF24));
        const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
        const auto* rows = static_cast<const uint8_t*>(mtgdi_local_lock(bits));
        if (bitCount == 24 && mtgdi_local_size(bits) >= stride * size_t(h))
            for (int y = 0; y < h; ++y)
                std::memcpy(mtgdi_scanline(b.get(), y), rows + size_t(h - 1 - y) * stride,
                            size_t(w) * 3);
        else
            b.reset();
        mtgdi_local_unlock(bits);
        mtgdi_local_free(info);
        mtgdi_local_free(bits);
        return b;
    }
    // The picture as ImageMagick reads it, laid on white; null when it cannot.
    BitmapPtr ImageMagickReading(const std::string& path) const {
        const std::string ref = home / "ref.bmp";
        const std::string command =
            "convert '" + path + "' -background white -flatten BMP3:'" + ref + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? ReadBmp24(ref) : nullptr;
    }
    // A picture made by ImageMagick: "convert ARGUMENTS 'path'"; true when it was made.
    static bool Convert(const std::string& arguments, const std::string& path) {
        return std::system(("convert " + arguments + " '" + path + "' 2>/dev/null").c_str()) == 0;
    }
    std::unique_ptr<TSPIs> host;
};

TEST_F(SPIsTest, RegistersAnnouncedFormatsButNeverJpeg) {
    host->LoadPlugins(home / "plugins/*.spi");
    ASSERT_EQ(host->Count(), 7);
    const std::string mask = PictureFormatMask(*host);
    EXPECT_NE(mask.find("*.mag"), std::string::npos);
    EXPECT_NE(mask.find("*.png"), std::string::npos);
    EXPECT_NE(mask.find("*.jxl"), std::string::npos);
    EXPECT_NE(mask.find("*.avif"), std::string::npos);
    // JPG stays with the built-in reader: the one entry is the built-in one.
    for (const std::string jpeg : {"*.jpg;", "*.jpeg;"})
        EXPECT_EQ(mask.find(jpeg), mask.rfind(jpeg)) << mask;
    EXPECT_THROW(TSPIs(), ESPIDupCreateSPIs);
}

// A relative plug-in folder would load code from wherever a command is run: it is ignored.
TEST_F(SPIsTest, RelativePluginFolderLoadsNothing) {
    // Without any folder: the loaders built with the program alone.
    host->LoadPlugins("*.spi");
    const int own = host->Count();
    const fs::path before = fs::current_path();
    fs::current_path(home / "plugins");
    host->PluginFolder = ".";
    host->LoadPlugins("*.spi");
    fs::current_path(before);
    EXPECT_EQ(host->Count(), own);
    host->PluginFolder = home / "plugins";
    host->LoadPlugins("*.spi");
    EXPECT_EQ(host->Count(), own + 7);
}

// A 35-byte GIF whose screen is 16384 pixels a side around one 1 x 1 frame: the frame
// alone, at once, instead of a gigabyte of white.
TEST_F(SPIsTest, AGifScreenFarLargerThanItsFrameGivesTheFrame) {
    host->LoadPlugins(home / "plugins/*.spi");
    BitmapPtr b;
    ASSERT_EQ(Load(test::Fixture("../../fuzz/corpus/ifgif/huge-screen-one-pixel.gif"), b),
              lrLoaded);
    EXPECT_EQ(mtgdi_width(b.get()), 1);
    EXPECT_EQ(mtgdi_height(b.get()), 1);
    EXPECT_EQ(mtgdi_get_pixel(b.get(), 0, 0), 0x204060u);
}

// A 200-byte PNG that says it is 16384 pixels a side cannot hold its rows: refused from
// its header, before anything is set aside for them.
TEST_F(SPIsTest, APngTooShortForItsSizeIsRefusedFromItsHeader) {
    host->LoadPlugins(home / "plugins/ifpng.spi");
    ASSERT_EQ(host->Count(), 1);
    const std::string bytes =
        test::ReadFile(test::Fixture("../../fuzz/corpus/ifpng/0-size-16384x16384.png"));
    SpiPictureInfo info{};
    EXPECT_NE(host->Items(0).GetPictureInfo(bytes.data(), intptr_t(bytes.size()), SPI_INPUT_MEMORY,
                                            &info),
              SPI_SUCCESS);
    const std::string valid = test::ReadFile(test::Fixture("../../fuzz/corpus/ifpng/0-valid.png"));
    ASSERT_EQ(host->Items(0).GetPictureInfo(valid.data(), intptr_t(valid.size()), SPI_INPUT_MEMORY,
                                            &info),
              SPI_SUCCESS);
    EXPECT_EQ(info.width, 24);
}

// Changed picture data fails its chunk's checksum, and data that ends early leaves rows
// without pixels: both are refused, never shown with made-up rows.
TEST_F(SPIsTest, APngWithDamagedOrMissingDataIsRefused) {
    host->LoadPlugins(home / "plugins/ifpng.spi");
    ASSERT_TRUE(Convert("-seed 3 -size 300x200 plasma:fractal -depth 8", home / "p.png"));
    const std::string valid = test::ReadFile(home / "p.png");
    BitmapPtr b;
    test::WriteFile(home / "ok.png", valid);
    ASSERT_EQ(Load(home / "ok.png", b), lrLoaded);
    const size_t data = valid.find("IDAT") + 4;
    ASSERT_NE(data, std::string::npos + 4);
    std::string flipped = valid;
    flipped[data + 500] = char(flipped[data + 500] ^ 0x10);
    test::WriteFile(home / "flipped.png", flipped);
    EXPECT_NE(Load(home / "flipped.png", b), lrLoaded);
    test::WriteFile(home / "cut.png", valid.substr(0, valid.size() / 2));
    EXPECT_NE(Load(home / "cut.png", b), lrLoaded);
}

// The chosen plug-in folder comes before the program's own, so its plug-ins win.
TEST_F(SPIsTest, ThePluginFolderIsSearchedFirst) {
    host->SearchOptions = 1u << spsAppDir;
    host->PluginFolder = home / "more";
    fs::copy_file(MURALTO_TEST_PLUGIN, home / "more/mine.spi");
    host->LoadPlugins("*.spi");
    ASSERT_GT(host->Count(), 1);
    EXPECT_EQ(host->Items(0).ModuleFileName(), home / "more/mine.spi");
}

// A plug-in that answers every information number with too much text: the start ends,
// with at most 256 formats and texts cut at 255 bytes.
TEST_F(SPIsTest, EndlessInformationIsBounded) {
    fs::copy_file(MURALTO_ENDLESS_PLUGIN, home / "more/endless.spi");
    host->LoadPlugins(home / "more/*.spi");
    ASSERT_EQ(host->Count(), 1);
    EXPECT_EQ(host->Items(0).Patterns().size(), 256u);
    EXPECT_EQ(host->Items(0).Description(), std::string(255, 'N'));
}

TEST_F(SPIsTest, WindowListsEachLoadedPluginsDescription) {
    host->LoadPlugins(home / "plugins/*.spi");
    const QStringList lines = SusiePluginLines();
    ASSERT_EQ(lines.size(), host->Count());
    EXPECT_TRUE(lines.contains("PNG import plug-in of Muralto (libpng)"))
        << lines.join('|').toStdString();
    const TLibInfo window(nullptr, "読み込んだSusie Plug-in", lines);
    EXPECT_EQ(window.windowTitle(), QString("読み込んだSusie Plug-in"));
    EXPECT_EQ(window.Lines(), lines);
}

TEST_F(SPIsTest, ProgressIsReportedAndCanStopTheReading) {
    host->LoadPlugins(home / "plugins/*.spi");
    const std::string png = home / "p.png";
    ASSERT_TRUE(Convert("-size 8x6 xc:red", png));
    std::vector<int> seen;
    const SpiProgress record = [&](int percent) {
        seen.push_back(percent);
        return false;
    };
    BitmapPtr bitmap;
    std::string why;
    ASSERT_EQ(ReadThroughPlugins(png, bitmap, why, nullptr, &record), 0) << why;
    EXPECT_TRUE(bitmap);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 99, 100}));
    for (int stopAt : {0, 1}) {
        const SpiProgress stop = [&](int percent) { return percent == stopAt; };
        bitmap.reset();
        EXPECT_NE(ReadThroughPlugins(png, bitmap, why, nullptr, &stop), 0) << stopAt;
        EXPECT_FALSE(bitmap) << stopAt;
        EXPECT_EQ(why, "stopped");
    }
}

TEST_F(SPIsTest, SamePluginTwiceIsLoadedOnceAndBrokenOnesAreSkipped) {
    fs::create_symlink(home / "plugins/test.spi", home / "plugins/again.spi");
    test::WriteFile(home / "plugins/broken.spi", "\x7f"
                                                 "ELF but not really");
    fs::create_symlink("/bin/true", home / "plugins/outside.spi"); // leads out of the folder
    host->LoadPlugins(home / "plugins/*.spi");
    host->LoadPlugins(home / "plugins/*.SPI");
    EXPECT_EQ(host->Count(), 7);
}

TEST_F(SPIsTest, ShortFilesArePaddedAndPrefixesRetried) {
    host->LoadPlugins(home / "plugins/*.spi");
    void* self = dlopen((home / "plugins/test.spi").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto length = reinterpret_cast<intptr_t (*)()>(dlsym(self, "TestLastLength"));
    auto padding = reinterpret_cast<int (*)()>(dlsym(self, "TestLastPadding"));

    test::WriteFile(home / "short.mag", "MAG!" + std::string(96, 'x')); // 100 bytes
    BitmapPtr b;
    ASSERT_EQ(Load(home / "short.mag", b), lrLoaded);
    EXPECT_EQ(length(), 100);
    EXPECT_EQ(padding(), 2048 - 100);
    EXPECT_EQ(mtgdi_get_pixel(b.get(), 0, 0), 0xFF0000u);
    EXPECT_EQ(mtgdi_get_pixel(b.get(), 1, 0), 0x0000FFu);

    test::WriteFile(home / "prefixed.mag", std::string(128, 'p') + "MAG!" + std::string(10, 'x'));
    ASSERT_EQ(Load(home / "prefixed.mag", b), lrLoaded);
    EXPECT_EQ(length(), 14);
    dlclose(self);
}

TEST_F(SPIsTest, GarbageFromAPluginIsUnreadable) {
    host->LoadPlugins(home / "plugins/*.spi");
    BitmapPtr b;
    for (const char* answer : {"GARBAGE", "GARBAGEn", "GARBAGEb", "GARBAGEh", "GARBAGEw"}) {
        test::WriteFile(home / "bad.mag", std::string(answer) + std::string(200, '\0'));
        EXPECT_EQ(Load(home / "bad.mag", b), lrUnreadable) << answer;
    }
    test::WriteFile(home / "other.mag", "nothing a plug-in knows");
    EXPECT_EQ(Load(home / "other.mag", b), lrUnreadable);
}

TEST_F(SPIsTest, PluginFormatsLoadAsImageMagickDecodesThem) {
    host->LoadPlugins(home / "plugins/*.spi");
    ASSERT_TRUE(Convert("-size 64x48 plasma:fractal -seed 9", home / "src.ppm"));
    const struct {
        const char* name;
        const char* options;
    } variants[] = {
        {"rgb.png", ""},
        {"palette.png", "-colors 40 PNG8:"},
        {"deep.png", "-depth 16 PNG48:"},
        {"interlaced.png", "-interlace PNG "},
        {"grey-alpha.png", "-colorspace Gray -alpha set -channel A -fx 0.5 +channel PNG32:"},
        {"transparent.png", "-alpha set -channel A -fx 'i<32?0:1' +channel PNG32:"},
        // Each row filter, undone a pixel at a time for three and four bytes a pixel.
        {"sub.png", "-define png:compression-filter=1 PNG24:"},
        {"up.png", "-define png:compression-filter=2 PNG24:"},
        {"average.png", "-define png:compression-filter=3 PNG24:"},
        {"paeth.png", "-define png:compression-filter=4 PNG24:"},
        {"alpha-sub.png", "-alpha set -channel A -fx 0.5 +channel "
                          "-define png:compression-filter=1 PNG32:"},
        {"alpha-average.png", "-alpha set -channel A -fx 0.5 +channel "
                              "-define png:compression-filter=3 PNG32:"},
        {"alpha-paeth.png", "-alpha set -channel A -fx 'j/48' +channel "
                            "-define png:compression-filter=4 PNG32:"},
        {"plain.gif", "-depth 8 GIF:"},
        {"interlaced.gif", "-depth 8 -interlace GIF GIF:"},
        {"transparent.gif", "-depth 8 -alpha set -channel A -fx 'i<32?0:1' +channel GIF:"},
        {"lossless.webp", "-depth 8 -define webp:lossless=true WEBP:"},
        {"strips.tif", "-depth 8 TIFF:"},
        {"deep.tif", "-depth 16 TIFF:"},
        {"cmyk.tif", "-depth 8 -colorspace CMYK TIFF:"},
        {"deep-cmyk.tif", "-depth 16 -colorspace CMYK TIFF:"},
        {"bilevel.tif", "-monochrome TIFF:"},
        {"tiled.tif", "-depth 8 -compress Zip -define tiff:tile-geometry=16x16 TIFF:"},
        {"alpha.tif", "-depth 8 -alpha set -channel A -fx 0.5 +channel TIFF:"},
        {"alpha.webp", "-depth 8 -define webp:lossless=true -alpha set -channel A -fx 0.5 "
                       "+channel WEBP:"},
    };
    for (const auto& v : variants) {
        const std::string path = home / v.name;
        const std::string options = v.options;
        const std::string out = options.find(':') != std::string::npos
                                    ? options + "'" + path + "'"
                                    : options + " '" + path + "'";
        ASSERT_EQ(
            std::system(("convert '" + home / "src.ppm" + "' " + out + " 2>/dev/null").c_str()), 0)
            << v.name;
        BitmapPtr ours;
        ASSERT_EQ(Load(path, ours), lrLoaded) << v.name;
        const BitmapPtr ref = ImageMagickReading(path);
        ASSERT_TRUE(ref) << "the reference could not be read";
        // Outside hosts read through the interface's own entry, from memory or from within
        // a file: the same pixels.
        for (const bool fromFile : {false, true}) {
            const BitmapPtr susie =
                ThroughGetPicture(*host->FindReaders(path).front(), path, fromFile);
            ASSERT_TRUE(susie) << v.name << (fromFile ? " from the file" : "");
            EXPECT_EQ(test::DifferentPixels(susie.get(), ours.get()), 0) << v.name;
        }
        long off = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t a = mtgdi_get_pixel(ours.get(), x, y),
                               b = mtgdi_get_pixel(ref.get(), x, y);
                for (int s = 0; s < 24; s += 8)
                    off += std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 1;
            }
        EXPECT_EQ(off, 0) << v.name;
    }
}

// A picture that will only be shrunk comes from the plug-in at its wallpaper size: scaled
// on the way (WebP by its own decoder), close to the whole picture scaled afterwards.
TEST_F(SPIsTest, PicturesShrunkWhileTheyAreRead) {
    host->LoadPlugins(home / "plugins/*.spi");
    ASSERT_TRUE(
        Convert("-size 600x400 plasma:fractal -seed 3 -blur 0x2 -depth 8", home / "big.ppm"));
    const TLoadHint hint = test::FitWithin(160, 160);
    for (const char* name :
         {"big.png", "big.webp", "big.tif", "big.gif", "interlaced.png", "big.bmp"}) {
        const std::string path = home / name;
        const std::string options = std::string(name) == "interlaced.png" ? "-interlace PNG " : "";
        ASSERT_EQ(std::system(("convert '" + home / "big.ppm" + "' " + options + "-quality 100 '" +
                               path + "' 2>/dev/null")
                                  .c_str()),
                  0);
        BitmapPtr whole;
        ASSERT_EQ(Load(path, whole), lrLoaded) << name;
        TGraphicServer().ScaleKeepAspect(whole, 160, 160, 1);
        BitmapPtr shrunk;
        ASSERT_EQ(TGraphicServer().LoadPicture(path, shrunk, hint), lrLoaded) << name;
        ASSERT_EQ(mtgdi_width(shrunk.get()), 160) << name;
        ASSERT_EQ(mtgdi_height(shrunk.get()), 106) << name;
        // The same filter on the same rows gives the same pixels; WebP's own scaler
        // averages instead, and lossy coding differs a little.
        const bool webp = std::string(name).find("webp") != std::string::npos;
        EXPECT_LE(test::DifferentPixels(shrunk.get(), whole.get(), webp ? 12 : 0),
                  webp ? 160 * 106 / 20 : 0)
            << name;
    }
}

// A TIFF of many strips is read in bands by two threads: every band in its place, however
// many strips a band holds.
TEST_F(SPIsTest, ATiffOfManyStripsIsReadAsImageMagickReadsIt) {
    host->LoadPlugins(home / "plugins/iftiff.spi");
    ASSERT_TRUE(Convert("-size 300x203 plasma:fractal -seed 6 -depth 8", home / "src.ppm"));
    const struct {
        const char* name;
        const char* options;
    } variants[] = {
        {"lzw.tif", "-compress lzw"},
        {"row-strips.tif", "-compress lzw -define tiff:rows-per-strip=1"},
        {"odd-strips.tif", "-compress zip -define tiff:rows-per-strip=7"},
        {"alpha-strips.tif",
         "-alpha set -channel A -fx 'i<20?0:1' +channel -define tiff:rows-per-strip=5"},
    };
    for (const auto& v : variants) {
        const std::string path = home / v.name;
        ASSERT_TRUE(Convert("'" + home / "src.ppm" + "' -depth 8 " + v.options, path)) << v.name;
        BitmapPtr ours;
        ASSERT_EQ(Load(path, ours), lrLoaded) << v.name;
        const BitmapPtr ref = ImageMagickReading(path);
        ASSERT_TRUE(ref) << v.name;
        EXPECT_EQ(test::DifferentPixels(ours.get(), ref.get()), 0) << v.name;
    }
}

// A command reading one picture loads the plug-ins only when its picture needs them.
TEST_F(SPIsTest, PluginsLoadWhenAPictureFirstNeedsThem) {
    static TSPIs* loading = nullptr;
    static int calls = 0;
    loading = host.get();
    calls = 0;
    InstalledPictureFormats()->LoadWhenNeeded([] {
        ++calls;
        loading->LoadPlugins(loading->PluginFolder + "/*.spi");
    });
    host->PluginFolder = home / "plugins";
    ASSERT_EQ(std::system(("cjpeg -outfile '" + home / "a.jpg" + "' '" +
                           std::string(MURALTO_PROGRAM_DIR) + "/Samples/Dawn Lake.bmp'")
                              .c_str()),
              0);
    ASSERT_TRUE(Convert("-size 8x6 xc:red", home / "a.png"));
    BitmapPtr b;
    ASSERT_EQ(Load(home / "a.jpg", b), lrLoaded);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(host->Count(), 0);
    ASSERT_EQ(Load(home / "a.png", b), lrLoaded);
    ASSERT_EQ(Load(home / "a.png", b), lrLoaded);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(host->Count(), 0);
}

// HEIF, AVIF and JPEG XL against their formats' own decoders: ImageMagick widens the halved
// colour planes of HEIF with a filter of its own, and may not read JPEG XL at all. The HEIC
// files, which the plug-in decodes on every core, come in each kind of colour planes; the
// JPEG XL ones as one group and as many, one the file says to turn and one with
// transparency.
TEST_F(SPIsTest, NewerFormatsLoadAsTheirOwnDecodersDo) {
    host->LoadPlugins(home / "plugins/*.spi");
    ASSERT_TRUE(Convert("-seed 4 -size 40x30 plasma:fractal -depth 8", home / "src.png"));
    const struct {
        const char* name;
        const char* make; // SRC and OUT stand for the files
        const char* decode;
    } formats[] = {
        {"photo.heic", "convert SRC HEIC:OUT", "heif-convert OUT REF.png"},
        {"full-chroma.heic", "heif-enc -p chroma=444 SRC -o OUT", "heif-convert OUT REF.png"},
        {"lossless-rgb.heic", "heif-enc -L -p chroma=444 --matrix_coefficients=0 SRC -o OUT",
         "heif-convert OUT REF.png"},
        {"gray.heic", "convert SRC -colorspace Gray OUT.png && heif-enc OUT.png -o OUT",
         "heif-convert OUT REF.png"},
        {"photo.avif", "convert SRC AVIF:OUT", "heif-convert OUT REF.png"},
        {"lossless.jxl", "cjxl -d 0 SRC OUT", "djxl OUT REF.png"},
        {"lossy.jxl", "cjxl -d 1.5 SRC OUT", "djxl OUT REF.png"},
        {"many-groups.jxl", "convert SRC -resize 900x600! OUT.png && cjxl -d 1.5 OUT.png OUT",
         "djxl OUT REF.png"},
        {"turned.jxl", "cp DATA/turned.jxl OUT", "djxl OUT REF.png"},
        {"transparent.jxl",
         "convert SRC -alpha set -channel A -fx 'i<20?0:1' +channel OUT.png && cjxl -d 0 OUT.png "
         "OUT",
         "djxl OUT REF.png && convert REF.png -background white -flatten REF.png"},
    };
    for (const auto& f : formats) {
        std::string command =
            std::string(f.make) + " && " + f.decode + " && convert REF.png BMP3:REF.bmp";
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"SRC", home / "src.png"},
                                       {"OUT", home / f.name},
                                       {"REF", home / "ref"},
                                       {"DATA", test::Fixture("sources")}})
            for (size_t at; (at = command.find(from)) != std::string::npos;)
                command.replace(at, from.size(), "'" + to + "'");
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
        BitmapPtr ours;
        ASSERT_EQ(Load(home / f.name, ours), lrLoaded) << f.name;
        BitmapPtr ref = ReadBmp24(home / "ref.bmp");
        ASSERT_TRUE(ref) << "the reference could not be read";
        const int width = mtgdi_width(ref.get()), height = mtgdi_height(ref.get());
        ASSERT_EQ(mtgdi_width(ours.get()), width) << f.name;
        ASSERT_EQ(mtgdi_height(ours.get()), height) << f.name;
        int off = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                off += mtgdi_get_pixel(ours.get(), x, y) != mtgdi_get_pixel(ref.get(), x, y);
        EXPECT_EQ(off, 0) << f.name;
    }
}

} // namespace
} // namespace muralto
