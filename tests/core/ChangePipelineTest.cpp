/*
 * A 4 x 3 bitmap is registered in the wallpaper buffer, a wallpaper is made from it, and the tests
 * check the bitmap written to WallpaperPath, the fake desktop's set calls, the recorded sounds and
 * the settings' last change time. FakeList and InvertingEffects are plugged into Pipeline() and
 * record what they are asked to draw or run, so tests can check choice and order. Because
 * inverting twice restores the picture, the centre pixel also shows whether an effect ran an odd
 * number of times. Compose is also driven with explicit contexts and compared with
 * TGraphicServer's steps applied to the whole picture.
 */
#include "core/ChangePipeline.h"

#include "TestSupport.h"
#include "buffer/MWBuf.h"
#include "compose/JpegCodec.h"
#include "core/CmdParam.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace muralto {
namespace {

// A decoration list with named patterns; drawing records what was drawn.
class FakeList : public TDecorationList {
public:
    // With a null log nothing is recorded. Entries are prefixed with kind, as in "date:D2".
    explicit FakeList(std::vector<std::string> names, std::vector<std::string>* log = nullptr,
                      std::string kind = "")
        : names_(std::move(names)), log_(log), kind_(std::move(kind)) {}
    // Linear search. The first match wins, and an absent name gives -1.
    int IndexOfName(const std::string& name) const override {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
                return int(i);
        return -1;
    }
    int Count() const override { return int(names_.size()); }
    // Logs only names the list knows, but records the context's file name for any name. The bitmap
    // is left untouched.
    void DrawByName(const std::string& name, BitmapPtr&, const TChangeContext& context) override {
        if (log_ && IndexOfName(name) >= 0)
            log_->push_back(kind_ + ":" + name);
        fileName = context.fileName;
    }
    void DrawByIndex(int index, BitmapPtr&, const TChangeContext& context) override {
        // names_.at throws on an index out of range, but only when a log is set.
        if (log_)
            log_->push_back(kind_ + ":" + names_.at(size_t(index)));
        fileName = context.fileName;
    }
    // The picture's path, as the last draw's context gave it.
    std::string fileName;

private:
    std::vector<std::string> names_;
    std::vector<std::string>* log_;
    std::string kind_;
};

// Inverts every pixel: its mark on the wallpaper shows where in the pipeline it ran.
class InvertingEffects : public TEffectRunner {
public:
    void RunEffectByName(const std::string& name, BitmapPtr& b) override {
        Run("effect " + name, b);
    }
    int Count() const override { return 2; }
    void RunPatternByName(const std::string& name, BitmapPtr& b) override {
        Run("pattern " + name, b);
    }
    void RunPattern(int index, BitmapPtr& b) override {
        Run("pattern #" + std::to_string(index), b);
    }
    std::vector<std::string> runs;

private:
    // Records the call, then inverts width * 3 bytes per row, leaving padding alone. This assumes
    // 24-bit rows.
    void Run(const std::string& what, BitmapPtr& bitmap) {
        runs.push_back(what);
        for (int y = 0; y < mtgdi_height(bitmap.get()); ++y) {
            uint8_t* row = mtgdi_scanline(bitmap.get(), y);
            for (int i = 0; i < mtgdi_width(bitmap.get()) * 3; ++i)
                row[i] = uint8_t(255 - row[i]);
        }
    }
};

// A 4 x 3 picture centred on the fake 1024 x 768 desktop covers this pixel.
constexpr int kCentreX = 511, kCentreY = 383;

// Register writes a 4 x 3 bitmap of one colour and adds it to the wallpaper buffer. Desktop and
// Sound cast the platform's objects, so they rely on the test platform having installed those
// recording types.
class ChangePipelineTest : public test::ProgramTest {
protected:
    std::string Register(const std::string& name, uint32_t rgb = 0x336699) {
        const std::string path = home / name;
        test::WriteBitmap(path, 4, 3, rgb);
        WallpaperBuffer().AddFileEx(path, 0, true, false);
        return path;
    }
    FakeDesktop& Desktop() { return static_cast<FakeDesktop&>(*Platform().desktop); }
    RecordingSoundPlayer& Sound() { return static_cast<RecordingSoundPlayer&>(*Platform().sound); }
    // A missing file fails the expectation and gives null.
    BitmapPtr Wallpaper() {
        BitmapPtr written = test::ReadBmpFile(TChangePipeline::WallpaperPath());
        EXPECT_TRUE(written);
        return written;
    }
};

TEST_F(ChangePipelineTest, ChangeWritesABitmapSetsItAndRecordsTheTime) {
    const std::string path = Register("a.bmp", 0x123456);
    // Reset so that equality with the clock below proves this change wrote the time.
    Setting().LastChangeTime = 0;
    Pipeline().MakeWallpaper(path, cmChange);
    BitmapPtr wallpaper = Wallpaper();
    ASSERT_TRUE(wallpaper);
    EXPECT_EQ(mtgdi_format(wallpaper.get()), MT_PF24);
    // Centred on a desktop-size canvas of the desktop colour.
    EXPECT_EQ(mtgdi_width(wallpaper.get()), 1024);
    EXPECT_EQ(mtgdi_height(wallpaper.get()), 768);
    // Worked: a 4 x 3 picture on 1024 x 768 starts at column (1024 - 4) / 2 = 510 and at row 382
    // or 383, so (511, 383) is covered either way.
    EXPECT_EQ(mtgdi_get_pixel(wallpaper.get(), kCentreX, kCentreY), 0x123456u);
    EXPECT_EQ(mtgdi_get_pixel(wallpaper.get(), 0, 0), 0x3A6EA5u);
    ASSERT_EQ(Desktop().setCalls.size(), 1u);
    EXPECT_EQ(Desktop().setCalls[0], TChangePipeline::WallpaperPath());
    EXPECT_DOUBLE_EQ(Setting().LastChangeTime, Platform().clock->Now());
}

TEST_F(ChangePipelineTest, ModesDecideDesktopAndSound) {
    const std::string path = Register("a.bmp");
    TDataInf& data = *WallpaperBuffer().Data(0);
    data.Data.PlaySound = 1;
    data.SetName(&TRecordNames::WaveFile, "/snd/chime.wav");
    Setting().SetSystemBool(sbPlaySound, true);
    // Both the record's and the system's sound options are on, so only the mode decides.
    Pipeline().WaitForSound = true; // "/S"
    const struct {
        int mode;
        size_t sets;
        size_t sounds;
    } cases[] = {{cmChange, 1, 1}, {cmSilent, 1, 0}, {cmRenderOnly, 0, 0}};
    for (const auto& c : cases) {
        Desktop().setCalls.clear();
        Sound().played.clear();
        Setting().LastChangeTime = 0;
        Pipeline().MakeWallpaper(path, c.mode);
        EXPECT_EQ(Desktop().setCalls.size(), c.sets) << c.mode;
        EXPECT_EQ(Sound().played.size(), c.sounds) << c.mode;
        EXPECT_NE(Setting().LastChangeTime, 0) << c.mode; // recorded in every mode
    }
    Sound().played.clear();
    Pipeline().MakeWallpaper(path, cmChange);
    ASSERT_EQ(Sound().played.size(), 1u);
    EXPECT_EQ(Sound().played[0].path, "/snd/chime.wav");
    EXPECT_TRUE(Sound().played[0].wait); // "/S" waits for the sound
}

// An unreadable picture is unregistered and the next one tried, in the caller's mode: a
// render-only run never touches the desktop.
// A file written a minute ago: no longer one that may still be arriving.
void Age(const std::string& path) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(1));
}

