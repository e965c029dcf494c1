/*
 * Tests TMonitoring and its use by the wallpaper buffer. Folders get an index from AddFolder,
 * watching starts with SetActive(true), and each Poll hands every changed folder to OnChange once,
 * in the list's order. Changes made while the monitoring is off are dropped, while changes made
 * during a rest are held until the rest ends. A TFileBuffer's OnChangeDir sees the same reports,
 * and the tests use it to register new pictures. The last test covers a registration stopped by
 * its progress callback.
 */
#include "buffer/DirMon.h"

#include "TestSupport.h"
#include "buffer/MWBuf.h"
#include "core/DataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace muralto {
namespace {

namespace fs = std::filesystem;

class DirMonTest : public test::ProgramTest {
protected:
    // Folders handed to OnChange, in the order they came.
    std::vector<std::string> reported;
    void Watch(TMonitoring& m) {
        m.OnChange = [this](const std::string& folder) { reported.push_back(folder); };
    }
};

TEST_F(DirMonTest, EachChangedFolderOncePerPoll) {
    TMonitoring m;
    Watch(m);
    std::vector<std::string> folders;
    // AddFolder returns the new entry's index, 0 to 69 here.
    for (int i = 0; i < 70; ++i) {
        folders.push_back(home / ("f" + std::to_string(i)));
        fs::create_directories(folders.back());
        EXPECT_EQ(m.AddFolder(folders.back(), true), i);
    }
    // Adding a path already in the list adds nothing and returns its index.
    EXPECT_EQ(m.AddFolder(folders[3], true), 3);
    EXPECT_EQ(m.AddFolder(home / "F3", true), 70); // another text: another watch, never fires
    m.SetActive(true);
    // Folder 69 is written five times and folder 0 only after, yet one report each is expected,
    // folder 0 first, in list order.
    for (int k = 0; k < 5; ++k)
        test::WriteFile(folders[69] + "/x" + std::to_string(k) + ".bmp", "x");
    test::WriteFile(folders[0] + "/y.bmp", "y");
    m.Poll();
    EXPECT_EQ(reported, (std::vector<std::string>{folders[0], folders[69]}));
    reported.clear();
    // A second poll with no new writes reports nothing, so each poll takes up its changes.
    m.Poll();
    EXPECT_TRUE(reported.empty());
}

// Reports follow the list's order whatever order the system gives; the handler may change
// the list meanwhile; a monitoring turned off watches nothing.
TEST_F(DirMonTest, ReportsInListOrderWhileTheHandlerChangesTheList) {
    // The monitoring owns the fake, and the reference is kept to feed it changes and to read what
    // it watches.
    auto fake = std::make_unique<FakeFolderWatcher>();
    FakeFolderWatcher& watcher = *fake;
    TMonitoring m(std::move(fake));
    m.OnChange = [&](const std::string& folder) {
        reported.push_back(folder);
        // On the first report, with all three folders still listed, the handler removes /a, so the
        // list shrinks while Poll walks it and /c must still be told.
        if (m.Count() == 3)
            m.RemoveFolder(0);
    };
    for (const char* folder : {"/a", "/b", "/c"})
        m.AddFolder(folder, true);
    m.SetActive(true);
    EXPECT_EQ(watcher.watched.size(), 3u);
    // The fake gives /c before /a, but the reports must come as /a then /c.
    watcher.changed = {"/c", "/a"};
    m.Poll();
    EXPECT_EQ(reported, (std::vector<std::string>{"/a", "/c"}));
    EXPECT_EQ(m.Count(), 2);
    // Turning the monitoring off is expected to drop every watch from the fake.
    m.SetActive(false);
    EXPECT_TRUE(watcher.watched.empty());
}

TEST_F(DirMonTest, ChangesWhileOffAreForgotten) {
    TMonitoring m;
    Watch(m);
    fs::create_directories(home / "w");
    m.AddFolder(home / "w", true);
    test::WriteFile(home / "w/a.bmp", "a"); // the monitoring itself is off
    m.SetActive(true);
    // a.bmp was written before the monitoring was turned on, so this poll reports nothing.
    m.Poll();
    EXPECT_TRUE(reported.empty());
    m.SetActive(false);
    test::WriteFile(home / "w/b.bmp", "b");
    m.SetActive(true);
    m.Poll();
    EXPECT_TRUE(reported.empty());
    // Once the monitoring is on, a rename counts as one change.
    fs::rename(home / "w/b.bmp", home / "w/c.bmp");
    m.Poll();
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(DirMonTest, ChangesWhileRestingAreToldAfterTheRest) {
    TMonitoring m;
    Watch(m);
    fs::create_directories(home / "w");
    m.AddFolder(home / "w", true);
    m.SetActive(true);
    m.SetResting(true);
    test::WriteFile(home / "w/a.bmp", "a");
    m.Poll(); // a poll already queued when the dialog opened
    EXPECT_TRUE(reported.empty());
    // The change held during the rest is told at the first poll after it.
    m.SetResting(false);
    m.Poll();
    EXPECT_EQ(reported, (std::vector<std::string>{home / "w"}));
}

// Another process's save makes the program load the data again: a picture that arrived
// since the last poll is still told, as the watch stays open.
TEST_F(DirMonTest, AReloadKeepsWhatTheWatchNoticed) {
    fs::create_directories(home / "w");
    TFileBuffer& buffer = WallpaperBuffer();
    buffer.AddFolder(home / "w");
    buffer.Monitoring.SetActive(true);
    SaveData();
    // The handler is set after the save, so the reload below must not need it saved.
    buffer.OnChangeDir = [this](TCustomFileBuffer&, const std::string& folder) {
        reported.push_back(folder);
    };
    test::WriteFile(home / "w/a.bmp", "a");
    ResetDataFileStates();
    LoadData();
    // Reloading keeps one folder, not the old one and a new copy.
    EXPECT_EQ(buffer.FolderCount(), 1);
    buffer.Monitoring.Poll();
    EXPECT_EQ(reported, (std::vector<std::string>{home / "w"}));
}

TEST_F(DirMonTest, SubTreesFollowNewFoldersAndMissingFoldersStaySilent) {
    TMonitoring m;
    Watch(m);
    // Sub-tree watching is set before the folder is added.
    m.SetWatchSubTree(true);
    fs::create_directories(home / "tree/a");
    m.AddFolder(home / "tree", true);
    // A folder that does not exist is added without a report and stays silent.
    m.AddFolder(home / "not-there", true);
    m.SetActive(true);
    fs::create_directories(home / "tree/a/new");
    m.Poll();
    // Whatever the new folder's creation caused is cleared, so only the picture written inside it
    // is checked.
    reported.clear();
    test::WriteFile(home / "tree/a/new/p.bmp", "p");
    m.Poll();
    // A change deep in the tree is told as the watched top folder.
    EXPECT_EQ(reported, (std::vector<std::string>{home / "tree"}));
}

// The program's binding: new pictures in watched wallpaper folders are registered, what
// is still there stays, and other files are not taken.
TEST_F(DirMonTest, WatchedWallpaperFoldersRegisterExactlyTheNewPictures) {
    TFileBuffer& buffer = WallpaperBuffer();
    buffer.SetMask("*.bmp;*.jpg");
    buffer.Monitoring.SetWatchSubTree(true);
    buffer.OnChangeDir = [](TCustomFileBuffer& b, const std::string& folder) {
        // The handler registers the changed folder's pictures that are not yet in the buffer.
        static_cast<TFileBuffer&>(b).RegisterNewIn(folder, true, false);
    };
    std::vector<std::string> folders;
    for (int i = 0; i < 70; ++i) {
        folders.push_back(home / ("album" + std::to_string(i)));
        fs::create_directories(folders.back() + "/sub");
        test::WriteFile(folders.back() + "/old.bmp", "o");
        buffer.AddFolder(folders.back());
    }
    // Before polling, only album0's old.bmp is registered.
    buffer.AddFileEx(folders[0] + "/old.bmp", 0, true, false);
    buffer.Monitoring.SetActive(true);
    test::WriteFile(folders[1] + "/new.jpg", "n");                     // created
    test::WriteFile(folders[2] + "/tmp.part", "t");                    // not a picture
    fs::rename(folders[2] + "/tmp.part", folders[2] + "/renamed.bmp"); // given a picture name
    test::WriteFile(folders[69] + "/sub/deep.bmp", "d");               // in a sub-folder
    std::ofstream(folders[0] + "/old.bmp", std::ios::app) << "more";   // written again
    buffer.Monitoring.Poll();
    // Every matching picture of a changed folder is registered: album1 and album2 also gain their
    // old.bmp. The appended album0 file is kept only once, tmp.part stays out, and albums 3 to 68
    // gain nothing.
    std::vector<std::string> expected = {folders[0] + "/old.bmp",      folders[1] + "/new.jpg",
                                         folders[1] + "/old.bmp",      folders[2] + "/old.bmp",
                                         folders[2] + "/renamed.bmp",  folders[69] + "/old.bmp",
                                         folders[69] + "/sub/deep.bmp"};
    std::vector<std::string> names = buffer.Files.Names();
    // Both lists are sorted because only the set of names is checked, not the order of
    // registration.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    buffer.Monitoring.SetActive(false);
    buffer.Monitoring.Clear();
}

TEST_F(DirMonTest, StoppedRegistrationKeepsWhatWasDone) {
    TFileBuffer buffer;
    buffer.SetMask("*.*");
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("/p/" + std::to_string(1000 + i) + ".bmp");
    buffer.AddFilesEx(names, 0, true, false,
                      [](TCustomFileBuffer&, int, bool& stop, const std::string&, int,
                         int position) { stop = position == 49; });
    EXPECT_EQ(buffer.Count(), 50);
    EXPECT_EQ(buffer.UpdateCount(), 0);
}

} // namespace
} // namespace muralto
