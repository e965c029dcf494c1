// Many processes writing one group's data at once, and muraltoctl beside the running
// program: no change made by any of them is lost.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace muralto {
namespace {

class ConcurrentWritersTest : public ::testing::Test {
protected:
    // Every variable points inside the temporary home, so no run touches the user's own data. PATH
    // puts the program folder first, which lets the shell scripts below call muraltoctl by its
    // bare name.
    std::vector<std::string> Environment() const {
        return {"MURALTO_HOME=" + home.Path(),
                "MURALTO_REGISTRY=" + home / "registry.db",
                "XDG_DATA_HOME=" + home / "xdg-data",
                "XDG_RUNTIME_DIR=" + home / "runtime",
                "MURALTO_DESKTOP=none",
                "PATH=" + std::string(MURALTO_PROGRAM_DIR) + ":" + std::getenv("PATH")};
    }
    // Runs muraltoctl as its own process with that environment and hands back its exit status and
    // captured output.
    test::ProcessResult Ctl(const std::vector<std::string>& args) {
        return test::RunProgram("muraltoctl", args, Environment());
    }
    // Runs the script under /bin/sh -c with the same environment, so the jobs it starts with & are
    // separate processes that run at the same time.
    test::ProcessResult Shell(const std::string& script) {
        return test::RunProgram("/bin/sh", {"-c", script}, Environment());
    }
    // A folder of `count` small pictures.
    void Pictures(const std::string& folder, int count) {
        // Each picture is a 2 x 2 bitmap of one colour, named 0.bmp, 1.bmp and so on, so each name
        // in a folder is distinct and each file counts as a new registration.
        std::filesystem::create_directories(home / folder);
        for (int i = 0; i < count; ++i)
            test::WriteBitmap(home / (folder + "/" + std::to_string(i) + ".bmp"), 2, 2, 0x102030);
    }
    // "buffer list" prints one line per registered picture, so counting newlines counts
    // registrations. An empty list gives 0.
    int Registered() {
        const std::string list = Ctl({"buffer", "list"}).out;
        return int(std::count(list.begin(), list.end(), '\n'));
    }
    // XDG_RUNTIME_DIR points at this folder. The XDG base directory rules expect it to be owned by
    // the user with mode 0700, which owner_all sets.
    void SetUp() override {
        std::filesystem::create_directories(home / "runtime");
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    }
    test::TempDir home;
};

// 900 registrations, 10 patterns and 10 settings writes from five concurrent jobs. Every count and
// final value is checked, so a write that overwrote another's change would show up as a shortfall.
TEST_F(ConcurrentWritersTest, ParallelCommandsKeepEveryChange) {
    for (const char* folder : {"a", "b", "c"})
        Pictures(folder, 300);
    // Runs once on its own before any parallel command and must succeed, so a failure here is not
    // mistaken for a change lost to a concurrent writer.
    ASSERT_EQ(Ctl({"group", "list"}).status, 0);
    // Three registrations, ten settings and ten patterns, all at once.
    const auto r = Shell("cd \"$MURALTO_HOME\"\n"
                         "for f in a b c; do muraltoctl buffer add \"$PWD/$f\" > $f.out & done\n"
                         "(for i in 1 2 3 4 5 6 7 8 9 10; do\n"
                         "  muraltoctl patterns add calendar p$i > /dev/null || exit 1; done) &\n"
                         "(for i in 1 2 3 4 5; do\n"
                         "  muraltoctl settings set Minute $((i + 20)) || exit 1\n"
                         "  muraltoctl settings set Quality $((i + 80)) || exit 1; done) &\n"
                         "wait\ncat a.out b.out c.out\n");
    // On failure, the scripts' standard error is printed to help find which job broke.
    ASSERT_EQ(r.status, 0) << r.err;
    // Each "buffer add" wrote its count to its own file, and cat joins them in a, b, c order. The
    // expected text does not depend on which add finished first.
    EXPECT_EQ(r.out, "300 added\n300 added\n300 added\n");
    // Three folders of 300 pictures each: 3 x 300 = 900 lines, none lost to a concurrent write.
    EXPECT_EQ(Registered(), 900);
    const std::string patterns = Ctl({"patterns", "list", "calendar"}).out;
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(patterns.find("p" + std::to_string(i)), std::string::npos) << patterns;
    // The settings loop runs its sets one after another, so the last round wins. For i = 5, Minute
    // is 5 + 20 = 25 and Quality is 5 + 80 = 85.
    EXPECT_EQ(Ctl({"settings", "get", "Minute"}).out, "25\n");
    EXPECT_EQ(Ctl({"settings", "get", "Quality"}).out, "85\n");
}

// Sixteen groups added at once: every one is listed, with its data folder.
TEST_F(ConcurrentWritersTest, ParallelGroupChangesKeepEveryGroup) {
    ASSERT_EQ(Ctl({"group", "list"}).status, 0);
    // "wait %i" waits for job i and returns its status, so any one failing "group add" makes the
    // script exit with 1.
    const auto r = Shell("for i in $(seq 16); do muraltoctl group add g$i > /dev/null & done\n"
                         "for i in $(seq 16); do wait %$i || exit 1; done\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string groups = Ctl({"group", "list"}).out;
    // 17 lines: the Default group plus the 16 added ones.
    EXPECT_EQ(std::count(groups.begin(), groups.end(), '\n'), 17) << groups;
    for (int i = 1; i <= 16; ++i) {
        // The tab after the name stops "g1" from matching the lines of g10 to g16.
        EXPECT_NE(groups.find("g" + std::to_string(i) + "\t"), std::string::npos) << groups;
        // Each added group must also have its own folder under Data, named after the group.
        EXPECT_TRUE(std::filesystem::is_directory(home / ("Data/g" + std::to_string(i))));
    }
}

// muraltoctl changes the list, a setting and a pattern while the program runs. After the program
// stops, all three must still be stored, so its shutdown must not write back older data over them.
TEST_F(ConcurrentWritersTest, TheRunningProgramKeepsWhatMuraltoctlChanged) {
    Pictures("a", 3);
    ASSERT_EQ(Ctl({"buffer", "add", home / "a"}).status, 0);
    QProcess program;
    // Starts from the test's own environment and overlays the temporary-home variables. The
    // offscreen Qt platform lets the program run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const std::string& setting : Environment()) {
        // Splits each entry at its first '=', so a value that itself holds '=' is kept whole.
        const size_t eq = setting.find('=');
        env.insert(QString::fromStdString(setting.substr(0, eq)),
                   QString::fromStdString(setting.substr(eq + 1)));
    }
    program.setProcessEnvironment(env);
    program.start(QString(MURALTO_PROGRAM_DIR) + "/muralto", {"/NS", "/C"});
    // Polls up to 100 times, 50 ms apart (about five seconds), for the wallpaper file.
    // waitForFinished serves only as the sleep here.
    ASSERT_TRUE(program.waitForStarted());
    // The program is up once its start-up change wrote the wallpaper.
    for (int i = 0; i < 100 && !std::filesystem::exists(home / "Wallpaper.bmp"); ++i)
        program.waitForFinished(50);

    Pictures("b", 5);
    EXPECT_EQ(Ctl({"buffer", "add", home / "b"}).out, "5 added\n");
    EXPECT_EQ(Ctl({"settings", "set", "Minute", "42"}).status, 0);
    EXPECT_EQ(Ctl({"patterns", "add", "date", "mine"}).status, 0);

    // On Unix, terminate sends SIGTERM. Exit code 0 then means the program handled the signal and
    // shut down normally.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // 3 pictures registered before the program started plus 5 added while it ran: 3 + 5 = 8.
    EXPECT_EQ(Registered(), 8);
    EXPECT_EQ(Ctl({"settings", "get", "Minute"}).out, "42\n");
    EXPECT_NE(Ctl({"patterns", "list", "date"}).out.find("mine"), std::string::npos);
}

} // namespace
} // namespace muralto
