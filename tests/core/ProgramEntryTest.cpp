#include "core/InstanceCheck.h"

#include "TestSupport.h"
#include "core/CmdParam.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace muralto {
namespace {

class SingleInstanceTest : public test::ProgramTest {
protected:
    RecordingPrompt& Prompts() { return static_cast<RecordingPrompt&>(*Platform().prompt); }
};

TEST_F(SingleInstanceTest, FirstStartMakesTheMarkerAndReleasesIt) {
    ASSERT_TRUE(CheckSingleInstance(false));
    EXPECT_TRUE(InstanceMarker().Exists());
    ReleaseSingleInstance();
    EXPECT_FALSE(InstanceMarker().Exists());
}

TEST_F(SingleInstanceTest, StaleMarkerAsksAndNoEndsTheStart) {
    test::WriteFile(InstanceMarker().Path(), "999999999\n"); // a process that is gone
    Prompts().answer = false;
    EXPECT_FALSE(CheckSingleInstance(false));
    ASSERT_EQ(Prompts().shown.size(), 1u);
    EXPECT_EQ(Prompts().shown[0].kind, "question");
    EXPECT_NE(Prompts().shown[0].text.find("異常終了させられた可能性があります。"),
              std::string::npos);
    Prompts().answer = true;
    EXPECT_TRUE(CheckSingleInstance(false));
    EXPECT_EQ(InstanceMarker().OwnerProcess(), long(getpid()));
    ReleaseSingleInstance();
}

TEST_F(SingleInstanceTest, SkipCheckOptionNeverAsks) {
    test::WriteFile(InstanceMarker().Path(), "999999999\n");
    EXPECT_TRUE(CheckSingleInstance(true)); // "/DA"
    EXPECT_TRUE(Prompts().shown.empty());
}

// Two real starts: the second finds the first's window and ends; with "/DA" both run.
TEST_F(SingleInstanceTest, SecondStartLeavesOneRunning) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MURALTO_HOME", QString::fromStdString(home.Path()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home / "runtime"));
    const QString program = QString(MURALTO_PROGRAM_DIR) + "/muralto";
    // A group exists: a first start on the desktop would ask for one.
    ASSERT_EQ(test::RunProgram("muraltoctl", {"settings", "set", "Hour", "0"},
                               {"MURALTO_HOME=" + home.Path()})
                  .status,
              0);
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {"/NS"});
    ASSERT_TRUE(first.waitForStarted());
    // Wait until the first one's window answers.
    QElapsedTimer timer;
    timer.start();
    while (!SignalRunningInstance(100) && timer.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_TRUE(SignalRunningInstance(1000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {"/NS"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess third;
    third.setProcessEnvironment(env);
    third.start(program, {"/NS", "/DA"});
    EXPECT_FALSE(third.waitForFinished(1500)); // still running beside the first
    third.terminate();
    EXPECT_TRUE(third.waitForFinished(20000));
    // The "/DA" copy left the first one's window as it was: a new start still finds it.
    EXPECT_TRUE(SignalRunningInstance(1000, false));

    first.terminate(); // an orderly end: the data files are saved
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(home / "Data/Default/BUFFERS.MWF"));
    EXPECT_FALSE(InstanceMarker().Exists());
}

// muraltoctl next asks the running program to change now and quit ends it with its data
// saved; with no program running, next changes by itself and quit is an error.
TEST_F(SingleInstanceTest, MuraltoctlNextShowAndQuitReachTheRunningProgram) {
    const std::vector<std::string> env = {"MURALTO_DESKTOP=none"};
    test::WriteBitmap(home / "a.bmp", 8, 8, 0x336699);
    ASSERT_EQ(test::RunProgram("muraltoctl", {"buffer", "add", home / "a.bmp"}, env).status, 0);
    const std::string wallpaper = home / "Wallpaper.bmp";
    auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000)
            QThread::msleep(50);
        return done();
    };

    QProcessEnvironment processEnv = QProcessEnvironment::systemEnvironment();
    processEnv.insert("QT_QPA_PLATFORM", "offscreen");
    processEnv.insert("MURALTO_DESKTOP", "none");
    QProcess running;
    running.setProcessEnvironment(processEnv);
    running.start(QString(MURALTO_PROGRAM_DIR) + "/muralto", {"/NS"});
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(waitFor([] { return SignalRunningInstance(100, false); }));
    std::filesystem::remove(wallpaper);
    const auto next = test::RunProgram("muraltoctl", {"next"}, env);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "asked the running Muralto\n");
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(wallpaper); }));
    EXPECT_EQ(test::RunProgram("muraltoctl", {"show"}, env).status, 0);
    EXPECT_EQ(test::RunProgram("muraltoctl", {"quit"}, env).status, 0);
    EXPECT_TRUE(WaitForProcessEnd(running.processId(), 0)); // quit came back once it ended
    ASSERT_TRUE(running.waitForFinished(20000));
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_FALSE(InstanceMarker().Exists());

    std::filesystem::remove(wallpaper);
    const auto alone = test::RunProgram("muraltoctl", {"next"}, env);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, home / "a.bmp\n");
    EXPECT_TRUE(std::filesystem::exists(wallpaper));
    const auto quit = test::RunProgram("muraltoctl", {"quit"}, env);
    EXPECT_EQ(quit.status, 1);
    EXPECT_EQ(quit.err, "muraltoctl: Muralto is not running\n");
    EXPECT_EQ(test::RunProgram("muraltoctl", {"show"}, env).status, 1);
}

