/*
 * Drives the muraltoctl command-line tool as a separate process against a temporary home and
 * checks its exit status, its standard output and error, and the files it writes. Each call is a
 * fresh process, so a test builds its state step by step through Ctl calls, and each later call
 * sees only what earlier calls stored. The Picture helper writes small one-colour bitmaps into the
 * same home. The tests cover the picture list, settings, groups, registry backup, loading,
 * reducing and rendering pictures, thumbnails and plug-ins. The derived MuraltoctlPatterns fixture
 * covers drawing patterns, date formatting, holidays and effects. Several tests call external
 * tools such as ImageMagick's convert, cjxl and Xvfb.
 */
#include "TestSupport.h"

#include "platform/mtgdi/Bitmap.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include <filesystem>
#include <set>

namespace muralto {
namespace {

using test::RunProgram;

class MuraltoctlTest : public ::testing::Test {
protected:
    // MURALTO_HOME, the registry database and XDG_DATA_HOME all point into the test's temporary
    // home, so every test starts from empty data and settings.
    test::ProcessResult Ctl(const std::vector<std::string>& args) {
        return RunProgram("muraltoctl", args,
                          {"MURALTO_HOME=" + home.Path(),
                           "MURALTO_REGISTRY=" + home / "registry.db",
                           "XDG_DATA_HOME=" + home / "xdg-data"});
    }
    // Creates the parent folders first, so nested names such as "pics/sub/b.bmp" work. The picture
    // is 8 x 6 pixels of one colour, grey by default, and the full path comes back.
    std::string Picture(const std::string& name, uint32_t rgb = 0x808080) {
        std::filesystem::create_directories(std::filesystem::path(home / name).parent_path());
        test::WriteBitmap(home / name, 8, 6, rgb);
        return home / name;
    }
    test::TempDir home;
};

TEST_F(MuraltoctlTest, HelpNamesEveryCommand) {
    const auto help = Ctl({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"--version", "buffer list", "buffer add", "buffer remove",
                                "buffer next", "buffer export", "buffer import", "render"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    const auto version = Ctl({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can only match at the start, so comparing it with 0 checks that the
    // output begins with "muraltoctl ".
    EXPECT_EQ(version.out.rfind("muraltoctl ", 0), 0u);
}

// "--help" after a command prints its usage and does nothing else: it is never a path.
TEST_F(MuraltoctlTest, HelpAfterACommandPrintsItsUsageAlone) {
    const std::string picture = Picture("a.bmp");
    // The same picture path appears before "--help" in two cases. It must be neither rendered nor
    // registered.
    for (const auto& [args, usage] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"buffer", "add", "--help"}, "usage: muraltoctl buffer add PATH..."},
             {{"buffer", "add", picture, "--help"}, "usage: muraltoctl buffer add PATH..."},
             {{"render", picture, "--help"}, "usage: muraltoctl render PICTURE"},
             {{"settings", "list", "--help"}, "usage: muraltoctl settings list"}}) {
        const auto r = Ctl(args);
        EXPECT_EQ(r.status, 0) << usage;
        EXPECT_EQ(r.err, "") << usage;
        // Only the start of the output is checked, so a usage line may carry more text after it.
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
    }
    // The list stays empty, proving that "buffer add" with "--help" registered nothing, not even
    // the picture named before it.
    EXPECT_EQ(Ctl({"buffer", "list"}).out, "");
}

// The data commands run in muraltoctl itself; a picture command without the module beside
// it says so in one line instead of failing somewhere inside.
TEST_F(MuraltoctlTest, DataCommandsNeedNoPictureModule) {
    const std::string folder = home / "tool";
    std::filesystem::create_directories(folder);
    // Only the tool and libmtgdi.so are copied, so the picture module that sits beside muraltoctl
    // in the program folder is missing from this folder.
    for (const char* file : {"muraltoctl", "libmtgdi.so"})
        std::filesystem::copy_file(std::string(MURALTO_PROGRAM_DIR) + "/" + file,
                                   folder + "/" + file);
    const std::string picture = Picture("a.bmp");
    // Without XDG_DATA_HOME the data goes under home/data. The registry stays in the temporary
    // home too.
    const std::vector<std::string> environment = {"MURALTO_HOME=" + home / "data",
                                                  "MURALTO_REGISTRY=" + home / "registry.db"};
    const auto added = RunProgram(folder + "/muraltoctl", {"buffer", "add", picture}, environment);
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "1 added\n");
    // A list line starts with the picture's path followed by a tab.
    EXPECT_EQ(RunProgram(folder + "/muraltoctl", {"buffer", "list"}, environment)
                  .out.rfind(picture + "\t", 0),
              0u);
    const auto render = RunProgram(folder + "/muraltoctl",
                                   {"render", picture, "-o", home / "out.bmp"}, environment);
    EXPECT_EQ(render.status, 1);
    EXPECT_NE(render.err.find("the picture commands cannot be loaded"), std::string::npos)
        << render.err;
    // Exactly one newline: a single message, and no output from the failed module load.
    EXPECT_EQ(std::count(render.err.begin(), render.err.end(), '\n'), 1) << render.err;
    EXPECT_FALSE(std::filesystem::exists(home / "out.bmp"));
}

TEST_F(MuraltoctlTest, UserErrorsAreOneLineAndStatusOne) {
    // Each entry is a user error: no command, an unknown command, a missing argument or option
    // value, an unknown option, a missing file, or an option where it is not accepted.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"frobnicate"},
                                               {"buffer", "add"},
                                               {"render", "x.bmp"},
                                               {"buffer", "list", "--bad"},
                                               {"render", "missing.bmp", "-o"},
                                               {"buffer", "import", "/nonexistent.mbf"},
                                               {"desktop", "--group", "Default"},
                                               {"load", "a.bmp", "--group", "Default"}}) {
        const auto r = Ctl(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Every such error is one line starting with "muraltoctl: ", nothing goes to standard
        // output, and the status is 1.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("muraltoctl: ", 0), 0u) << r.err;
    }
}

// Damaged pictures give one line of ours on standard error, saying "damaged": no line of
// the decoder libraries, no path said twice.
TEST_F(MuraltoctlTest, DamagedPicturesGiveOneLine) {
    const std::string corpus = test::Fixture("../../fuzz/corpus/");
    // Both are cut-off files from the fuzz corpus, one for each decoder library.
    for (const char* file : {"ifjxl/0-cut-469.jxl", "ifpng/0-cut-606.png"}) {
        const auto r = Ctl({"load", corpus + file, "-o", home / "out.png"});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    }
    // A "BM" signature followed by 60 bytes of 0x01 gives a header with nonsense fields.
    test::WriteFile(home / "cut.bmp", "BM" + std::string(60, '\x01'));
    const auto bmp = Ctl({"load", home / "cut.bmp", "-o", home / "out.png"});
    // The first and last positions of the path are equal when it appears at most once. The check
    // also passes if the path does not appear at all, since both are then npos.
    EXPECT_EQ(bmp.err.find(home / "cut.bmp"), bmp.err.rfind(home / "cut.bmp")) << bmp.err;
}

TEST_F(MuraltoctlTest, NamesWithLineBreaksAreSkippedWithTheReason) {
    // The line break is part of the file name itself, which a line-based list cannot hold.
    Picture("pics/a\nb.bmp");
    const std::string ok = Picture("pics/ok.bmp");
    const auto added = Ctl({"buffer", "add", home / "pics"});
    // Status 1 even though one file was added: a skip counts as a failure, while the good picture
    // is still registered.
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.out, "1 added\n");
    EXPECT_EQ(added.err, "muraltoctl: 1 file(s) skipped: a line break in the name, which the "
                         "list cannot hold\n");
    EXPECT_EQ(Ctl({"buffer", "list"}).out.rfind(ok + "\t", 0), 0u);
}

