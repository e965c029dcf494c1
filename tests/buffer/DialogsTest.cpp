// The progress window and the watched-folder dialog, on Qt's offscreen platform.
#include "buffer/MoniDlg.h"
#include "buffer/PrgDlg.h"

#include "TestSupport.h"
#include "settings/Options.h"

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace muralto {
namespace {

// Adds a screenshot helper to test::ProgramTest; the tests below use the fixture's home folder and
// buffers.
class DialogsTest : public test::ProgramTest {
protected:
    // Saves what a window looks like when MURALTO_SCREENSHOT_DIR names a folder.
    static void Look(QWidget& window, const char* name) {
        // Unless the variable names a folder, the window is neither shown nor saved, so the tests
        // run without side effects.
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // The window is shown before grab() so that the grabbed image holds the laid-out
            // window.
            window.show();
            window.grab().save(folder + "/" + name + ".png");
        }
    }
};

TEST_F(DialogsTest, AbortStopsARegistrationBetweenTwoFiles) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("/pictures/" + std::to_string(1000 + i) + ".bmp");
    TProgDlg dialog;
    int seen = 0;
    // The work runs inside Run and gets the dialog's progress and folder events; the progress
    // event is forwarded so the dialog can move its gauge and label and hand back the abort
    // through stop.
    dialog.Run("登録中...", paCopyFiles, [&](const TProgressEvent& progress, const TFolderEvent&) {
        WallpaperBuffer().AddFilesEx(names, 0, true, false,
                                     [&](TCustomFileBuffer& b, int total, bool& stop,
                                         const std::string& name, int index, int position) {
                                         // On the 30th call the abort button is clicked before the
                                         // call is forwarded, so that forwarded call is the one
                                         // that sets stop. The test expects 30 entries, a gauge
                                         // maximum equal to the total of 100, and the label left
                                         // at names[29].
                                         if (++seen == 30) {
                                             Look(dialog, "progress");
                                             dialog.findChild<QPushButton*>("AbortButton")->click();
                                         }
                                         progress(b, total, stop, name, index, position);
                                     });
        return 0;
    });
    EXPECT_EQ(WallpaperBuffer().Count(), 30);
    EXPECT_EQ(dialog.GaugeMaximum(), 100);
    EXPECT_EQ(dialog.LabelText(), QString::fromStdString(names[29]));
    EXPECT_EQ(dialog.windowTitle(), "登録中...");
}

// Deleting entries: its own caption and fixed text, no abort, the gauge per entry; and a
// folder's search in a scan hands the animation back to the work's own.
TEST_F(DialogsTest, DeletionAndTheAnimationAfterAFolder) {
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
        names.push_back(home / ("p" + std::to_string(i) + ".bmp"));
    WallpaperBuffer().AddFilesEx(names, 0, true, false, nullptr);
    WallpaperBuffer().AddStock(home / "stocked.bmp");
    // With this switch on, DeleteRegisteredFiles is expected to show a TProgDlg, which the
    // zero-delay timer below can only reach while the event loop turns during the deletion.
    Setting().SetFileWindowBool(0, true);
    // The stocked name is added so that one call removes both kinds of entry; the check after it
    // wants both counts at zero.
    names.push_back(home / "stocked.bmp");
    bool checked = false;
    // A zero-delay single shot fires on the next pass of the event loop, which is inside the
    // deletion's window.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TProgDlg*>(w)) {
                Look(*dialog, "deletion");
                EXPECT_EQ(dialog->windowTitle(), "消去中...");
                EXPECT_EQ(dialog->LabelText(), "登録データを削除しています。");
                EXPECT_FALSE(dialog->AbortEnabled());
                checked = true;
            }
    });
    DeleteRegisteredFiles(nullptr, names);
    EXPECT_EQ(WallpaperBuffer().Count() + WallpaperBuffer().StockCount(), 0);

    TProgDlg dialog;
    // It starts at the folder animation, so the check fails if the work never reads the dialog's
    // animation.
    TProgAnimation afterFolder = paFindFolder;
    dialog.Run("登録中...", paCopyFiles,
               [&](const TProgressEvent& progress, const TFolderEvent& folder) {
                   bool stop = false;
                   // The folder event switches the window to the folder search; the progress event
                   // after it is expected to put back paCopyFiles.
                   folder(WallpaperBuffer(), "/pictures");
                   progress(WallpaperBuffer(), 1, stop, "/pictures/a.bmp", 0, 1);
                   afterFolder = dialog.Animation();
                   return 0;
               });
    EXPECT_EQ(afterFolder, paCopyFiles);
    EXPECT_TRUE(checked); // the window was seen while it worked
}