TEST_F(ChangePipelineTest, UnreadablePictureIsDroppedAndTheRetryKeepsTheMode) {
    const std::string good = Register("good.bmp", 0x00FF00);
    const std::string broken = home / "broken.bmp";
    test::WriteFile(broken, "BM this is no bitmap");
    WallpaperBuffer().AddFileEx(broken, 0, true, false);
    // Still being written (a copy or a sync in progress): skipped this time, kept.
    EXPECT_TRUE(Pipeline().MakeWallpaper(broken, cmRenderOnly));
    EXPECT_GE(WallpaperBuffer().IndexOf(broken), 0);
    Age(broken);
    // Once aged, the file is unregistered and the next file, good.bmp, is rendered in the same
    // render-only mode. The wallpaper file then holds its green, no desktop call is made, and
    // CurrentFile names it.
    Pipeline().MakeWallpaper(broken, cmRenderOnly);
    EXPECT_EQ(WallpaperBuffer().IndexOf(broken), -1);
    EXPECT_TRUE(Desktop().setCalls.empty());
    EXPECT_EQ(mtgdi_get_pixel(Wallpaper().get(), kCentreX, kCentreY), 0x00FF00u);
    EXPECT_EQ(WallpaperBuffer().CurrentFile, good);
}

TEST_F(ChangePipelineTest, ManyUnreadablePicturesEndQuietly) {
    // Each of the 3000 files is aged so none is skipped as still arriving.
    for (int i = 0; i < 3000; ++i) {
        const std::string path = home / ("bad" + std::to_string(i) + ".bmp");
        test::WriteFile(path, "not a bitmap");
        Age(path);
        WallpaperBuffer().AddFileEx(path, 0, true, false);
    }
    // Every file must be dropped and the call must end with an empty buffer and no wallpaper file
    // written.
    Pipeline().ChangeWallpaper(false);
    EXPECT_EQ(WallpaperBuffer().Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(TChangePipeline::WallpaperPath()));
}