TEST_F(MuraltoctlTest, AddListNextRemove) {
    const std::string a = Picture("pics/a.bmp"), b = Picture("pics/sub/b.bmp");
    test::WriteFile(home / "pics/notes.txt", "not a picture");
    // Without --recursive only a.bmp is found. notes.txt is not a picture and is not counted.
    EXPECT_EQ(Ctl({"buffer", "add", home / "pics"}).out, "1 added\n"); // the folder alone
    auto added = Ctl({"buffer", "add", home / "pics", "--recursive"});
    EXPECT_EQ(added.status, 0) << added.err;
    // a.bmp is already in the list and is not counted again, so only b.bmp from the sub-folder is
    // new.
    EXPECT_EQ(added.out, "1 added\n"); // the sub-folder's

    const auto list = Ctl({"buffer", "list"});
    // A new entry lists the default value of each field after its path and a tab. The entries
    // appear in the order they were added.
    EXPECT_EQ(list.out,
              a +
                  "\tshow=0 resize=0 date=3 calendar=3 filename=3 effect=4 brightness=0 "
                  "contrast=0 sound=0 flags=0x00 transpos=0 transparent=0x000000 back=0x000000 "
                  "reserved=1\n" +
                  b +
                  "\tshow=0 resize=0 date=3 calendar=3 filename=3 effect=4 brightness=0 "
                  "contrast=0 sound=0 flags=0x00 transpos=0 transparent=0x000000 "
                  "back=0x000000 reserved=1\n");

    const auto first = Ctl({"buffer", "next"});
    const auto second = Ctl({"buffer", "next"});
    // The list holds two pictures, so two "next" calls from separate processes must give both,
    // which shows the cycle's state is stored between runs.
    EXPECT_NE(first.out, second.out); // no repeat within a cycle, across runs too
    // Both pictures have been shown, so none remains in this cycle.
    EXPECT_EQ(Ctl({"buffer", "list", "--remain"}).out, "");

    EXPECT_EQ(Ctl({"buffer", "remove", a}).status, 0);
    EXPECT_EQ(Ctl({"buffer", "list"}).out.find(a), std::string::npos);
    const auto again = Ctl({"buffer", "remove", a});
    // Removing a path that is no longer listed is an error.
    EXPECT_EQ(again.status, 1);
}

TEST_F(MuraltoctlTest, ExportImportAndRender) {
    const std::string a = Picture("a.bmp", 0xFF8000);
    ASSERT_EQ(Ctl({"buffer", "add", a}).status, 0);
    // Export, remove, then import: the picture must be back in the list, read from the exported
    // file alone.
    ASSERT_EQ(Ctl({"buffer", "export", home / "saved.mbf"}).status, 0);
    ASSERT_EQ(Ctl({"buffer", "remove", a}).status, 0);
    ASSERT_EQ(Ctl({"buffer", "import", home / "saved.mbf"}).status, 0);
    EXPECT_NE(Ctl({"buffer", "list"}).out.find(a), std::string::npos);

    const auto render = Ctl({"render", a, "-o", home / "out.bmp"});
    ASSERT_EQ(render.status, 0) << render.err;
    const std::string bytes = test::ReadFile(home / "out.bmp");
    MTBitmap* out = nullptr;
    // mtgdi_read_bmp parses the bytes into a new bitmap, which is freed with mtgdi_free below.
    ASSERT_EQ(mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out),
              MT_OK);
    EXPECT_EQ(mtgdi_format(out), MT_PF24);
    // Without --screen, the render of the 8 x 6 picture keeps its colour at an inner pixel and
    // comes out as 24 bits per pixel.
    EXPECT_EQ(mtgdi_get_pixel(out, 3, 3), 0xFF8000u);
    mtgdi_free(out);

    // Four bytes are too short for any bitmap header.
    test::WriteFile(home / "broken.bmp", "BMxx");
    EXPECT_EQ(Ctl({"render", home / "broken.bmp", "-o", home / "o2.bmp"}).status, 1);
}

