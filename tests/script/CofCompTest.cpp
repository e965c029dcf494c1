// The compiler's output and the reading of launchers: the launcher's bytes then the
// compiled form, the same file twice, GetSize equal to the launcher's length, and files
// that are not our launchers never loaded.
#include "script/CofComp.h"

#include "TestSupport.h"
#include "platform/SharedLibrary.h"
#include "script/RunFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace muralto {
namespace {

class CofCompTest : public test::ProgramTest {};

TEST_F(CofCompTest, TheLauncherAnswersItsOwnLength) {
    const std::string path = std::string(MURALTO_PROGRAM_DIR) + "/dummy";
    const std::string launcher = test::ReadFile(path);
    EXPECT_EQ(launcher, std::string(RunFileBytes()));
    std::string error;
    const auto library = SharedLibrary::Open(path, error);
    ASSERT_TRUE(library) << error;
    auto* getSize = reinterpret_cast<int (*)()>(library->Symbol("GetSize"));
    ASSERT_TRUE(getSize);
    EXPECT_EQ(size_t(getSize()), launcher.size());
    TCommandScript script;
    std::string why;
    // The bare launcher: loaded, GetSize accepted, and no compiled form after it.
    EXPECT_THROW(ReadLauncherScript(std::string(MURALTO_PROGRAM_DIR) + "/dummy", script, why),
                 Exception);
}

TEST_F(CofCompTest, CompilingGivesTheLauncherThenTheFormTwiceTheSame) {
    const std::string source = home / "start.txt";
    test::WriteFile(source, "#\r\n#MURALTO\r\n#\r\n!FOLDERSCAN /p\r\n/E\r\n");
    EXPECT_EQ(CompileScript(source, home / "a"), "");
    EXPECT_EQ(CompileScript(source, home / "b"), "");
    const std::string a = test::ReadFile(home / "a");
    EXPECT_EQ(a, test::ReadFile(home / "b"));
    EXPECT_EQ(a.substr(0, RunFileBytes().size()), std::string(RunFileBytes()));
    EXPECT_EQ(a.substr(RunFileBytes().size(), 4), "TPF0");
    struct stat st {};
    ASSERT_EQ(stat((home / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    TCommandScript script;
    std::string why;
    ASSERT_TRUE(ReadLauncherScript(home / "a", script, why)) << why;
    ASSERT_EQ(script.Container().Collection.size(), 1u);
    EXPECT_EQ(script.Container().Commands, std::vector<std::string>{"/E"});
}

TEST_F(CofCompTest, BadSourcesAndOutputsChangeNothing) {
    const std::string source = home / "start.txt";
    test::WriteFile(source, "no header\r\n!FOLDERSCAN /p\r\n");
    EXPECT_THROW(CompileScript(home / "missing.txt", home / "out"), Exception);
    EXPECT_THROW(CompileScript(source, source), Exception);
    EXPECT_EQ(test::ReadFile(source), "no header\r\n!FOLDERSCAN /p\r\n");
    // Without its header the script compiles to nothing, and says so.
    EXPECT_FALSE(CompileScript(source, home / "out").empty());
    const std::string out = test::ReadFile(home / "out");
    EXPECT_EQ(out.size(), RunFileBytes().size() + 37);
    EXPECT_EQ(LauncherNameFor("/s/start.txt"), "/s/start");
    EXPECT_EQ(LauncherNameFor("/s.d/start"), "/s.d/start.launcher");
}

TEST_F(CofCompTest, FilesThatAreNotOurLaunchersAreNeverLoaded) {
    std::string changed(RunFileBytes());
    changed[changed.size() / 2] ^= 1;
    test::WriteFile(home / "changed", changed);
    test::WriteFile(home / "short", std::string(RunFileBytes().substr(0, 100)));
    for (const std::string& file : {home / "changed", home / "short", home / "none"}) {
        TCommandScript script;
        std::string why;
        EXPECT_FALSE(ReadLauncherScript(file, script, why)) << file;
        EXPECT_NE(why.find("is not a launcher made by this Muralto"), std::string::npos) << why;
    }
}

// The dialog proposes the output beside the script, keeps what is typed as typed (case
// included) and compiles as the function does.
TEST_F(CofCompTest, TheCompilerDialogKeepsTheOutputAsTyped) {
    const std::string source = home / "Start.txt";
    test::WriteFile(source, "#\r\n#MURALTO\r\n#\r\n!HIDEWINDOW;\r\n");
    TCompiler dialog;
    dialog.SetSource(QString::fromStdString(source));
    auto* output = dialog.findChild<QLineEdit*>("OutputEdit");
    EXPECT_EQ(output->text().toStdString(), home / "Start");
    dialog.SetOutput(QString::fromStdString(home / "MyLauncher"));
    EXPECT_EQ(output->text().toStdString(), home / "MyLauncher");
    EXPECT_EQ(output->toolTip(), output->text());
    const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        dialog.show();
        dialog.grab().save(folder + "/compiler.png");
    }
    QString said;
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