TEST_F(DialogsTest, CheckCountsTheSameWithAndWithoutTheWindow) {
    for (const bool window : {false, true}) {
        // The buffer is emptied on each pass so that both passes start from the same three
        // entries.
        WallpaperBuffer().Clear();
        // Only kept.bmp exists on disk, so the two gone files are the ones expected to be found
        // vanished.
        test::WriteFile(home / "kept.bmp", "x");
        for (const char* name : {"kept.bmp", "gone1.bmp", "gone2.bmp"})
            WallpaperBuffer().AddFileEx(home / name, 0, true, false);
        Setting().SetFileWindowBool(0, window);
        // Streaming the flag names the failing pass.
        EXPECT_EQ(CheckVanishedFiles(nullptr), 2) << window;
        EXPECT_EQ(WallpaperBuffer().Count(), 1);
    }
}

TEST_F(DialogsTest, WatchedFolderPages) {
    namespace fs = std::filesystem;
    for (const char* f : {"a", "b", "c", "d"})
        fs::create_directories(home / f);
    WallpaperBuffer().AddFolder(home / "a");
    WaveBuffer().AddFolder(home / "b");
    TFolderMoniter1 dialog;
    Look(dialog, "folders");
    EXPECT_EQ(dialog.windowTitle(), "監視フォルダの設定");
    // List 0 shows the wallpaper buffer's folders and list 1 the wave buffer's, one each from the
    // setup.
    ASSERT_EQ(dialog.List(0)->count(), 1);
    ASSERT_EQ(dialog.List(1)->count(), 1);
    dialog.AddFolder(0, home / "A"); // the same folder in other letters: not twice
    // Replacing the chooser lets the Add button run without a folder picker.
    dialog.ChooseFolder = [&](QWidget*) { return QString::fromStdString(home / "c"); };
    dialog.findChild<QPushButton*>("WallAdd")->click();
    // Two folders: a from the setup and c from the button, with A not added.
    EXPECT_EQ(WallpaperBuffer().FolderCount(), 2);

    // Dropping a file and a folder from a file manager: the folder is watched.
    test::WriteFile(home / "file.bmp", "x");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(home / "d")),
                  QUrl::fromLocalFile(QString::fromStdString(home / "file.bmp"))});
    dialog.Drop(mime);
    // Only the folder of the two dropped URLs is added, at index 2 after a and c.
    EXPECT_EQ(WallpaperBuffer().FolderCount(), 3);
    EXPECT_EQ(WallpaperBuffer().Folders(2), home / "d");

    dialog.findChild<QPushButton*>("WallDelete")->click(); // nothing selected: nothing goes
    EXPECT_EQ(WallpaperBuffer().FolderCount(), 3);
    // Items 0 and 2 are a and d, which leaves c alone at index 0.
    dialog.List(0)->item(0)->setSelected(true);
    dialog.List(0)->item(2)->setSelected(true);
    dialog.findChild<QPushButton*>("WallDelete")->click();
    ASSERT_EQ(WallpaperBuffer().FolderCount(), 1);
    EXPECT_EQ(WallpaperBuffer().Folders(0), home / "c");
    EXPECT_EQ(dialog.List(0)->count(), 1);
}

} // namespace
} // namespace muralto