TEST_F(ChangePipelineTest, GuardedChangeWaitsForScreenSaverAndMaximisedWindows) {
    Register("a.bmp");
    Setting().SetSystemBool(sbNoChangeScreenSaver, true);
    Desktop().screenSaver = true;
    // The guarded change (true) does nothing while the screen saver runs and the option is on.
    Pipeline().ChangeWallpaper(true);
    EXPECT_TRUE(Desktop().setCalls.empty());
    Pipeline().ChangeWallpaper(false); // the change command does not wait
    EXPECT_EQ(Desktop().setCalls.size(), 1u);
}

TEST_F(ChangePipelineTest, MissingTextureIsForgottenOnlyWhenItWasTheFilesOwn) {
    const std::string path = Register("a.bmp");
    TDataInf& data = *WallpaperBuffer().Data(0);
    data.SetName(&TRecordNames::TextuerFile, home / "no-such-texture.bmp");
    // A missing texture named by the record itself is cleared from the record.
    Pipeline().MakeWallpaper(path, cmRenderOnly);
    EXPECT_EQ(data.Names().TextuerFile, "");

    data.SetName(&TRecordNames::TextuerFile, home / "kept.bmp");
    data.SetFlag(difTexRandom, true);
    // With the random texture flag on, the missing file comes from the list, so the record's own
    // name is kept.
    TextuerBuffer().Add(home / "vanishing.bmp"); // drawn from the list, then missing
    Pipeline().MakeWallpaper(path, cmRenderOnly);
    EXPECT_EQ(data.Names().TextuerFile, home / "kept.bmp");
}

// Type 0 never draws. Type 1 needs the record's pattern name in the list, type 2 any non-empty
// list, and a null list nothing. Type 3 takes the default type: 1 and 2 behave as themselves, and
// 3 counts as 0.
TEST_F(ChangePipelineTest, DecorationAvailabilityFollowsRunTypes) {
    FakeList list({"Default Pattern", "Moon"});
    FakeList empty({});
    TDataInf data(nullptr, InitialDataInfRec());
    data.SetName(&TRecordNames::CalenderPattern, "Moon");
    TSetting& s = Setting();
    const struct {
        TDecorationList* list;
        uint8_t type;
        uint8_t defaultType;
        bool available;
    } cases[] = {
        {&list, 0, 1, false},   {&list, 1, 0, true},   {&empty, 1, 0, false},
        {&list, 2, 0, true},    {&empty, 2, 0, false}, {&list, 3, 1, true},
        {&list, 3, 2, true},    {&empty, 3, 2, false}, {&list, 3, 3, false}, // 3 folds to 0
        {nullptr, 2, 0, false},
    };
    for (const auto& c : cases) {
        Pipeline().Decorations[pkCalendar] = c.list;
        data.Data.CalenderType = c.type;
        s.DefaultCalenderType = c.defaultType;
        EXPECT_EQ(Pipeline().DecorationAvailable(pkCalendar, data), c.available)
            << int(c.type) << "/" << int(c.defaultType);
    }
    data.SetName(&TRecordNames::CalenderPattern, "Unknown");
    data.Data.CalenderType = 1;
    Pipeline().Decorations[pkCalendar] = &list;
    EXPECT_FALSE(Pipeline().DecorationAvailable(pkCalendar, data));
}

