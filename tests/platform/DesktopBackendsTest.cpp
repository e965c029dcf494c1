// The desktop back-ends against their real services on a private D-Bus session (dconf,
// xfconf), or against stand-ins that record what they were asked (plasmashell, the
// pcmanfm and swaybg programs). Each runs muraltoctl set-wallpaper as a user would.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace muralto {
namespace {

class DesktopBackendsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home / "runtime");
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(home / "bin");
        std::filesystem::create_directories(home / "config");
        std::filesystem::create_directories(home / "My Pictures");
        test::WriteBitmap(picture, 16, 8, 0x3366CC);
    }
    // Runs a shell script in a private session bus with our environment.
    test::ProcessResult Session(const std::string& desktop, const std::string& script,
                                const std::vector<std::string>& more = {}) {
        const std::string program = std::string(MURALTO_PROGRAM_DIR);
        std::vector<std::string> environment = {"MURALTO_DESKTOP=" + desktop,
                                                "MURALTO_HOME=" + home.Path(),
                                                "MURALTO_REGISTRY=" + home / "registry.db",
                                                "XDG_CONFIG_HOME=" + home / "config",
                                                "XDG_RUNTIME_DIR=" + home / "runtime",
                                                "XDG_DATA_HOME=" + home / "data",
                                                "GSETTINGS_BACKEND=dconf",
                                                "GSETTINGS_SCHEMA_DIR=" + home / "schemas",
                                                "PATH=" + home / "bin" + ":" + program + ":" +
                                                    std::getenv("PATH"),
                                                "DISPLAY=",
                                                "WAYLAND_DISPLAY=",
                                                "PIC=" + picture,
                                                "SCRIPT=" + script};
        environment.insert(environment.end(), more.begin(), more.end());
        return test::RunProgram(test::Fixture("session.sh"), {}, environment);
    }
    void Fake(const std::string& name, const std::string& body) {
        test::WriteFile(home / ("bin/" + name), "#!/bin/sh\n" + body);
        std::filesystem::permissions(home / ("bin/" + name), std::filesystem::perms::owner_all);
    }
    // Fresh names handed to the desktop: "Wallpaper-<n>.bmp" in the writable folder.
    std::vector<std::string> FreshNames() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home.Path()))
            if (e.path().extension() == ".bmp" &&
                e.path().filename().string().rfind("Wallpaper-", 0) == 0)
                names.push_back(e.path().string());
        return names;
    }
    // Every file of a folder with its bytes, to compare before and after.
    std::map<std::string, std::string> Contents(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            files[e.path().filename().string()] = test::ReadFile(e.path().string());
        return files;
    }
    // LXQt's file manager with its desktop running: records its arguments and stores the
    // picture in its settings at once.
    const std::string kFakePcmanfmQt = "echo \"$@\" > \"$XDG_CONFIG_HOME/args\"\n"
                                       "mkdir -p \"$XDG_CONFIG_HOME/pcmanfm-qt/lxqt\"\n"
                                       "printf '[Desktop]\\nWallpaper=%s\\n' \"$2\" > "
                                       "\"$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf\"\n";
    // A swaybg stand-in: records its start and runs under its own name until ended.
    // Ends a stand-in swaybg by the number it wrote down; never the number 0, which
    // would end this whole process group (the test runner and its shell with it).
    static void EndStandIn(long pid) {
        if (pid > 0)
            kill(pid_t(pid), SIGTERM);
    }
    const std::string kFakeSwaybg = "echo \"$$ $*\" >> \"$XDG_RUNTIME_DIR/starts\"\n"
                                    "trap 'exit 0' TERM\nwhile :; do sleep 0.1; done\n";
    // The stand-in shell ends with the script, so no test leaves one behind.
    const std::string kdeSession = "fake_plasmashell \"$LOG\" $MODE & shell=$!\n"
                                   "gdbus wait --session --timeout 10 org.kde.plasmashell\n"
                                   "muraltoctl set-wallpaper \"$PIC\"; status=$?\n"
                                   "kill $shell; wait $shell; exit $status\n";
    test::TempDir home;
    std::string picture = home / "My Pictures/shot.bmp";
};

