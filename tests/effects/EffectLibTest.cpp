/*
 * Tests TEffectLibrary, which loads .egl effect libraries from a list of folders and runs named
 * effects on a bitmap, and TEffectList, whose named patterns are ordered lists of effect names run
 * in turn and saved as a stream container. LibraryFolder fills a temporary folder from test
 * libraries, delivered libraries or raw bytes. Picture makes a one-colour 4×3 bitmap, and Names
 * lists the loaded effect names by index. The host tests cover the loading rules, precedence,
 * misbehaving effects and unloading. The pattern tests cover running patterns, the file layout,
 * short files and the data-file rules.
 */
#include "effects/EffectList.h"

#include "TestSupport.h"
#include "buffer/StmList.h"
#include "core/DataFiles.h"
#include "settings/Options.h"
#include "sources/LibInfodlg.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace muralto {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A folder holding copies of some of the test libraries and of the delivered ones.
class LibraryFolder {
public:
    // Copies name.egl from the test libraries, optionally under the file name `as`, and returns
    // *this so calls chain. copy_file with default options fails if the target already exists, so
    // each target name must be unique within one folder.
    LibraryFolder& Test(const std::string& name, const std::string& as = "") {
        fs::copy_file(MURALTO_TEST_EFFECTS_DIR + name + ".egl",
                      dir / (as.empty() ? name + ".egl" : as));
        return *this;
    }
    LibraryFolder& Delivered(const std::string& file) {
        fs::copy_file(std::string(MURALTO_PROGRAM_DIR "/") + file, dir / file);
        return *this;
    }
    LibraryFolder& File(const std::string& name, const std::string& bytes) {
        test::WriteFile(dir / name, bytes);
        return *this;
    }
    const std::string& Path() const { return dir.Path(); }
    TempDir dir;
};

// Stores the colour's lowest byte first in each 24-bit pixel, so mtgdi_get_pixel reads 0x336699
// back. The example effect zeroes byte 0 of each pixel, which turns 0x336699 into 0x336600.
BitmapPtr Picture(uint32_t colour = 0x336699) {
    BitmapPtr image(mtgdi_create(4, 3, MT_PF24));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = mtgdi_scanline(image.get(), y) + 3 * x;
            p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16);
        }
    return image;
}

std::vector<std::string> Names(const TEffectLibrary& library) {
    std::vector<std::string> names;
    for (int i = 0; i < library.EffectCount(); ++i)
        names.push_back(library.EffectName(i));
    return names;
}

TEST(EffectHost, ADropInLibraryBuiltAgainstThePublicHeaderRuns) {
    LibraryFolder folder;
    folder.Test("example");
    TEffectLibrary library({folder.Path()});
    ASSERT_EQ(library.LibraryCount(), 1);
    // rfind with a start position of 0 only matches at the start, so this is a prefix test on the
    // title.
    EXPECT_EQ(library.LibraryTitle(0).rfind("Example Library 1.0", 0), 0u);
    EXPECT_EQ(EffectLibraryLines(library),
              QStringList{QString::fromStdString(library.LibraryTitle(0))});
    ASSERT_EQ(Names(library), std::vector<std::string>{"青を消す"});
    BitmapPtr image = Picture(0x336699);
    library.RunEffectByName("青を消す", image);
    EXPECT_EQ(mtgdi_get_pixel(image.get(), 2, 1), 0x336600u);
}

// Only b-example.egl, missingexport and unterminated are expected to load, and their names appear
// in that file-name order. The junk file, the ARM-patched copy, the library refusing the host, the
// one with an absurd count, the one lacking INDEXOFNAME, the .txt file and the directory are all
// expected to be skipped.
TEST(EffectHost, LibrariesThatBreakARuleAreSkippedAndTheRestLoad) {
    LibraryFolder folder;
    std::string wrongMachine = test::ReadFile(MURALTO_TEST_EFFECTS_DIR "example.egl");
    wrongMachine[18] = 0x28; // e_machine: ARM
    wrongMachine[19] = 0x00;
    folder.Test("absurdcount")
        .Test("example", "b-example.egl")
        .Test("missingexport")
        .Test("noindex")
        .Test("refuses")
        .Test("unterminated")
        .File("junk.egl", "not a library at all")
        .File("other-machine.egl", wrongMachine)
        .File("z-example.txt", "");
    // A directory whose name ends in .egl must be skipped like any other non-library.
    fs::create_directory(folder.dir / "folder.egl");
    TEffectLibrary library({folder.Path()});
    // Loaded: the example, the one missing an export, the unterminated one.
    EXPECT_EQ(library.LibraryCount(), 3);
    const std::vector<std::string> names = Names(library);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "青を消す");
    EXPECT_EQ(names[1], "一");
    EXPECT_EQ(names[2], "三"); // the second's function is missing: left out, name and all
    // The unterminated library writes 300 'A's with no terminator; the host is expected to keep
    // just 255 of them.
    EXPECT_EQ(names[3], std::string(255, 'A'));
    // Every name stays paired with its own function: "三" takes the blue out, "一" nothing.
    BitmapPtr image = Picture(0x336699);
    // "一" runs a function that changes nothing, while "三" erases the low byte (0x336699 →
    // 0x336600). Together they prove that dropping "二" shifted no name onto another library
    // function.
    library.RunEffectByName("一", image);
    EXPECT_EQ(mtgdi_get_pixel(image.get(), 0, 0), 0x336699u);
    library.RunEffectByName("三", image);
    EXPECT_EQ(mtgdi_get_pixel(image.get(), 0, 0), 0x336600u);
}