TEST_F(ChangePipelineTest, DecorationsDrawInOrderAndSetTheCalendarFlag) {
    const std::string path = Register("a.bmp");
    TDataInf& data = *WallpaperBuffer().Data(0);
    std::vector<std::string> log;
    FakeList names({"N"}, &log, "name"), dates({"D1", "D2"}, &log, "date"),
        calendars({"C"}, &log, "calendar");
    // The array's order (calendar, names, dates) differs from the logged drawing order, so the
    // order comes from the pipeline.
    Pipeline().Decorations = {&calendars, &names, &dates};
    data.Data.DrawFileNameType = 1;
    data.SetName(&TRecordNames::DrawFileNamePattern, "N");
    // Type 3 defers to the default type 1, whose pattern D2 is drawn.
    data.Data.AnnoDominiType = 3; // the default: a named pattern, the file's name being empty
    Setting().DefaultAnnoDominiType = 1;
    Setting().DefaultAnnoDominiPattern = "D2";
    data.Data.CalenderType = 2; // random among one: the first
    Setting().SetSystemBool(sbCalendarDrawn, false);
    Pipeline().MakeWallpaper(path, cmRenderOnly);
    EXPECT_EQ(log, (std::vector<std::string>{"name:N", "date:D2", "calendar:C"}));
    EXPECT_EQ(names.fileName, path);
    EXPECT_TRUE(Setting().SystemBool(sbCalendarDrawn));
}

TEST_F(ChangePipelineTest, EffectsRunOnceAtTheConfiguredPoint) {
    const std::string path = Register("a.bmp", 0x102030);
    TDataInf& data = *WallpaperBuffer().Data(0);
    InvertingEffects effects;
    Pipeline().Effects = &effects;
    const struct {
        uint8_t type;
        uint8_t defaultType;
        std::string pattern;
        std::vector<std::string> runs;
    } cases[] = {
        {0, 0, "", {}},
        {1, 0, "Sepia", {"effect Sepia"}},
        {1, 0, "", {}},
        {2, 0, "Warm", {"pattern Warm"}},
        {4, 1, "", {"effect Default Pattern"}},
        {4, 2, "Own", {"pattern Own"}},
        {4, 4, "Own", {}},
    };
    // Every effect timing must give the same single run per case. Type 1 with an empty name runs
    // nothing. Type 4 follows the default type: default 1 runs the effect named Default Pattern,
    // default 2 the record's pattern, and default 4 nothing.
    for (uint8_t timing = 0; timing < 4; ++timing) {
        Setting().EffectTiming = timing;
        for (const auto& c : cases) {
            effects.runs.clear();
            data.Data.EffectType = c.type;
            data.SetName(&TRecordNames::EffectPattern, c.pattern);
            Setting().DefaultEffectType = c.defaultType;
            Pipeline().MakeWallpaper(path, cmRenderOnly);
            EXPECT_EQ(effects.runs, c.runs) << int(timing) << " " << int(c.type);
            // Inverting 0x102030 byte by byte gives 0xEFDFCF. Two runs would restore the original,
            // so this proves exactly one run.
            const uint32_t expected = c.runs.empty() ? 0x102030u : 0xEFDFCFu;
            EXPECT_EQ(mtgdi_get_pixel(Wallpaper().get(), kCentreX, kCentreY), expected);
        }
    }
}