TEST_F(MuraltoctlTest, DamagedBufferFileIsLeftAlone) {
    std::filesystem::create_directories(home / "Data/Default");
    std::filesystem::copy_file(test::Fixture("buffer/damaged-name-length.mwf"),
                               home / "Data/Default/BUFFERS.MWF");
    // The add must fail and leave the file byte for byte as it was: a damaged list is never
    // rewritten.
    const auto r = Ctl({"buffer", "add", Picture("a.bmp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(test::ReadFile(home / "Data/Default/BUFFERS.MWF"),
              test::ReadFile(test::Fixture("buffer/damaged-name-length.mwf")));
}

TEST_F(MuraltoctlTest, SettingsGetSetAndList) {
    // Fresh defaults: Minute is 15 and SystemBools is "01,04,00,00".
    EXPECT_EQ(Ctl({"settings", "get", "Minute"}).out, "15\n");
    // The name is given in lower case here and in mixed case below, and both find the same
    // setting.
    EXPECT_EQ(Ctl({"settings", "get", "systembools"}).out, "01,04,00,00\n");
    ASSERT_EQ(Ctl({"settings", "set", "Minute", "45"}).status, 0);
    ASSERT_EQ(Ctl({"settings", "set", "SystemBools", "05,04,00,00"}).status, 0);
    ASSERT_EQ(Ctl({"settings", "set", "DefaultEffectPattern", "セピア"}).status, 0);
    EXPECT_EQ(Ctl({"settings", "get", "Minute"}).out, "45\n");
    EXPECT_EQ(Ctl({"settings", "get", "SystemBools"}).out, "05,04,00,00\n");
    const auto list = Ctl({"settings", "list"});
    EXPECT_NE(list.out.find("DefaultEffectPattern\tセピア\n"), std::string::npos);
    EXPECT_NE(list.out.find("LongDateFormat\tyyyy'年'm'月'd'日'\n"), std::string::npos);
    // The bad inputs are an out-of-range value, too few fields and an unknown name. Each fails
    // with one line, and the check that follows shows the failed set left Minute at 45.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"settings", "set", "Minute", "300"},
                                               {"settings", "set", "SystemBools", "01"},
                                               {"settings", "get", "NoSuchSetting"}}) {
        const auto r = Ctl(bad);
        EXPECT_EQ(r.status, 1) << bad[2];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(Ctl({"settings", "get", "Minute"}).out, "45\n");
    // Each command closes the database, so its write-ahead log is folded back in and the
    // next start has none to read through.
    EXPECT_FALSE(std::filesystem::exists(home / "registry.db-wal"));
}

TEST_F(MuraltoctlTest, GroupsKeepTheirOwnSettingsAndData) {
    ASSERT_EQ(Ctl({"group", "add", "Work", "me", "office"}).status, 0);
    // Columns are name, user, a third field and a "*" that marks the current group. Default takes
    // the user from $USER (empty when unset) and is current; Work holds "me" and "office".
    EXPECT_EQ(Ctl({"group", "list"}).out, "Default\t" +
                                              std::string(getenv("USER") ? getenv("USER") : "") +
                                              "\t\t*\nWork\tme\toffice\t\n");
    ASSERT_EQ(Ctl({"settings", "set", "Hour", "3", "--group", "Work"}).status, 0);
    EXPECT_EQ(Ctl({"settings", "get", "Hour"}).out, "0\n");
    // "--group" is accepted both after the command and before it.
    EXPECT_EQ(Ctl({"--group", "Work", "settings", "get", "Hour"}).out, "3\n");
    const std::string a = Picture("a.bmp");
    ASSERT_EQ(Ctl({"buffer", "add", a, "--group", "Work"}).status, 0);
    // The picture went to Work only, so Default's list stays empty until Work becomes current.
    EXPECT_EQ(Ctl({"buffer", "list"}).out, "");
    ASSERT_EQ(Ctl({"group", "switch", "Work"}).status, 0);
    EXPECT_NE(Ctl({"buffer", "list"}).out.find(a), std::string::npos);
    // After the rename, the current group is still the renamed one, with its settings and its
    // list.
    ASSERT_EQ(Ctl({"group", "rename", "Work", "Job"}).status, 0);
    EXPECT_EQ(Ctl({"settings", "get", "Hour"}).out, "3\n");
    EXPECT_NE(Ctl({"buffer", "list"}).out.find(a), std::string::npos);

    // The bad inputs are names with path separators, a name already taken, and groups that do not
    // exist. Each must fail with one line.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"group", "add", "../x"},
                                               {"group", "add", "Job"},
                                               {"group", "switch", "Nobody"},
                                               {"group", "rename", "Job", "a/b"},
                                               {"settings", "list", "--group", "Nobody"}}) {
        const auto r = Ctl(bad);
        EXPECT_EQ(r.status, 1) << bad[2];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // "../x" must not have created a folder outside the data area.
    EXPECT_FALSE(std::filesystem::exists(home / "x"));
    ASSERT_EQ(Ctl({"group", "delete", "Job"}).status, 0);
    EXPECT_EQ(Ctl({"group", "list"}).out.find("Job"), std::string::npos);
    EXPECT_EQ(Ctl({"group", "delete", "Default"}).status, 1); // the last one stays
}

