// The compiler's output and the reading of launchers: the launcher's bytes then the
// compiled form, the same file twice, GetSize and the launcher's mark equal to its length,
// launchers of other builds read by their mark, and files that are no launchers of ours
// refused with the reason.
#include "script/CofComp.h"

#include "TestSupport.h"
#include "base/LauncherMark.h"
#include "platform/SharedLibrary.h"
#include "script/RunFile.h"

#include <cstring>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace muralto {
namespace {

// The fixture gives each test the home path used below for sources, outputs and launchers.
class CofCompTest : public test::ProgramTest {};

TEST_F(CofCompTest, TheLauncherAnswersItsOwnLength) {
    const std::string path = std::string(MURALTO_PROGRAM_DIR) + "/dummy";
    const std::string launcher = test::ReadFile(path);
    // The "dummy" file in the program folder must be exactly the bytes RunFileBytes returns.
    EXPECT_EQ(launcher, std::string(RunFileBytes()));
    std::string error;
    const auto library = SharedLibrary::Open(path, error);
    ASSERT_TRUE(library) << error;
    // Opened as a shared library, the launcher exports GetSize, called here as a function taking
    // nothing and returning int. Its answer must equal the file's length.
    auto* getSize = reinterpret_cast<int (*)()>(library->Symbol("GetSize"));
    ASSERT_TRUE(getSize);
    EXPECT_EQ(size_t(getSize()), launcher.size());
    std::string why;
    // LauncherScriptStart gives where the compiled form begins; for the bare launcher that is its
    // own end.
    EXPECT_EQ(LauncherScriptStart(launcher, why), launcher.size()) << why;
    TCommandScript script;
    // The bare launcher: its mark accepted, and no compiled form after it.
    EXPECT_THROW(ReadLauncherScript(std::string(MURALTO_PROGRAM_DIR) + "/dummy", script, why),
                 Exception);
}

TEST_F(CofCompTest, CompilingGivesTheLauncherThenTheFormTwiceTheSame) {
    const std::string source = home / "start.txt";
    test::WriteFile(source, "#\r\n#MURALTO\r\n#\r\n!FOLDERSCAN /p\r\n/E\r\n");
    // CompileScript answers with an empty string when the script compiled with nothing to report.
    EXPECT_EQ(CompileScript(source, home / "a"), "");
    EXPECT_EQ(CompileScript(source, home / "b"), "");
    const std::string a = test::ReadFile(home / "a");
    // Two compilations of one source give identical files, so nothing that varies between runs
    // goes into the output.
    EXPECT_EQ(a, test::ReadFile(home / "b"));
    EXPECT_EQ(a.substr(0, RunFileBytes().size()), std::string(RunFileBytes()));
    EXPECT_EQ(a.substr(RunFileBytes().size(), 4), "TPF0");
    struct stat st {};
    ASSERT_EQ(stat((home / "a").c_str(), &st), 0);
    // The output is written executable: read, write and run for the owner, read and run for group
    // and others.
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    TCommandScript script;
    std::string why;
    // ReadLauncherScript gets the compiled form back from past the launcher's bytes.
    ASSERT_TRUE(ReadLauncherScript(home / "a", script, why)) << why;
    ASSERT_EQ(script.Container().Collection.size(), 1u);
    EXPECT_EQ(script.Container().Commands, std::vector<std::string>{"/E"});
}

TEST_F(CofCompTest, BadSourcesAndOutputsChangeNothing) {
    const std::string source = home / "start.txt";
    test::WriteFile(source, "no header\r\n!FOLDERSCAN /p\r\n");
    // A missing source and an output naming the source itself both throw. The next check shows
    // that the source survives the second.
    EXPECT_THROW(CompileScript(home / "missing.txt", home / "out"), Exception);
    EXPECT_THROW(CompileScript(source, source), Exception);
    EXPECT_EQ(test::ReadFile(source), "no header\r\n!FOLDERSCAN /p\r\n");
    // Without its header the script compiles to nothing, and says so.
    EXPECT_FALSE(CompileScript(source, home / "out").empty());
    const std::string out = test::ReadFile(home / "out");
    EXPECT_EQ(out.size(), RunFileBytes().size() + 37);
    // The launcher's name drops the script name's extension. With no extension (the dot here is in
    // the folder), ".launcher" is added.
    EXPECT_EQ(LauncherNameFor("/s/start.txt"), "/s/start");
    EXPECT_EQ(LauncherNameFor("/s.d/start"), "/s.d/start.launcher");
}

// This build's launcher with its mark's format and length set.
std::string LauncherWithMark(uint32_t format, uint32_t length) {
    // Precondition: the mark text is found in this build's launcher, so at is not npos. The struct
    // is copied over it in place: the same eight letters, then the given format and length.
    std::string launcher(RunFileBytes());
    const size_t at = launcher.find(kLauncherMarkText);
    const LauncherMark mark = {{'M', 'R', 'L', 'T', 'L', 'N', 'C', 'H'}, format, length};
    std::memcpy(launcher.data() + at, &mark, sizeof mark);
    return launcher;
}

// The text's compiled form, with LoadText's answer left unchecked.
std::string CompiledForm(const std::string& text) {
    TCommandScript script;
    script.LoadText(text);
    TMemoryStream stream;
    script.SaveCompiled(stream);
    return std::string(stream.Bytes());
}

// A launcher made by an older build, before the format number, and one of this format
// whose bytes are not this build's: both are read.
TEST_F(CofCompTest, LaunchersOfOtherBuildsAreReadByTheirMark) {
    const std::string old = std::string(MURALTO_TEST_DATA) + "/script/old-launcher";
    std::string changed(RunFileBytes());
    // Flipping one bit makes the bytes differ from RunFileBytes. Reading cannot match them against
    // this build and has to go by the mark.
    changed[40] ^= 1; // another build: its section headers elsewhere
    test::WriteFile(home / "other", changed + CompiledForm("#\r\n#MURALTO\r\n#\r\n"
                                                           "!HIDEWINDOW;\r\n/E\r\n"));
    for (const std::string& launcher : {old, home / "other"}) {
        TCommandScript script;
        std::string why;
        ASSERT_TRUE(ReadLauncherScript(launcher, script, why)) << launcher << ": " << why;
        EXPECT_FALSE(script.Container().Collection.empty()) << launcher;
        EXPECT_EQ(script.Container().Commands.front(), "/E") << launcher;
    }
    TCommandScript script;
    std::string why;
    // The old launcher carries two items and the option lines "/E" and "/NS".
    ASSERT_TRUE(ReadLauncherScript(old, script, why));
    ASSERT_EQ(script.Container().Collection.size(), 2u);
    EXPECT_EQ(script.Container().Commands, (std::vector<std::string>{"/E", "/NS"}));
}

TEST_F(CofCompTest, FilesThatAreNotOurLaunchersAreRefusedWithTheReason) {
    const std::string form = CompiledForm("#\r\n#MURALTO\r\n#\r\n!HIDEWINDOW;\r\n");
    const std::string own(RunFileBytes());
    // Offset of the mark in this build's launcher; the cases below cut the launcher at it or
    // rewrite it.
    const size_t mark = own.find(kLauncherMarkText);
    const char* const noMark = "carries no launcher mark: it is not a launcher made by Muralto";
    // The shell script and the first 100 bytes lack the mark text. A cut 10 bytes into the mark, a
    // format of 0, and a length that runs past the file's end or ends 4 bytes into the mark are
    // all called damaged. Format kLauncherFormat + 1 is named in the message, with kLauncherFormat
    // as the highest format read: 3 and 2.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"program", "#!/bin/sh\nexec muralto\n", noMark},
        {"short", own.substr(0, 100), noMark},
        {"cut", own.substr(0, mark + 10), "has a damaged launcher mark"},
        {"newer", LauncherWithMark(kLauncherFormat + 1, uint32_t(own.size())) + form,
         "is a launcher of format 3, newer than this Muralto reads (up to 2)"},
        {"no-format", LauncherWithMark(0, uint32_t(own.size())) + form,
         "has a damaged launcher mark"},
        {"too-long",
         LauncherWithMark(kLauncherFormat, uint32_t(own.size() + form.size() + 1)) + form,
         "has a damaged launcher mark"},
        {"too-short", LauncherWithMark(kLauncherFormat, uint32_t(mark + 4)) + form,
         "has a damaged launcher mark"},
    };
    for (const auto& c : cases) {
        test::WriteFile(home / c.name, c.bytes);
        TCommandScript script;
        std::string why;
        EXPECT_FALSE(ReadLauncherScript(home / c.name, script, why)) << c.name;
        // Each reason is the file's path, a space, then the text.
        EXPECT_EQ(why, home / c.name + " " + c.reason) << c.name;
    }
    TCommandScript script;
    std::string why;
    // A missing file returns false with "is not there", unlike the bare launcher above, which
    // throws.
    EXPECT_FALSE(ReadLauncherScript(home / "none", script, why));
    EXPECT_EQ(why, home / "none" + " is not there");
}