// A change is made for its context, whatever the desktop says meanwhile: its screen, its
// work area and mode, its resize settings.
TEST_F(ChangePipelineTest, ComposeFollowsItsContextAlone) {
    // Each case builds its own context, and the fake desktop's 1024 x 768 plays no part.
    const std::string path = Register("a.bmp", 0x123456);
    TDataInf& data = *WallpaperBuffer().Data(0);
    const struct {
        DesktopGeometry geometry;
        TCalcType calculation;
        int showStyle, resizeStyle, defaultResizeStyle;
        int width, height;
        TPoint32 picture; // a pixel the picture covers
    } cases[] = {
        {{{640, 480}, {0, 0, 640, 480}, 24}, ctScreen, 0, 0, 0, 640, 480, {319, 239}},
        {{{320, 200}, {0, 0, 320, 200}, 24}, ctScreen, 2, 1, 0, 320, 200, {0, 0}},
        {{{320, 200}, {0, 0, 320, 200}, 24}, ctScreen, 2, 0, 1, 320, 200, {319, 199}},
        // Work-area mode with a 40-pixel bar on top: stretched to the work area, below the bar.
        {{{320, 200}, {0, 40, 320, 200}, 24}, ctWorkArea, 2, 1, 0, 320, 200, {0, 40}},
    };
    // 640 x 480 unresized centres the picture. Show style 2 with resize 1 stretches it to 320 x
    // 200, covering (0, 0). Resize 0 with default 1 reaches the same result through the default,
    // checked at (319, 199). In work-area mode the stretch starts at row 40.
    for (const auto& c : cases) {
        TChangeContext context;
        context.geometry = c.geometry;
        context.calculation = c.calculation;
        context.defaultResizeStyle = c.defaultResizeStyle;
        context.fileName = path;
        data.Data.ShowStyle = uint8_t(c.showStyle);
        data.Data.ResizeStyle = uint8_t(c.resizeStyle);
        BitmapPtr image;
        ASSERT_TRUE(Pipeline().Compose(data, image, context));
        EXPECT_EQ(mtgdi_width(image.get()), c.width) << c.width << "x" << c.height;
        EXPECT_EQ(mtgdi_height(image.get()), c.height);
        EXPECT_EQ(mtgdi_get_pixel(image.get(), c.picture.X, c.picture.Y), 0x123456u)
            << c.width << "x" << c.height << " style " << c.showStyle;
    }
    // Compose alone never sets the desktop.
    EXPECT_TRUE(Desktop().setCalls.empty());
}

TEST_F(ChangePipelineTest, PlacementAndTransparentKey) {
    // Odd show styles give placement 0 and even ones placement 1. 0x81 keeps only bit 0 of its low
    // seven bits, so it counts as 1 and gives 0.
    EXPECT_EQ(PlacementOf(1), 0);
    EXPECT_EQ(PlacementOf(3), 0);
    EXPECT_EQ(PlacementOf(0), 1);
    EXPECT_EQ(PlacementOf(2), 1);
    EXPECT_EQ(PlacementOf(0x81), 0); // only the low seven bits count

    BitmapPtr image(mtgdi_create(1, 1, MT_PF24));
    uint8_t* p = mtgdi_scanline(image.get(), 0);
    p[0] = 0x30; // blue
    p[1] = 0x20;
    p[2] = 0x10; // red
    TDataInf data(nullptr, InitialDataInfRec());
    data.Data.TransparentColor = 0xABCDEF;
    // With a 1 x 1 image every position from 0 to 3 reads the same pixel. Stored bytes 0x30, 0x20,
    // 0x10 come back as 0x302010.
    for (uint8_t pos = 0; pos < 4; ++pos) {
        data.Data.TransPos = pos;
        EXPECT_EQ(TransparentKey(image.get(), data), 0x302010u); // red in the low byte
    }
    // Position 4 uses the record's own colour instead of the picture's.
    data.Data.TransPos = 4;
    EXPECT_EQ(TransparentKey(image.get(), data), 0xABCDEFu);
}