// A group named in another encoding (EUC-JP here, which is valid Shift-JIS too) is
// listed, switched to and deleted by the bytes it was typed with. Typed in a shell: the
// test's own arguments would pass through UTF-16 and lose them.
TEST_F(MuraltoctlTest, GroupNamesInAnotherEncodingWorkAsTyped) {
    // $0 is the muraltoctl path given after the script. Exit codes 10 to 13 tell which step
    // failed, and the printf escapes produce the raw bytes without passing through the test's own
    // strings.
    const auto r =
        RunProgram("/bin/sh",
                   {"-c",
                    "photo=$(printf '\\274\\314\\277\\277')\n"
                    "\"$0\" group add \"$photo\" || exit 10\n"
                    "\"$0\" group switch \"$photo\" || exit 11\n"
                    "\"$0\" group list\n"
                    "\"$0\" group switch Default || exit 12\n"
                    "\"$0\" group delete \"$photo\" || exit 13\n"
                    "\"$0\" group list\n",
                    std::string(MURALTO_PROGRAM_DIR) + "/muraltoctl"},
                   {"MURALTO_HOME=" + home.Path(), "MURALTO_REGISTRY=" + home / "registry.db",
                    "XDG_DATA_HOME=" + home / "xdg-data"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string user = getenv("USER") ? getenv("USER") : "";
    // The first list has Default not current and the new group current with empty user fields. The
    // second list, after the switch back and the delete, has Default alone and current.
    EXPECT_EQ(r.out,
              "Default\t" + user + "\t\t\n\xBC\xCC\xBF\xBF\t\t\t*\nDefault\t" + user + "\t\t*\n");
}

TEST_F(MuraltoctlTest, RegistryBackupAndRestore) {
    ASSERT_EQ(Ctl({"settings", "set", "Quality", "90"}).status, 0);
    ASSERT_EQ(Ctl({"registry", "export", home / "backup.reg"}).status, 0);
    const std::string backup = test::ReadFile(home / "backup.reg");
    // A backup starts with "REGEDIT4", a blank CRLF line and the program's key in brackets: the
    // Windows registry text format.
    EXPECT_EQ(backup.rfind("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Heliodor\\Muralto]", 0),
              0u);
    ASSERT_EQ(Ctl({"settings", "set", "Quality", "10"}).status, 0);
    ASSERT_EQ(Ctl({"registry", "import", home / "backup.reg"}).status, 0);
    EXPECT_EQ(Ctl({"settings", "get", "Quality"}).out, "90\n");
    test::WriteFile(home / "bad.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n\"a\"=dword:1\r\n");
    const auto bad = Ctl({"registry", "import", home / "bad.reg"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line 3"), std::string::npos);

    // A restore says what it changes; --dry-run changes nothing; a foreign file is refused.
    ASSERT_EQ(Ctl({"settings", "set", "Quality", "10"}).status, 0);
    const auto dry = Ctl({"registry", "restore", home / "backup.reg", "--dry-run"});
    // A dry run lists each value it would change, one per line, prefixed by "* ", and stores
    // nothing, so Quality stays at 10.
    EXPECT_NE(dry.out.find("* Software\\Heliodor\\Muralto\\Default\\Setting\\Quality\n"),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(Ctl({"settings", "get", "Quality"}).out, "10\n");
    EXPECT_EQ(Ctl({"registry", "restore", home / "bad.reg"}).status, 1);
    ASSERT_EQ(Ctl({"registry", "restore", home / "backup.reg"}).status, 0);
    EXPECT_EQ(Ctl({"settings", "get", "Quality"}).out, "90\n");
}

TEST_F(MuraltoctlTest, LoadReduceAndRenderForAVirtualDesktop) {
    const std::string photo = home / "photo.jpg";
    // A fixed seed keeps the 800 x 600 picture the same on every run.
    ASSERT_EQ(std::system(("convert -size 800x600 plasma:fractal -seed 5 -quality 90 '" + photo +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(Ctl({"load", photo, "-o", home / "loaded.png"}).status, 0);
    // A PNG file starts with byte 0x89 followed by "PNG", so bytes 1 to 3 identify the format.
    EXPECT_EQ(test::ReadFile(home / "loaded.png").substr(1, 3), "PNG");
    const auto missing = Ctl({"load", home / "nope.jpg", "-o", home / "x.bmp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing:"), std::string::npos);
    // The JPEG start marker followed by junk: the file is found but cannot be decoded, which is
    // reported as "unreadable:" rather than "missing:".
    test::WriteFile(home / "bad.jpg", "\xFF\xD8 not really");
    const auto bad = Ctl({"load", home / "bad.jpg", "-o", home / "x.bmp"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("unreadable:"), std::string::npos);

    ASSERT_EQ(Ctl({"reduce", photo, "-o", home / "reduced.bmp"}).status, 0);
    MTBitmap* reduced = nullptr;
    const std::string bytes = test::ReadFile(home / "reduced.bmp");
    ASSERT_EQ(
        mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &reduced),
        MT_OK);
    EXPECT_EQ(mtgdi_format(reduced), MT_PF8);
    uint32_t coloursUsed = 0; // the header's colour count
    // In a BMP, the colour count field sits 46 bytes in: 14 bytes of file header plus 32 into the
    // information header.
    std::memcpy(&coloursUsed, bytes.data() + 46, 4);
    EXPECT_GE(coloursUsed, 2u);
    EXPECT_LE(coloursUsed, 236u);
    mtgdi_free(reduced);

    // "Resize / Center", aspect kept: 800 x 600 into 400 x 200 is 266 x 200, centred.
    ASSERT_EQ(Ctl({"buffer", "add", photo}).status, 0);
    // The existing comment names these values "Resize / Center".
    ASSERT_EQ(Ctl({"buffer", "set", photo, "show=2", "resize=2"}).status, 0);
    // "--png" also writes wall.png beside the bmp output.
    ASSERT_EQ(
        Ctl({"render", photo, "-o", home / "wall.bmp", "--screen", "400x200", "--png"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(home / "wall.png"));
    const std::string wall = test::ReadFile(home / "wall.bmp");
    MTBitmap* w = nullptr;
    ASSERT_EQ(mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(wall.data()), wall.size(), &w),
              MT_OK);
    EXPECT_EQ(mtgdi_width(w), 400);
    EXPECT_EQ(mtgdi_height(w), 200);
    // The 800 x 600 picture is scaled by 200 / 600 to 266 x 200. Centred, it starts at (400 - 266)
    // / 2 = 67, so x = 60 is in the margin and x = 200 is inside the picture.
    EXPECT_EQ(mtgdi_get_pixel(w, 60, 100), 0x3A6EA5u); // the desktop colour beside it
    EXPECT_NE(mtgdi_get_pixel(w, 200, 100), 0x3A6EA5u);
    mtgdi_free(w);
    // "big" is not of the form WIDTHxHEIGHT, and show=9 is refused.
    EXPECT_EQ(Ctl({"render", photo, "-o", home / "w2.bmp", "--screen", "big"}).status, 1);
    EXPECT_EQ(Ctl({"buffer", "set", photo, "show=9"}).status, 1);
}

std::string Today() {
    // The local date as YYYY-MM-DD: 10 characters plus the terminator fit in the 16-byte buffer.
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

// The catalogue's cache: stored only with CacheThumbnails on, kept pictures reused, gone
// ones purged; "thumb" fits one picture into a square.
TEST_F(MuraltoctlTest, ThumbsBuildListPurgeAndThumb) {
    // The wide picture is 8 x 6 and the tall one is 30 x 90. bad.bmp has a signature but no valid
    // header.
    const std::string wide = Picture("pics/wide.bmp"), tall = home / "pics/tall.bmp";
    test::WriteBitmap(tall, 30, 90, 0x102030);
    test::WriteFile(home / "pics/bad.bmp", "BMnot really");
    const std::string index = home / "Data/Default/Previews.clo";
    // Caching is off by default, so the build reads all three files but stores nothing and writes
    // no index. bad.bmp counts as unreadable.
    EXPECT_EQ(Ctl({"thumbs", "build", home / "pics"}).out, "0 made, 0 cached, 1 unreadable\n");
    EXPECT_FALSE(std::filesystem::exists(index));

    // The third field changes from 00 to 08 compared with the default, which switches the cache
    // on.
    ASSERT_EQ(Ctl({"settings", "set", "SystemBools", "01,04,08,00"}).status, 0);
    const auto built = Ctl({"thumbs", "build", home / "pics", "--size", "40x40"});
    EXPECT_EQ(built.out, "2 made, 0 cached, 1 unreadable\n") << built.err;
    // The progress line on standard error counts all three files.
    EXPECT_NE(built.err.find("thumbs: 3/3"), std::string::npos);
    const std::string folder = home / "Data/Default/";
    // Made on every core: which picture took which number depends on which came first.
    std::string listed = Ctl({"thumbs", "list"}).out;
    const size_t wideAt = listed.find(wide + "\t");
    ASSERT_NE(wideAt, std::string::npos) << listed;
    // The thumbnail path is the data folder plus "Previews$00000001.jp_", which is 8 + 1 + 8 + 4 =
    // 21 characters, so it is cut out right after the tab.
    const std::string wideThumb = listed.substr(wideAt + wide.size() + 1, folder.size() + 21);
    // Whichever picture got number 1 decides that the other got number 2.
    const bool wideFirst = wideThumb == folder + "Previews$00000001.jp_";
    const std::string tallThumb =
        folder + (wideFirst ? "Previews$00000002.jp_" : "Previews$00000001.jp_");
    const std::string wideLine = wide + "\t" + wideThumb + "\t" + Today() + "\t8x6\n";
    const std::string tallLine = tall + "\t" + tallThumb + "\t" + Today() + "\t30x90\n";
    EXPECT_TRUE(listed == wideLine + tallLine || listed == tallLine + wideLine) << listed;
    // The picture list is empty, so a build from it does nothing.
    EXPECT_EQ(Ctl({"thumbs", "build", "--buffer", "--size", "40x40"}).out,
              "0 made, 0 cached, 0 unreadable\n");
    // Both stored thumbnails are reused, and bad.bmp is still unreadable.
    EXPECT_EQ(Ctl({"thumbs", "build", home / "pics", "--size", "40x40"}).out,
              "0 made, 2 cached, 1 unreadable\n");
    std::filesystem::remove(wide);
    // Only the wide picture's file is gone, so one entry and its thumbnail file are removed and
    // the tall one's is kept.
    EXPECT_EQ(Ctl({"thumbs", "purge"}).out, "1 removed\n");
    EXPECT_FALSE(std::filesystem::exists(wideThumb));
    EXPECT_TRUE(std::filesystem::exists(tallThumb));
    EXPECT_EQ(Ctl({"thumbs", "list"}).out.find(wide), std::string::npos);

    ASSERT_EQ(Ctl({"thumb", tall, "-o", home / "t.png", "--size", "45"}).status, 0);
    const QImage thumb(QString::fromStdString(home / "t.png"));
    // 30 x 90 fitted into a 45-pixel square scales by 45 / 90, giving 15 x 45.
    EXPECT_EQ(thumb.size(), QSize(15, 45));
    // Each call must fail: a missing picture, a zero size, a build given only "--size 64", and
    // "--buffer" together with a folder.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"thumb", home / "nope.bmp", "-o", home / "t.png"},
          {"thumb", tall, "-o", home / "t.png", "--size", "0"},
          {"thumbs", "build", "--size", "64"},
          {"thumbs", "build", "--buffer", home / "pics"}})
        EXPECT_EQ(Ctl(wrong).status, 1) << wrong[1];
}

TEST_F(MuraltoctlTest, LoadThroughOneChosenPlugin) {
    const std::string png = home / "logo.png";
    ASSERT_EQ(
        std::system(("convert -size 40x30 gradient:red-blue '" + png + "' 2>/dev/null").c_str()),
        0);
    const auto listed = Ctl({"plugins"});
    ASSERT_EQ(listed.status, 0);
    // Each listed plug-in is shown as its file name, a tab, "00IN" and a tab, followed by more
    // fields.
    EXPECT_NE(listed.out.find("ifpng.spi\t00IN\t"), std::string::npos) << listed.out;
    EXPECT_EQ(Ctl({"load", png, "-o", home / "a.bmp", "--plugin", "ifpng"}).status, 0);
    // The plug-in can be named with or without ".spi", and both names must give identical output.
    EXPECT_EQ(Ctl({"load", png, "-o", home / "b.bmp", "--plugin", "ifpng.spi"}).status, 0);
    EXPECT_EQ(test::ReadFile(home / "a.bmp"), test::ReadFile(home / "b.bmp"));
    // The GIF plug-in cannot read a PNG. The load fails as unreadable and writes no output file.
    const auto wrong = Ctl({"load", png, "-o", home / "c.bmp", "--plugin", "ifgif"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("unreadable:"), std::string::npos) << wrong.err;
    EXPECT_FALSE(std::filesystem::exists(home / "c.bmp"));
    const auto unknown = Ctl({"load", png, "-o", home / "c.bmp", "--plugin", "ifnone"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no loaded plug-in named ifnone"), std::string::npos);
}

// One change by the program, as a user starts it, from a picture read through our plug-ins;
// a change to a JPEG loads none of them.
TEST_F(MuraltoctlTest, ChangeFromWebpHeicJpegXlAndJpegRunsSerially) {
    const struct {
        std::string made;
        std::string plugin;
    } cases[] = {
        {"convert -size 64x48 xc:#3366CC -define webp:lossless=true PIC.webp", "ifwebp.spi"},
        {"convert -size 64x48 xc:#3366CC -quality 60 PIC.heic", "ifheif.spi"},
        {"convert -size 64x48 xc:#3366CC PIC.png && cjxl -d 0 PIC.png PIC.jxl", "ifjxl.spi"},
        {"convert -size 64x48 xc:#3366CC -quality 95 PIC.jpg", ""},
    };
    for (const auto& [made, plugin] : cases) {
        // The picture is named "solid" with the extension taken from the end of the command, such
        // as ".webp".
        const std::string picture = home / ("solid" + made.substr(made.rfind('.')));
        std::string command = made;
        // Replaces every "PIC" in the command with the full path of "solid", including both
        // occurrences in the JPEG XL case.
        for (size_t at; (at = command.find("PIC")) != std::string::npos;)
            command.replace(at, 3, home / "solid");
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
        // Removed first, so the wallpaper checked below can only come from this run.
        std::filesystem::remove(home / "Wallpaper.bmp");
        ASSERT_EQ(Ctl({"buffer", "add", picture}).out, "1 added\n");
        // Xvfb writes its display number to the file d. The loop waits until the file is non-empty
        // and exits with 9 if the server died first. LD_DEBUG=files makes the glibc loader log
        // each object it loads into files named "loaded." plus a process number.
        const auto change =
            // The server picks its own free display number and writes it once it is ready.
            RunProgram(
                "/bin/sh",
                {"-c",
                 // The last picture's number must not be read before this server truncates it.
                 "rm -f \"$MURALTO_HOME/d\"\n"
                 "Xvfb -displayfd 1 -nolisten tcp -screen 0 320x240x24 >\"$MURALTO_HOME/d\" "
                 "2>/dev/null & server=$!\n"
                 "while ! grep -q . \"$MURALTO_HOME/d\"; do kill -0 $server || exit 9; sleep 0.05; "
                 "done\n"
                 "export DISPLAY=:$(cat \"$MURALTO_HOME/d\"); \"$0\" /E /C /NS /DA; status=$?\n"
                 "kill $server; exit $status",
                 std::string(MURALTO_PROGRAM_DIR) + "/muralto"},
                {"MURALTO_HOME=" + home.Path(), "MURALTO_REGISTRY=" + home / "registry.db",
                 "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + home / "loaded"});
        ASSERT_EQ(change.status, 0) << picture << change.err;
        std::string loaded;
        // Every process's log is read and then deleted, so the next case only sees its own.
        for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
            if (entry.path().filename().string().rfind("loaded.", 0) == 0) {
                loaded += test::ReadFile(entry.path());
                std::filesystem::remove(entry.path());
            }
        std::set<std::string> plugins;
        // Each ".spi" found in the log is cut back to the last '/', giving the plug-in's file
        // name.
        for (size_t at = 0; (at = loaded.find(".spi", at)) != std::string::npos; at += 4) {
            const size_t name = loaded.rfind('/', at) + 1;
            plugins.insert(loaded.substr(name, at + 4 - name));
        }
        // For JPEG no plug-in may be loaded at all. For the others, the chosen plug-in must
        // appear, and other plug-ins may appear as well.
        if (plugin.empty()) {
            EXPECT_EQ(plugins, std::set<std::string>{}) << picture;
        } else {
            EXPECT_EQ(plugins.count(plugin), 1u) << picture;
        }
        const BitmapPtr wall = test::ReadBmpFile(home / "Wallpaper.bmp");
        ASSERT_TRUE(wall) << picture;
        const MTBitmap* w = wall.get();
        EXPECT_EQ(mtgdi_width(w), 320) << change.err;
        const uint32_t centre = mtgdi_get_pixel(w, 160, 120);
        // Each colour channel at the centre must be within 4 of the original, allowing for the
        // lossy HEIC and JPEG encodings.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((centre >> shift) & 255), int((0x3366CCu >> shift) & 255), 4)
                << picture;
        // Removed so the next case's list holds only its own picture.
        ASSERT_EQ(Ctl({"buffer", "remove", picture}).status, 0);
    }
}

TEST_F(MuraltoctlTest, DamagedSettingsDatabaseIsReportedAndKept) {
    // 4096 bytes of 'x' are not a valid database file.
    test::WriteFile(home / "registry.db", std::string(4096, 'x'));
    const auto r = Ctl({"settings", "list"});
    EXPECT_EQ(r.status, 1);
    // The error names the database's path, and the file is left byte for byte unchanged.
    EXPECT_NE(r.err.find(home / "registry.db"), std::string::npos);
    EXPECT_EQ(test::ReadFile(home / "registry.db"), std::string(4096, 'x'));
}

} // namespace
} // namespace muralto

namespace muralto {
namespace {

class MuraltoctlPatterns : public MuraltoctlTest {};

TEST_F(MuraltoctlPatterns, AddListRemoveAndTheirErrors) {
    // Adding with a name echoes the name. Adding without one prints the name the tool made up.
    EXPECT_EQ(Ctl({"patterns", "add", "date", "Stamp", "parts=ymd", "separator=-"}).out, "Stamp\n");
    EXPECT_EQ(Ctl({"patterns", "add", "date"}).out, "西暦描画ﾊﾟﾀｰﾝ 1\n");
    EXPECT_EQ(Ctl({"patterns", "add", "calendar", "Cal", "type=strip", "today=0xFF"}).status, 0);
    const auto taken = Ctl({"patterns", "add", "date", "Stamp"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_NE(taken.err.find("既に同名の設定が登録されています。"), std::string::npos);
    // The bad inputs are a non-number, an unknown key, values out of range, an unknown pattern
    // kind, and removing a name that does not exist.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"patterns", "add", "date", "X", "size=big"},
                                               {"patterns", "add", "date", "X", "nokey=1"},
                                               {"patterns", "add", "date", "X", "alpha=300"},
                                               {"patterns", "add", "date", "X", "marginx=1e9"},
                                               {"patterns", "add", "weather"},
                                               {"patterns", "list", "weather"},
                                               {"patterns", "remove", "date", "Nope"}}) {
        const auto r = Ctl(bad);
        EXPECT_EQ(r.status, 1) << bad.back();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Patterns are listed by kind in alphabetical order: "Cal" was added last but comes first.
    EXPECT_EQ(Ctl({"patterns", "list"}).out, "calendar\tCal\ndate\tStamp\ndate\t西暦描画ﾊﾟﾀｰﾝ 1\n");
    EXPECT_EQ(Ctl({"patterns", "remove", "date", "西暦描画ﾊﾟﾀｰﾝ 1"}).status, 0);
    EXPECT_EQ(Ctl({"patterns", "list", "date"}).out, "date\tStamp\n");
}

TEST_F(MuraltoctlPatterns, FormatDateAndHolidays) {
    // "gg" gives the era name and "e" the year within it. 2019-05-01 is year 1 of the era that
    // began that day.
    EXPECT_EQ(Ctl({"format-date", "yyyy-mm-dd gg e", "--at", "2019-05-01 09:00:00"}).out,
              "2019-05-01 令和 1\n");
    // "--at" may also come before the command. A date without a time reads as 00:00, and
    // 1989-01-07 is still year 64 of the older era.
    EXPECT_EQ(Ctl({"--at", "1989-01-07", "format-date", "gg e'年' hh:nn"}).out,
              "昭和 64年 00:00\n");
    // February 30 does not exist, so the date is refused.
    EXPECT_EQ(Ctl({"format-date", "d", "--at", "2026-02-30"}).status, 1);
    const auto holidays = Ctl({"holidays", "2026"});
    EXPECT_EQ(holidays.status, 0);
    // Holidays are printed as month x 100 + day, so 101 is 1 January and 211 is 11 February. The
    // "--names" output below shows this form next to the full date.
    EXPECT_EQ(holidays.out.rfind("101\n112\n211\n", 0), 0u);
    EXPECT_NE(holidays.out.find("\n922\n"), std::string::npos);
    EXPECT_NE(Ctl({"holidays", "2026", "--names"}).out.find("506\t2026-05-06\t振替休日\n"),
              std::string::npos);
    // 1900 is refused; holidays are not computed for that year.
    EXPECT_EQ(Ctl({"holidays", "1900"}).status, 1);
}

TEST_F(MuraltoctlPatterns, RenderAndDrawAreReproducibleWithAt) {
    const std::string photo = Picture("pics/a.bmp", 0x203040);
    ASSERT_EQ(
        Ctl({"patterns", "add", "date", "Stamp", "parts=ymd", "size=40", "position=2"}).status, 0);
    ASSERT_EQ(Ctl({"buffer", "add", photo}).status, 0);
    // Each render uses a fixed "--at" time, so the output depends only on that time and the stored
    // settings.
    auto render = [&](const std::string& at, const std::string& out) {
        const auto r = Ctl({"render", photo, "-o", home / out, "--screen", "640x480", "--at", at});
        EXPECT_EQ(r.status, 0) << r.err;
        return test::ReadFile(home / out);
    };
    const std::string plain = render("2026-03-09 10:00:00", "plain.bmp");
    // Turns date drawing on for the picture, with the Stamp pattern.
    ASSERT_EQ(Ctl({"buffer", "set", photo, "date=1", "datepattern=Stamp"}).status, 0);
    const std::string first = render("2026-03-09 10:00:00", "first.bmp");
    EXPECT_NE(first, plain);
    EXPECT_EQ(render("2026-03-09 23:00:00", "again.bmp"), first); // only the date is drawn
    // A different day draws different digits, so the output differs.
    EXPECT_NE(render("2026-03-10 10:00:00", "next.bmp"), first);

    const auto drawn = Ctl({"draw", "date", "Stamp", "-o", home / "stamp.png", "--screen",
                            "320x200", "--at", "2026-03-09"});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(test::ReadFile(home / "stamp.png").substr(1, 3), "PNG");
    // Drawing an unknown pattern fails.
    EXPECT_EQ(Ctl({"draw", "date", "Nope", "-o", home / "x.png"}).status, 1);
}

} // namespace
} // namespace muralto

namespace muralto {
namespace {

TEST_F(MuraltoctlPatterns, EffectsListedRunAndPatterned) {
    const auto listed = Ctl({"effects"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4 + 32);
    EXPECT_NE(listed.out.find("effect\tセピア\tSEPIA\t"), std::string::npos);
    EXPECT_NE(listed.out.find("library\tRotate Library Ver1.0"), std::string::npos);

    const std::string photo = Picture("pics/a.bmp", 0x102030);
    ASSERT_EQ(Ctl({"effect", "ネガポジ反転", photo, "-o", home / "negative.bmp"}).status, 0);
    BitmapPtr negative = test::ReadBmpFile(home / "negative.bmp");
    ASSERT_TRUE(negative);
    // Inverting 0x102030 channel by channel (255 - x) gives 0xEF, 0xDF and 0xCF.
    EXPECT_EQ(mtgdi_get_pixel(negative.get(), 0, 0), 0xEFDFCFu);
    EXPECT_EQ(Ctl({"effect", "no such", photo, "-o", home / "x.bmp"}).status, 1);
    EXPECT_EQ(Ctl({"effect", "セピア", home / "missing.bmp", "-o", home / "x.bmp"}).status, 1);

    // The pattern holds two effects, which are applied in the order they are given.
    EXPECT_EQ(
        Ctl({"patterns", "add", "effect", "Twice", "effect=ネガポジ反転", "effect=rgb -> brg"}).out,
        "Twice\n");
    EXPECT_EQ(Ctl({"patterns", "add", "effect", "Bad", "effect=ないもの"}).status, 1);
    EXPECT_EQ(Ctl({"patterns", "list", "effect"}).out, "effect\tTwice\n");
    ASSERT_EQ(Ctl({"effect", "--pattern", "Twice", photo, "-o", home / "p.bmp"}).status, 0);
    BitmapPtr patterned = test::ReadBmpFile(home / "p.bmp");
    // Inversion gives R = EF, G = DF, B = CF. Reordering the channels to B, R, G gives CF, EF, DF,
    // which is 0xCFEFDF.
    EXPECT_EQ(mtgdi_get_pixel(patterned.get(), 0, 0), 0xCFEFDFu); // inverted, then B R G

    // The change pipeline runs the pattern a picture names.
    ASSERT_EQ(Ctl({"buffer", "add", photo}).status, 0);
    // An 8 x 6 screen matches the picture's size, so the checked pixel is not resized.
    ASSERT_EQ(Ctl({"render", photo, "-o", home / "plain.bmp", "--screen", "8x6"}).status, 0);
    // effect=2 together with effectpattern makes the render apply Twice. The centre pixel (4, 3)
    // then equals the pattern's own output.
    ASSERT_EQ(Ctl({"buffer", "set", photo, "effect=2", "effectpattern=Twice"}).status, 0);
    ASSERT_EQ(Ctl({"render", photo, "-o", home / "fx.bmp", "--screen", "8x6"}).status, 0);
    BitmapPtr rendered = test::ReadBmpFile(home / "fx.bmp");
    ASSERT_TRUE(rendered);
    EXPECT_EQ(mtgdi_get_pixel(rendered.get(), 4, 3), 0xCFEFDFu);
}

} // namespace
} // namespace muralto