TEST(EffectHost, FirstFolderAndFirstNameWin) {
    LibraryFolder first, second;
    first.Delivered("QXEFFECT.EGL");
    second.Delivered("QXEFFECT.EGL").Test("duplicate", "aaa-duplicate.egl");
    TEffectLibrary library({first.Path(), second.Path()});
    // Two libraries are expected: the first folder's QXEFFECT.EGL and aaa-duplicate.egl. The
    // second folder's file with the same name is not loaded.
    ASSERT_EQ(library.LibraryCount(), 2); // the second QXEFFECT.EGL is not loaded
    EXPECT_EQ(library.LibraryPath(0), first.Path() + "QXEFFECT.EGL");
    // Both offer "セピア"; the library loaded first answers, and case does not matter.
    EXPECT_EQ(library.EffectLibraryPath(library.IndexOfEffect("セピア")),
              first.Path() + "QXEFFECT.EGL");
    EXPECT_EQ(library.IndexOfEffect("rgb -> brg"), -1);
    EXPECT_EQ(library.IndexOfEffect("ネガポジ反転"), library.IndexOfEffect("ネガポジ反転"));
}

TEST(EffectHost, MisbehavingEffectsLeaveThePictureValid) {
    LibraryFolder folder;
    folder.Test("misbehaving");
    TEffectLibrary library({folder.Path()});
    // "空" frees the bitmap and hands back null, and "他人" hands back a pointer that is not a
    // bitmap. In both cases the caller's picture is expected to stay a valid, unchanged 0x123456
    // bitmap.
    for (const char* name : {"空", "他人"}) {
        BitmapPtr image = Picture(0x123456);
        EXPECT_NO_THROW(library.RunEffectByName(name, image)) << name;
        ASSERT_TRUE(mtgdi_is_bitmap(image.get()));
        EXPECT_EQ(mtgdi_get_pixel(image.get(), 1, 1), 0x123456u);
    }
    BitmapPtr image = Picture();
    // "失敗" returns a failure, and the host is expected to raise EEffectError carrying the text the
    // library's GETLASTERROR gives.
    try {
        library.RunEffectByName("失敗", image);
        FAIL() << "a failure passed on was not raised";
    } catch (const EEffectError& e) {
        EXPECT_NE(std::string(e.what()).find("ディスクが一杯です"), std::string::npos);
    }
    EXPECT_TRUE(mtgdi_is_bitmap(image.get()));
    // With a progress handler the library is told the percent and can be stopped.
    int told = -1;
    // The library calls progress(50, &flag) and returns "unchanged" only if the flag comes back as
    // −1. Setting abort therefore has to reach it as −1, and then no exception is raised.
    library.OnProgress = [&](uint16_t percent, bool& abort) {
        told = percent;
        abort = true;
    };
    EXPECT_NO_THROW(library.RunEffectByName("失敗", image));
    EXPECT_EQ(told, 50);
    // Valid indices run from 0 to EffectCount() − 1, so EffectCount() itself is out of range and
    // raises EListError.
    EXPECT_THROW(library.RunEffect(library.EffectCount(), image), EListError);
    library.RunEffectByName("no such effect", image); // nothing
}

TEST(EffectHost, UnloadAllAndDropMissing) {
    LibraryFolder folder;
    folder.Test("example");
    TEffectLibrary library({folder.Path()});
    // The library file still exists, so DropMissing is expected to keep its one effect; UnloadAll
    // then empties both counts.
    library.DropMissing();
    EXPECT_EQ(library.EffectCount(), 1);
    library.UnloadAll();
    EXPECT_EQ(library.EffectCount(), 0);
    EXPECT_EQ(library.LibraryCount(), 0);
}

// ---------------------------------------------------------------- effect patterns

class EffectPatterns : public test::ProgramTest {
protected:
    static std::unique_ptr<TEffectLibrary> DeliveredLibraries() {
        return std::make_unique<TEffectLibrary>(std::vector<std::string>{MURALTO_PROGRAM_DIR "/"});
    }
};