// The dialog proposes the output beside the script, keeps what is typed as typed (case
// included) and compiles as the function does.
TEST_F(CofCompTest, TheCompilerDialogKeepsTheOutputAsTyped) {
    const std::string source = home / "Start.txt";
    test::WriteFile(source, "#\r\n#MURALTO\r\n#\r\n!HIDEWINDOW;\r\n");
    TCompiler dialog;
    dialog.SetSource(QString::fromStdString(source));
    auto* output = dialog.findChild<QLineEdit*>("OutputEdit");
    // The proposed output sits beside the source, named after it without ".txt", with its case
    // kept.
    EXPECT_EQ(output->text().toStdString(), home / "Start");
    dialog.SetOutput(QString::fromStdString(home / "MyLauncher"));
    EXPECT_EQ(output->text().toStdString(), home / "MyLauncher");
    // The tool tip follows the field's text.
    EXPECT_EQ(output->toolTip(), output->text());
    const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        dialog.show();
        dialog.grab().save(folder + "/compiler.png");
    }
    QString said;
    // Queued before the click. The compile shows a modal box, whose event loop runs this timer;
    // the timer reads the box's text and presses OK so the click can return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    dialog.findChild<QPushButton*>("CompileButton")->click();
    EXPECT_EQ(said, "コンパイル終了");
    EXPECT_EQ(test::ReadFile(home / "MyLauncher").substr(0, RunFileBytes().size()),
              std::string(RunFileBytes()));
}

} // namespace
} // namespace muralto