TEST_F(DesktopBackendsTest, GnomeKeysReadBackThroughDconf) {
    const auto r = Session("gnome", "muraltoctl set-wallpaper \"$PIC\" || exit 10\n"
                                    "muraltoctl set-wallpaper \"$PIC\" || exit 11\n"
                                    "muraltoctl set-wallpaper \"$PIC\" || exit 12\n"
                                    "gsettings get org.gnome.desktop.background picture-uri\n"
                                    "gsettings get org.gnome.desktop.background picture-uri-dark\n"
                                    "gsettings get org.gnome.desktop.background picture-options\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string prefix = "'file://" + home.Path() + "Wallpaper-";
    std::istringstream lines(r.out);
    std::string uri, dark, options;
    std::getline(lines, uri);
    std::getline(lines, dark);
    std::getline(lines, options);
    EXPECT_EQ(uri.rfind(prefix, 0), 0u) << uri;
    EXPECT_EQ(dark, uri); // dark mode shows the same picture
    EXPECT_EQ(options, "'centered'");
    EXPECT_EQ(FreshNames().size(), 2u); // each change a new name; the last two are kept
}

TEST_F(DesktopBackendsTest, MateTakesAPathCinnamonAUri) {
    std::filesystem::create_directories(home / "schemas");
    test::WriteFile(home / "schemas/test.gschema.xml",
                    "<schemalist>\n"
                    "<schema id='org.mate.background' path='/org/mate/desktop/background/'>\n"
                    "<key name='picture-filename' type='s'><default>''</default></key>\n"
                    "<key name='picture-options' type='s'><default>'zoom'</default></key>\n"
                    "</schema>\n"
                    "<schema id='org.cinnamon.desktop.background' "
                    "path='/org/cinnamon/desktop/background/'>\n"
                    "<key name='picture-uri' type='s'><default>''</default></key>\n"
                    "<key name='picture-options' type='s'><default>'zoom'</default></key>\n"
                    "</schema>\n</schemalist>\n");
    ASSERT_EQ(std::system(("glib-compile-schemas '" + home / "schemas" + "'").c_str()), 0);
    const auto mate = Session("mate", "muraltoctl set-wallpaper \"$PIC\" || exit 10\n"
                                      "gsettings get org.mate.background picture-filename\n"
                                      "gsettings get org.mate.background picture-options\n");
    ASSERT_EQ(mate.status, 0) << mate.err;
    EXPECT_EQ(mate.out.rfind("'" + home.Path() + "Wallpaper-", 0), 0u) << mate.out;
    EXPECT_NE(mate.out.find("'centered'"), std::string::npos);
    const auto cinnamon =
        Session("cinnamon", "muraltoctl set-wallpaper \"$PIC\" || exit 10\n"
                            "gsettings get org.cinnamon.desktop.background picture-uri\n");
    ASSERT_EQ(cinnamon.status, 0) << cinnamon.err;
    EXPECT_EQ(cinnamon.out.rfind("'file://", 0), 0u) << cinnamon.out;
}

TEST_F(DesktopBackendsTest, MissingSchemaIsAFailureWithItsReason) {
    // Only the test's own (empty) schema folders: a machine with MATE installed has the
    // schema in the system's.
    std::filesystem::create_directories(home / "no-data");
    const auto r =
        Session("mate", "muraltoctl set-wallpaper \"$PIC\"", {"XDG_DATA_DIRS=" + home / "no-data"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("org.mate.background is not installed"), std::string::npos) << r.err;
}

TEST_F(DesktopBackendsTest, KdeScriptIsEscapedAndCheckedBack) {
    // The fresh name lives in the writable folder: give that folder the awkward name.
    const std::string odd = home / "it's mine/";
    const auto run =
        Session("kde", kdeSession, {"LOG=" + home / "script.log", "MURALTO_HOME=" + odd, "MODE="});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string script = test::ReadFile(home / "script.log");
    EXPECT_NE(script.find("var uri = 'file://" + home.Path() + "it\\'s%20mine/Wallpaper-"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("d.writeConfig('FillMode', 6);"), std::string::npos);
    EXPECT_NE(script.find("print('image:' + d.readConfig('Image')"), std::string::npos);

    const auto locked = Session("kde", kdeSession, {"LOG=/dev/null", "MODE=locked"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.err.find("Widgets are locked"), std::string::npos) << locked.err;
}

TEST_F(DesktopBackendsTest, XfceBackdropsThroughTheRealXfconf) {
    const auto r = Session("xfce", "muraltoctl set-wallpaper \"$PIC\" || exit 10\n"
                                   "xfconf-query -c xfce4-desktop -l -v\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("/backdrop/screen0/monitor0/workspace0/image-style  1"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("/backdrop/screen0/monitor0/workspace0/last-image   " + home.Path() +
                         "Wallpaper-"),
              std::string::npos)
        << r.out;
}

TEST_F(DesktopBackendsTest, LxqtRunsItsFileManagerAndReadsItsSettings) {
    Fake("pcmanfm-qt", kFakePcmanfmQt);
    const auto r = Session("lxqt", "muraltoctl set-wallpaper \"$PIC\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string args = test::ReadFile(home / "config/args");
    EXPECT_EQ(args.rfind("--set-wallpaper " + home.Path() + "Wallpaper-", 0), 0u) << args;
    EXPECT_NE(args.find("--wallpaper-mode center"), std::string::npos);

    Fake("pcmanfm-qt", "echo 'cannot connect to the desktop' >&2; exit 1\n");
    const auto failed = Session("lxqt", "muraltoctl set-wallpaper \"$PIC\"");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("cannot connect to the desktop"), std::string::npos) << failed.err;
}

// Files beside the picture that look like fresh names are the user's own: setting the
// picture again and again on every desktop that takes fresh names leaves its folder as is.
TEST_F(DesktopBackendsTest, ThePicturesFolderIsNeverWritten) {
    const std::string holiday = home / "My Pictures/holiday.bmp";
    test::WriteBitmap(holiday, 8, 8, 0x204060);
    for (const char* own : {"holiday-1.bmp", "holiday-2.jpg", "holiday-3.png",
                            "holiday-2019-beach.jpg", "Wallpaper-1.bmp"})
        test::WriteFile(home / "My Pictures/" + own, std::string("the user's ") + own);
    const auto before = Contents(home / "My Pictures");
    Fake("pcmanfm-qt", kFakePcmanfmQt);
    const std::string threeTimes = "for i in 1 2 3; do muraltoctl set-wallpaper \"$PIC\" || "
                                   "exit 1; done\n";
    for (const char* desktop : {"gnome", "lxqt"}) {
        const auto r = Session(desktop, threeTimes, {"PIC=" + holiday});
        ASSERT_EQ(r.status, 0) << desktop << ": " << r.err;
    }
    const auto kde = Session("kde",
                             "fake_plasmashell /dev/null & shell=$!\n"
                             "gdbus wait --session --timeout 10 org.kde.plasmashell\n" +
                                 threeTimes + "kill $shell; wait $shell; exit 0\n",
                             {"PIC=" + holiday});
    ASSERT_EQ(kde.status, 0) << kde.err;
    EXPECT_EQ(Contents(home / "My Pictures"), before);
    // What each desktop's settings still name, and Plasma's name before its last change.
    EXPECT_EQ(FreshNames().size(), 4u);
}

// A desktop that took the picture on one monitor keeps it there: the name stays until a
// later change is shown everywhere.
TEST_F(DesktopBackendsTest, AFailurePartWayKeepsTheNameADesktopShows) {
    const auto partial = Session("kde", kdeSession, {"LOG=/dev/null", "MODE=partial"});
    EXPECT_EQ(partial.status, 1);
    EXPECT_NE(partial.err.find("file:///old.jpg"), std::string::npos) << partial.err;
    const auto shown = FreshNames();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(Session("kde", kdeSession, {"LOG=/dev/null", "MODE="}).status, 0);
    ASSERT_EQ(Session("kde", kdeSession, {"LOG=/dev/null", "MODE="}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(shown[0])); // replaced everywhere since
    EXPECT_EQ(FreshNames().size(), 2u);
    // A desktop that keeps failing does not fill the folder: its desktops read back the
    // last attempt and a picture of their own, so that attempt stays (and the one before
    // it until the next change).
    const std::string five = "fake_plasmashell /dev/null partial & shell=$!\n"
                             "gdbus wait --session --timeout 10 org.kde.plasmashell\n"
                             "for i in 1 2 3 4 5; do muraltoctl set-wallpaper \"$PIC\"; done\n"
                             "kill $shell; wait $shell; exit 0\n";
    ASSERT_EQ(Session("kde", five).status, 0);
    EXPECT_EQ(FreshNames().size(), 2u);
}

// A name a desktop was told, and still names in its settings, is never removed, however
// many changes it refuses after it: removed, the desktop starts black at the next login.
TEST_F(DesktopBackendsTest, ANameADesktopStillNamesIsKeptThroughRefusals) {
    // Stores the name and still says no; with "refuse-all" it stores nothing.
    Fake("pcmanfm", "conf=\"$XDG_CONFIG_HOME/pcmanfm/LXDE\"\nmkdir -p \"$conf\"\n"
                    "[ -e \"$XDG_CONFIG_HOME/refuse-all\" ] || "
                    "printf '[*]\\nwallpaper=%s\\n' \"$2\" > \"$conf/desktop-items-0.conf\"\n"
                    "echo 'cannot reach the desktop' >&2; exit 1\n");
    ASSERT_EQ(Session("lxde", "muraltoctl set-wallpaper \"$PIC\"").status, 1);
    const auto told = FreshNames();
    ASSERT_EQ(told.size(), 1u);
    test::WriteFile(home / "config/refuse-all", "");
    const auto refused = Session("lxde", "for i in 1 2 3 4; do muraltoctl set-wallpaper "
                                         "\"$PIC\"; done; exit 0\n");
    ASSERT_EQ(refused.status, 0) << refused.err;
    EXPECT_NE(test::ReadFile(home / "config/pcmanfm/LXDE/desktop-items-0.conf").find(told[0]),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(told[0]));
    // Beside it only the last attempt, which it may still store, and the one before it,
    // until the next change.
    EXPECT_EQ(FreshNames().size(), 3u);
}

// Each desktop keeps the name its settings hold while another desktop changes on.
TEST_F(DesktopBackendsTest, ANameAnotherDesktopNamesIsKept) {
    ASSERT_EQ(Session("gnome", "muraltoctl set-wallpaper \"$PIC\"").status, 0);
    const auto gnome = FreshNames();
    ASSERT_EQ(gnome.size(), 1u);
    Fake("pcmanfm-qt", kFakePcmanfmQt);
    const auto lxqt = Session("lxqt", "for i in 1 2 3 4; do muraltoctl set-wallpaper "
                                      "\"$PIC\" || exit 1; done\n");
    ASSERT_EQ(lxqt.status, 0) << lxqt.err;
    EXPECT_TRUE(std::filesystem::exists(gnome[0]));
}

// pcmanfm returns before its desktop stores the new name (seen 90-150 ms later).
TEST_F(DesktopBackendsTest, LxdeWaitsForTheDesktopsOwnWrite) {
    Fake("pcmanfm", "conf=\"$XDG_CONFIG_HOME/pcmanfm/LXDE\"\nmkdir -p \"$conf\"\n"
                    "printf '[*]\\nwallpaper=/old.jpg\\n' > \"$conf/desktop-items-0.conf\"\n"
                    "(sleep 0.3; printf '[*]\\nwallpaper_mode=center\\nwallpaper=%s\\n' \"$2\" > "
                    "\"$conf/desktop-items-0.conf\") >/dev/null 2>&1 &\n");
    const auto r = Session("lxde", "muraltoctl set-wallpaper \"$PIC\"");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto names = FreshNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(test::ReadFile(home / "config/pcmanfm/LXDE/desktop-items-0.conf").find(names[0]),
              std::string::npos);

    Fake("pcmanfm", "exec sleep 30\n"); // no desktop running: it would become one
    const auto hung = Session("lxde", "muraltoctl set-wallpaper \"$PIC\"");
    EXPECT_EQ(hung.status, 1);
    EXPECT_NE(hung.err.find("its desktop is not running"), std::string::npos) << hung.err;
}

TEST_F(DesktopBackendsTest, SwaybgIsReplacedWithoutLeavingTheOldOne) {
    Fake("swaybg", kFakeSwaybg);
    const auto r = Session("sway", "muraltoctl set-wallpaper \"$PIC\" || exit 10\n"
                                   "muraltoctl set-wallpaper \"$PIC\" || exit 11\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream starts(home / "runtime/starts");
    long first = 0, second = 0;
    std::string rest;
    starts >> first;
    std::getline(starts, rest);
    EXPECT_EQ(rest, " -o * -i " + picture + " -m center");
    starts >> second;
    ASSERT_GT(second, 0);
    const auto running = [](long pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, name, state;
        return stat >> pidText >> name >> state && state != "Z";
    };
    EXPECT_FALSE(running(first));
    EXPECT_TRUE(running(second));
    EndStandIn(second);
}

// The record names a process that is no swaybg (the number was reused after a restart):
// it is left alone.
TEST_F(DesktopBackendsTest, ARecordedNumberOfAnotherProcessIsNeverEnded) {
    QProcess unrelated;
    unrelated.start("sleep", {"60"});
    ASSERT_TRUE(unrelated.waitForStarted());
    test::WriteFile(home / "runtime/muralto-swaybg-.pid", std::to_string(unrelated.processId()));
    Fake("swaybg", kFakeSwaybg);
    const auto r = Session("sway", "muraltoctl set-wallpaper \"$PIC\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(unrelated.state(), QProcess::Running);
    unrelated.kill();
    unrelated.waitForFinished();
    // The stand-in may be seen running before it has written its number down.
    long pid = 0;
    for (int waited = 0; pid == 0 && waited < 5000; waited += 20) {
        std::ifstream starts(home / "runtime/starts");
        if (!(starts >> pid))
            QThread::msleep(20);
    }
    EXPECT_GT(pid, 0);
    EndStandIn(pid);
}

// Under sway the background is sway's own setting, or sway's background covers ours; it is
// read back from the background client sway starts.
TEST_F(DesktopBackendsTest, SwayGetsItsBackgroundThroughItsOwnSocket) {
    test::WriteFile(home / "runtime/sway.sock", "");
    Fake("swaybg", kFakeSwaybg);
    // sway answers success and starts its client, detached as sway does.
    Fake("swaymsg", "echo \"$*\" >> \"$XDG_RUNTIME_DIR/swaymsg\"\n"
                    "[ \"$4\" = \"$PIC_SHOWN\" ] || setsid swaybg -o '*' -i \"$4\" -m center "
                    ">/dev/null 2>&1 &\n"
                    "echo '[ { \"success\": true } ]'\n");
    const auto r = Session("sway", "muraltoctl set-wallpaper \"$PIC\"",
                           {"SWAYSOCK=" + home / "runtime/sway.sock", "PIC_SHOWN=none"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto names = FreshNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(test::ReadFile(home / "runtime/swaymsg"), "output * bg " + names[0] + " center\n");
    // The stand-in may be seen running before it has written its number down.
    long pid = 0;
    for (int waited = 0; pid == 0 && waited < 5000; waited += 20) {
        std::ifstream starts(home / "runtime/starts");
        if (!(starts >> pid))
            QThread::msleep(20);
    }
    EXPECT_GT(pid, 0);
    EndStandIn(pid);

    // sway says success, but nothing shows the picture (a file it cannot read).
    Fake("swaymsg", "echo '[ { \"success\": true } ]'\n");
    const auto unseen = Session("sway", "muraltoctl set-wallpaper \"$PIC\"",
                                {"SWAYSOCK=" + home / "runtime/sway.sock"});
    EXPECT_EQ(unseen.status, 1);
    EXPECT_NE(unseen.err.find("no swaybg shows"), std::string::npos) << unseen.err;
}

} // namespace
} // namespace muralto