// A display that is named but cannot be opened (no X server, a Wayland socket without a
// compositor) is said on one line with status 1, by the program and by "desktop", instead of
// an abort inside the toolkit.
TEST_F(SingleInstanceTest, ADisplayThatCannotBeOpenedIsSaid) {
    const std::string noCompositor = "WAYLAND_DISPLAY=" + home / "runtime/wayland-gone";
    // Servers that take the connection and never answer: a Wayland socket, and an X display
    // in the abstract namespace, where X clients look first.
    const std::string muteSocket = home / "runtime/wayland-mute";
    const std::string muteCompositor = "WAYLAND_DISPLAY=" + muteSocket;
    const int muteX = 900 + getpid() % 90;
    const std::string muteServer = "DISPLAY=:" + std::to_string(muteX);
    const auto listen = [](const std::string& path, bool abstract) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + abstract, path.c_str(), path.size());
        const socklen_t length =
            socklen_t(offsetof(sockaddr_un, sun_path) + abstract + path.size());
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << path;
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    };
    std::filesystem::create_directories(home / "runtime");
    const int muteFds[] = {listen(muteSocket, false),
                           listen("/tmp/.X11-unix/X" + std::to_string(muteX), true)};
    const struct {
        const char* program;
        std::vector<std::string> args, env;
        const char* said;
    } cases[] = {
        {"muralto", {"/NS"}, {"DISPLAY=:987", "WAYLAND_DISPLAY="}, "DISPLAY=:987"},
        {"muralto", {"/NS"}, {"DISPLAY=", noCompositor}, "no Wayland compositor"},
        {"muralto", {"/NS"}, {"DISPLAY=:987", noCompositor}, "DISPLAY=:987"},
        {"muraltoctl", {"desktop"}, {"DISPLAY=", noCompositor}, "no Wayland compositor"},
        {"muraltoctl", {"desktop"}, {"DISPLAY=:987", "WAYLAND_DISPLAY="}, "DISPLAY=:987"},
        {"muraltoctl", {"desktop"}, {"DISPLAY=:987", "QT_QPA_PLATFORM=xcb"}, "DISPLAY=:987"},
        {"muralto", {"/NS"}, {"DISPLAY=", muteCompositor}, "no Wayland compositor"},
        {"muraltoctl", {"desktop"}, {"DISPLAY=", muteCompositor}, "no Wayland compositor"},
        {"muralto", {"/NS"}, {muteServer, "WAYLAND_DISPLAY="}, muteServer.c_str()},
        {"muraltoctl", {"desktop"}, {muteServer, "WAYLAND_DISPLAY="}, muteServer.c_str()},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env = {"QT_QPA_PLATFORM="};
        env.insert(env.end(), c.env.begin(), c.env.end());
        const auto r = test::RunProgram(c.program, c.args, env);
        EXPECT_EQ(r.status, 1) << c.program << " " << c.env[0] << " " << c.env[1] << ": " << r.err;
        EXPECT_NE(r.err.find("no display could be opened"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    for (int fd : muteFds)
        close(fd);
    EXPECT_FALSE(InstanceMarker().Exists());
}

// "/E /C /NS" that cannot finish its work ends at once with a failure status, the reason on
// standard error, and the instance marker released, so the next start is not refused.
// "--help" prints the options and ends before anything else (no marker, no window).
TEST(ProgramHelp, PrintsTheOptionTableAndEnds) {
    const auto run = test::RunProgram("muralto", {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, CommandLineHelp());
}

TEST(AutoExitTest, EveryFailureEndsWithAFailureStatus) {
    struct Case {
        const char* what;
        int pictures;
        std::function<void(const test::TempDir&)> breakIt;
        const char* limits; // shell limits the program runs under
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"desktop refuses", 1,
         [](const test::TempDir& home) {
             test::WriteFile(home / "bin/pcmanfm-qt", "#!/bin/sh\necho no desktop >&2\nexit 1\n");
             std::filesystem::permissions(home / "bin/pcmanfm-qt",
                                          std::filesystem::perms::owner_all);
         },
         "", "no desktop"},
        {"wallpaper not writable", 1,
         [](const test::TempDir& home) {
             std::filesystem::create_directories(home / "Wallpaper.bmp");
         },
         "", "Wallpaper.bmp"},
        // A full disk, as the file-size limit gives it: the small wallpaper and the settings
        // fit, the list of 1000 names does not.
        {"data not saved", 1000, [](const test::TempDir&) {}, "trap '' XFSZ; ulimit -f 100; ",
         "BUFFERS.MWF"},
        {"nothing registered", 0, [](const test::TempDir&) {}, "", "表示できる画像がありません"},
    };
    for (const Case& c : cases) {
        test::TempDir home;
        std::filesystem::create_directories(home / "bin");
        std::filesystem::create_directories(home / "runtime");
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        const std::vector<std::string> env = {"MURALTO_HOME=" + home.Path(),
                                              "MURALTO_REGISTRY=" + home / "registry.db",
                                              "XDG_RUNTIME_DIR=" + home / "runtime",
                                              "XDG_CONFIG_HOME=" + home / "config",
                                              "MURALTO_DESKTOP=lxqt",
                                              "PATH=" + home / "bin" + ":" + std::getenv("PATH"),
                                              "PROGRAM=" + std::string(MURALTO_PROGRAM_DIR) +
                                                  "/muralto"};
        std::filesystem::create_directories(home / "pics");
        for (int i = 0; i < c.pictures; ++i)
            test::WriteBitmap(home / ("pics/picture-number-" + std::to_string(i) + ".bmp"), 4, 4,
                              0x336699);
        if (c.pictures) {
            ASSERT_EQ(test::RunProgram("muraltoctl", {"buffer", "add", home / "pics"}, env).status,
                      0);
        }
        c.breakIt(home);
        const auto run = test::RunProgram(
            "/bin/sh", {"-c", std::string(c.limits) + "exec \"$PROGRAM\" /E /C /NS"}, env);
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(home / "runtime/muralto-QX Soft [MURALTO]")) << c.what;
    }
}

} // namespace
} // namespace muralto