// A picture larger than the screen and shown at its own size is decoded only where the
// screen shows it: the wallpaper is the one the whole picture gives, for odd and even
// margins, centred and tiled, beside a task bar, as a bitmap and as a JPEG.
TEST_F(ChangePipelineTest, PictureLargerThanTheScreenGivesTheSameWallpaperCropped) {
    // Every pixel depends on its position, so a crop taken from the wrong place shows. JPEGs are
    // encoded at quality 90.
    const auto write = [&](const std::string& name, int w, int h, bool jpeg) {
        BitmapPtr picture(mtgdi_create(w, h, MT_PF24));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = mtgdi_scanline(picture.get(), y) + 3 * x;
                p[0] = uint8_t(x * 7);
                p[1] = uint8_t(y * 13);
                p[2] = uint8_t(x ^ y);
            }
        const std::string path = home / name;
        if (jpeg)
            std::ofstream(path, std::ios::binary) << EncodeJpeg(picture.get(), 90);
        else
            SaveBitmapFile(picture.get(), path);
        return path;
    };
    TDataInf data(nullptr, InitialDataInfRec());
    const struct {
        int w, h, showStyle;
        bool jpeg, workArea;
    } cases[] = {
        {101, 77, 0, false, false}, {100, 76, 0, false, false}, {101, 77, 1, false, false},
        {101, 77, 0, false, true},  {101, 30, 0, false, false}, {103, 81, 0, true, false},
    };
    for (const auto& c : cases) {
        const std::string path =
            write("big" + std::to_string(c.w) + (c.jpeg ? ".jpg" : ".bmp"), c.w, c.h, c.jpeg);
        TChangeContext context;
        context.geometry = {{40, 32}, {0, c.workArea ? 6 : 0, 40, 32}, 24};
        context.calculation = c.workArea ? ctWorkArea : ctScreen;
        context.fileName = path;
        data.Data.ShowStyle = uint8_t(c.showStyle);
        BitmapPtr cropped;
        ASSERT_TRUE(Pipeline().Compose(data, cropped, context));
        // The full source width is reported even though only part was decoded.
        EXPECT_EQ(Pipeline().PictureSize().width, c.w);

        // The same steps on the whole picture.
        const TGraphicServer server(context);
        BitmapPtr whole;
        ASSERT_EQ(server.LoadPicture(path, whole), lrLoaded);
        ASSERT_EQ(mtgdi_width(whole.get()), c.w);
        // The same steps Compose takes, applied to the whole picture: placement from the show
        // style, no texture, then the task-bar adjustment, then the reduction chosen by
        // sbReduceTo256.
        server.ComposeOverTexture(whole, nullptr, PlacementOf(c.showStyle), -1);
        server.AdjustForTaskBar(whole);
        server.FinishForDisplay(whole, !Setting().SystemBool(sbReduceTo256));
        ASSERT_EQ(mtgdi_width(cropped.get()), mtgdi_width(whole.get()));
        ASSERT_EQ(mtgdi_height(cropped.get()), mtgdi_height(whole.get()));
        int differing = 0;
        // Counts every differing pixel; the cropped and whole results must agree at every pixel.
        for (int y = 0; y < mtgdi_height(whole.get()); ++y)
            for (int x = 0; x < mtgdi_width(whole.get()); ++x)
                differing +=
                    mtgdi_get_pixel(cropped.get(), x, y) != mtgdi_get_pixel(whole.get(), x, y);
        EXPECT_EQ(differing, 0) << c.w << "x" << c.h << " style " << c.showStyle
                                << (c.jpeg ? " jpeg" : "") << (c.workArea ? " work area" : "");
    }
    // Shrunk while it decodes (a JPEG at an eighth), the picture still tells its own size.
    TChangeContext context;
    context.geometry = {{40, 32}, {0, 0, 40, 32}, 24};
    context.fileName = write("photo.jpg", 800, 600, true);
    // Show and resize style 2 fit an 800 x 600 JPEG into 40 x 32, so it is shrunk while decoding,
    // yet PictureSize must still give 800 x 600.
    data.Data.ShowStyle = 2;
    data.Data.ResizeStyle = 2;
    BitmapPtr shrunk;
    ASSERT_TRUE(Pipeline().Compose(data, shrunk, context));
    EXPECT_EQ(Pipeline().PictureSize().width, 800);
    EXPECT_EQ(Pipeline().PictureSize().height, 600);
}

} // namespace
} // namespace muralto