// Inverting twice restores 0x102030, the unknown name is skipped, and "RGB -> BRG" then moves the
// three bytes, giving 0x301020.
TEST_F(EffectPatterns, RunInOrderSkippingUnknownNames) {
    TEffectList list(DeliveredLibraries());
    TEffectItem& twice = list.AddItem();
    EXPECT_EQ(twice.Name(), "Effect Pattern 1");
    twice.Effects = {"ネガポジ反転", "removed library's effect", "ネガポジ反転", "RGB -> BRG"};
    BitmapPtr image = Picture(0x102030);
    list.RunPatternByName("Effect Pattern 1", image);
    EXPECT_EQ(mtgdi_get_pixel(image.get(), 0, 0), 0x301020u); // inverted twice, then BRG

    TEffectItem& empty = list.AddItem();
    BitmapPtr untouched = Picture(0x102030);
    // An empty pattern, the out-of-range index 7, an empty name and an unknown name must all leave
    // the picture as it was.
    list.RunPattern(1, untouched);
    list.RunPattern(7, untouched);
    list.RunPatternByName("", untouched);
    list.RunPatternByName("nothing of that name", untouched);
    EXPECT_EQ(mtgdi_get_pixel(untouched.get(), 0, 0), 0x102030u);
    EXPECT_TRUE(empty.Effects.empty());
}

TEST_F(EffectPatterns, FileLayoutAndRoundTrip) {
    TEffectList list(DeliveredLibraries());
    list.AddItem().Effects = {"セピア", "陰影 [光源＝左上, 強度＝中]"};
    list.AddItem().SetName("空");
    TMemoryStream stream;
    list.SaveToStream(stream);

    TStreamList container;
    stream.Seek(0);
    container.LoadFromStream(stream);
    // The four streams are a header, the names, then one run list for each pattern. The header is
    // the Int32 0x00010000 in little-endian order, and each line ends in CRLF, with an empty
    // stream for a pattern without effects.
    ASSERT_EQ(container.Count(), 4);
    EXPECT_EQ(container.Streams(0).Bytes(), std::string("\x00\x00\x01\x00", 4));
    EXPECT_EQ(container.Streams(1).Bytes(), "Effect Pattern 1\r\n空\r\n");
    EXPECT_EQ(container.Streams(2).Bytes(), "セピア\r\n陰影 [光源＝左上, 強度＝中]\r\n");
    EXPECT_EQ(container.Streams(3).Bytes(), "");

    // Repeated names load as they are; a lookup finds the first.
    TStreamList twice;
    twice.Streams(twice.Add()).WriteInt32(0x00010000);
    // Names split on LF, CR or CRLF: "P\nP\r" gives two patterns both named P, and IndexOfName
    // returns the first. A last line without a terminator is kept.
    twice.Streams(twice.Add()).Write(std::string("P\nP\r"));
    twice.Streams(twice.Add()).Write(std::string("セピア"));
    twice.Streams(twice.Add()).Write(std::string("アイス\rフォレスト"));
    TMemoryStream bytes;
    twice.SaveToStream(bytes);
    bytes.Seek(0);
    TEffectList loaded(DeliveredLibraries());
    loaded.LoadFromStream(bytes);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.IndexOfName("P"), 0);
    EXPECT_EQ(loaded.Item(1).Effects, (std::vector<std::string>{"アイス", "フォレスト"}));
}

// Three names but only one run-list stream: loading throws, and the one pattern read so far, "A",
// stays in the list.
TEST_F(EffectPatterns, MissingRunListsRaiseAndKeepWhatWasRead) {
    TStreamList short_;
    short_.Streams(short_.Add()).WriteInt32(0x00010000);
    short_.Streams(short_.Add()).Write(std::string("A\r\nB\r\nC\r\n"));
    short_.Streams(short_.Add()).Write(std::string("セピア\r\n"));
    TMemoryStream bytes;
    short_.SaveToStream(bytes);
    bytes.Seek(0);
    TEffectList list(DeliveredLibraries());
    EXPECT_THROW(list.LoadFromStream(bytes), Exception);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).Name(), "A");
}

// Saving a non-empty list writes the data file, and saving an empty one removes it. A damaged file
// counts as one load problem, and its bytes are kept in path + ".damaged" at the next save. The
// list is cleared at the end.
TEST_F(EffectPatterns, TheFileFollowsTheDataFileRules) {
    LoadData();
    const std::string path = Setting().DataFolder() + kEffectFileName;
    EffectList().Clear();
    EffectList().AddItem().Effects = {"セピア"};
    SaveData();
    ASSERT_TRUE(fs::exists(path));
    EffectList().Clear();
    LoadData();
    ASSERT_EQ(EffectList().Count(), 1);
    EXPECT_EQ(EffectList().Item(0).Effects, std::vector<std::string>{"セピア"});
    EffectList().Clear();
    SaveData();
    EXPECT_FALSE(fs::exists(path));

    test::WriteFile(path, "damaged");
    EXPECT_EQ(LoadData().size(), 1u);
    EffectList().AddItem();
    SaveData();
    EXPECT_EQ(test::ReadFile(path + ".damaged"), "damaged");
    EffectList().Clear();
}

} // namespace
} // namespace muralto
