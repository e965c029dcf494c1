/*
 * Exercises TFileBuffer: registering files and folder trees under a mask, the draw that hands out
 * each registered file once per cycle through Remain, the dropping of vanished files, the stock
 * that holds records aside, and filtering, statistics and name search. Each test starts from the
 * fixture's buffer, which accepts any name, and writes its files into the fixture's home folder.
 * Records are reached through Data(index), so attributes set on a record are checked again after
 * later calls. Several tests delete files from disk between registration and a draw or an
 * existence check.
 */
#include "buffer/MWBuf.h"

#include "TestSupport.h"
#include "core/CmdParam.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace muralto {
namespace {

class MWBufTest : public test::ProgramTest {
protected:
    // Any name passes "*.*", even one without an extension, so tests that need a narrower mask set
    // their own.
    MWBufTest() { buffer.SetMask("*.*"); }
    // Registers existing files named in the home folder.
    std::vector<std::string> MakeFiles(std::initializer_list<const char*> names) {
        std::vector<std::string> paths;
        for (const char* name : names) {
            // Each file is written with one byte so it exists when registered, and the returned
            // paths keep the order of the names given.
            paths.push_back(home / name);
            test::WriteFile(paths.back(), "x");
        }
        return paths;
    }
    TFileBuffer buffer;
};

TEST_F(MWBufTest, RegisteringTwiceKeepsOneRecordAndItsAttributes) {
    const auto files = MakeFiles({"a.bmp"});
    // A second registration of the same name returns the first index and changes nothing: the
    // style 3 passed below is ignored, and the Brightness set on the record survives.
    const int first = buffer.AddFileEx(files[0], 1, true, false);
    buffer.Data(first)->Data.Brightness = 42;
    const int second = buffer.AddFileEx(files[0], 3, true, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(buffer.Count(), 1);
    EXPECT_EQ(buffer.Data(first)->Data.ShowStyle, 1);
    EXPECT_EQ(buffer.Data(first)->Data.Brightness, 42);
}

TEST_F(MWBufTest, FolderTreeIsRegisteredWhileReadAndAStopKeepsWhatWasRegistered) {
    for (int folder = 0; folder < 5; ++folder) {
        const std::string path = home / ("tree/f" + std::to_string(folder));
        std::filesystem::create_directories(path);
        // Files 0 and 5 of each folder get .txt, so each folder holds 8 bitmaps and the tree holds
        // 5 × 8 = 40 that the mask admits.
        for (int file = 0; file < 10; ++file)
            test::WriteFile(path + "/p" + std::to_string(file) + (file % 5 ? ".bmp" : ".txt"), "x");
    }
    buffer.SetMask("*.bmp");
    std::vector<std::string> listed;
    buffer.Extention.ListFilesRecursive(home / "tree", listed);
    ASSERT_EQ(listed.size(), 40u);

    // Registration follows the order of the recursive listing, gives each record the style 3
    // passed here, and fills Remain with all 40 names.
    buffer.AddFolderFiles(home / "tree", true, false, 3, true, false, nullptr);
    EXPECT_EQ(buffer.Files.Names(), listed);
    EXPECT_EQ(buffer.Data(0)->Data.ShowStyle, 3);
    EXPECT_EQ(buffer.Remain.Count(), 40);

    TFileBuffer stopped;
    stopped.SetMask("*.bmp");
    int reported = 0;
    // The callback runs once per registered file. Setting stop on the 23rd call keeps the 23 files
    // already registered rather than undoing them.
    stopped.AddFolderFiles(home / "tree", true, false, 0, true, false,
                           [&](TCustomFileBuffer&, int, bool& stop, const std::string&, int, int) {
                               stop = ++reported == 23;
                           });
    EXPECT_EQ(reported, 23);
    EXPECT_EQ(stopped.Count(), 23);

    TFileBuffer stock;
    stock.SetMask("*.bmp");
    // With these flags the eight bitmaps of f0 go to the stock and none to the registered list.
    stock.AddFolderFiles(home / "tree/f0", false, true, 0, true, false, nullptr);
    EXPECT_EQ(stock.StockCount(), 8);
    EXPECT_EQ(stock.Count(), 0);
}

TEST_F(MWBufTest, MaskDecidesWhatMayBeRegistered) {
    buffer.SetMask("*.bmp");
    // The mask match ignores case, so PHOTO.BMP passes *.bmp while photo.jpg is refused with -1.
    EXPECT_EQ(buffer.Add("/p/photo.jpg"), -1);
    EXPECT_GE(buffer.Add("/p/PHOTO.BMP"), 0);
    buffer.SetMask("*.*");
    EXPECT_GE(buffer.Add("/p/noextension"), 0);
}

TEST_F(MWBufTest, EachFileOnceACycle) {
    const auto files = MakeFiles({"a.bmp", "b.bmp", "c.bmp"});
    // Three draws empty Remain and the next draw refills it, so each cycle returns all three names
    // once, in some order.
    buffer.AddFilesEx(files, 0, true, false, nullptr);
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::set<std::string> seen;
        for (int i = 0; i < 3; ++i)
            seen.insert(buffer.GetNext());
        EXPECT_EQ(seen, std::set<std::string>(files.begin(), files.end()));
        EXPECT_EQ(buffer.Remain.Count(), 0);
    }
    // After a draw, CurrentData is the record registered under CurrentFile.
    EXPECT_EQ(buffer.CurrentData, buffer.Data(buffer.IndexOf(buffer.CurrentFile)));
}

// A record given to the drawn name (one registered without, or one replaced) becomes the
// current record, so the change made from it describes the file shown.
TEST_F(MWBufTest, ARecordSetForTheDrawnNameIsTheCurrentOne) {
    const auto files = MakeFiles({"a.bmp"});
    ASSERT_GE(buffer.Add(files[0]), 0); // no record yet
    ASSERT_EQ(buffer.GetNext(), files[0]);
    // A name registered without a record is still drawn, but CurrentData stays null until SetData
    // gives the name a record.
    EXPECT_EQ(buffer.CurrentData, nullptr);
    buffer.SetData(0, TDataInf(&buffer, InitialDataInfRec()));
    ASSERT_NE(buffer.Data(0), nullptr);
    EXPECT_EQ(buffer.CurrentData, buffer.Data(0));
    TDataInf brighter(&buffer, InitialDataInfRec());
    brighter.Data.Brightness = 9;
    // Replacing the record moves CurrentData to the new record rather than leaving it on the
    // replaced one.
    buffer.SetData(0, brighter);
    EXPECT_EQ(buffer.CurrentData, buffer.Data(0));
    EXPECT_EQ(buffer.CurrentData->Data.Brightness, 9);
}

TEST_F(MWBufTest, VanishedFileIsDroppedButUnreachableFolderIsKept) {
    const auto files = MakeFiles({"a.bmp", "gone.bmp"});
    buffer.AddFilesEx(files, 0, true, false, nullptr);
    // This name's folder does not exist, so the name stays registered; the removed file in a
    // reachable folder is dropped.
    buffer.AddFileEx("/unmounted/disk/c.bmp", 0, true, false);
    std::filesystem::remove(files[1]);
    // Neither the vanished file nor the unreachable one is ever returned, so all six draws give
    // the one remaining file.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buffer.GetNext(), files[0]);
    EXPECT_EQ(buffer.IndexOf(files[1]), -1);
    EXPECT_GE(buffer.IndexOf("/unmounted/disk/c.bmp"), 0);
}

TEST_F(MWBufTest, BufferWithNothingReachableEndsInTheSilentAbort) {
    // Thousands of vanished files must not exhaust the stack.
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i)
        names.push_back(home / ("gone" + std::to_string(i) + ".bmp"));
    buffer.AddFilesEx(names, 0, true, false, nullptr);
    // With 20000 vanished names and one in a missing folder, the draw drops the 20000, finds
    // nothing to return and throws EAbort, leaving CurrentFile as it was.
    buffer.AddFileEx("/unmounted/x.bmp", 0, true, false);
    buffer.CurrentFile = "before";
    EXPECT_THROW(buffer.GetNext(), EAbort);
    EXPECT_EQ(buffer.Count(), 1); // only the file of the unreachable folder stays
    EXPECT_EQ(buffer.CurrentFile, "before");
}

TEST_F(MWBufTest, EmptyBufferAbortsSilentlyAndLeavesCurrentFile) {
    buffer.CurrentFile = "/old.bmp";
    // With nothing registered the draw throws EAbort without touching CurrentFile; a later
    // registration makes draws work again.
    EXPECT_THROW(buffer.GetNext(), EAbort);
    EXPECT_EQ(buffer.CurrentFile, "/old.bmp");
    const auto files = MakeFiles({"a.bmp"});
    buffer.AddFileEx(files[0], 0, true, false);
    EXPECT_EQ(buffer.GetNext(), files[0]);
    EXPECT_EQ(buffer.CurrentFile, files[0]);
}

TEST_F(MWBufTest, DeletedFileLeftAloneInRemainIsReturnedWithoutRecord) {
    const auto files = MakeFiles({"a.bmp", "b.bmp"});
    buffer.AddFilesEx(files, 0, true, false, nullptr);
    // Remain is cut to b.bmp alone and b.bmp is then unregistered, so the draw returns a name with
    // no record: CurrentFile is cleared and CurrentData is null.
    buffer.Remain.Remove(files[0]);
    buffer.Remove(files[1]); // stays in Remain as the only name
    ASSERT_EQ(buffer.Remain.Count(), 1);
    EXPECT_EQ(buffer.GetNext(), files[1]);
    EXPECT_EQ(buffer.CurrentFile, "");
    EXPECT_EQ(buffer.CurrentData, nullptr);
}

TEST_F(MWBufTest, FindExistsDropsMissingFilesFromBothLists) {
    const auto files = MakeFiles({"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"});
    buffer.AddFilesEx(files, 0, true, false, nullptr);
    std::filesystem::remove(files[1]);
    std::filesystem::remove(files[3]);
    int calls = 0;
    // The callback sees the total 5 and positions 0 to 4 in order. The result 2 is the number of
    // missing files dropped from both Files and Remain.
    EXPECT_EQ(buffer.FindExists(
                  [&](TCustomFileBuffer&, int total, bool&, const std::string&, int, int position) {
                      EXPECT_EQ(total, 5);
                      EXPECT_EQ(position, calls++);
                  }),
              2);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(buffer.Count(), 3);
    EXPECT_EQ(buffer.Remain.Names(), (std::vector<std::string>{files[0], files[2], files[4]}));
}

// The progress callback runs the event loop: a registration removed meanwhile (a timer, the
// folder watcher) must not make the check drop another, existing file in its place.
TEST_F(MWBufTest, FindExistsSurvivesTheListChangingUnderIt) {
    const auto files = MakeFiles({"1.bmp", "2.bmp", "3.bmp", "4.bmp"});
    buffer.AddFilesEx(files, 0, true, false, nullptr);
    std::filesystem::remove(files[1]);
    EXPECT_EQ(
        buffer.FindExists([&](TCustomFileBuffer&, int, bool&, const std::string& name, int, int) {
            if (name == files[1])
                buffer.Remove(files[0]); // the list shifts under the missing one
        }),
        1);
    EXPECT_EQ(buffer.Files.Names(), (std::vector<std::string>{files[2], files[3]}));
}

// A watched folder's scan with "/FME" brings a stocked picture back to the list; without
// it, the stock keeps it.
TEST_F(MWBufTest, FolderScanMovesStockBackOnlyWhenAsked) {
    const auto files = MakeFiles({"a.bmp"});
    buffer.SetMask("*.bmp");
    buffer.AddStock(files[0]);
    const std::string folder = std::filesystem::path(files[0]).parent_path().string() + "/";
    // Without the third flag the scan leaves the stocked file in the stock and registers nothing.
    // With it, the file moves back to the list and is returned.
    EXPECT_TRUE(buffer.RegisterNewIn(folder, false, false).empty());
    EXPECT_EQ(buffer.StockCount(), 1);
    EXPECT_EQ(buffer.RegisterNewIn(folder, false, true), files);
    EXPECT_EQ(buffer.StockCount(), 0);
    EXPECT_EQ(buffer.Count(), 1);
}

TEST_F(MWBufTest, StockMovesKeepEveryAttribute) {
    const auto files = MakeFiles({"a.bmp"});
    SetDefaultDataMode(true); // a move is not a registration
    const int index = buffer.AddFileEx(files[0], 2, true, false);
    TDataInf* data = buffer.Data(index);
    data->SetName(&TRecordNames::TextuerFile, "/tex/t.bmp");
    data->Data.Contrast = -3;
    // The record leaves the registered list with its attributes and is marked InStock.
    TDataInf* inStock = buffer.MoveToStock(files[0], data);
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_TRUE(inStock->InStock);
    EXPECT_EQ(buffer.AddFileEx(files[0], 4, true, false), 0); // the stock index, no change
    EXPECT_EQ(buffer.StockCount(), 1);
    // Restoring brings back the texture name, the contrast and the style 2 set at registration.
    TDataInf* back = buffer.RestoreFromStock(files[0], inStock);
    EXPECT_EQ(buffer.StockCount(), 0);
    EXPECT_EQ(back->Names().TextuerFile, "/tex/t.bmp");
    EXPECT_EQ(back->Data.Contrast, -3);
    EXPECT_EQ(back->Data.ShowStyle, 2);

    buffer.MoveToStock(files[0], back);
    // Registering a stocked name with the last flag true takes it out of the stock with the new
    // style 4, and the texture name moves with it.
    const int restored = buffer.AddFileEx(files[0], 4, true, true);
    EXPECT_EQ(buffer.Data(restored)->Data.ShowStyle, 4);
    EXPECT_EQ(buffer.Data(restored)->Names().TextuerFile, "/tex/t.bmp");
}

TEST_F(MWBufTest, FilterAndStatistics) {
    buffer.AddFileEx("/p/c.bmp", 1, true, false);
    buffer.AddFileEx("/p/a.bmp", 1, true, false);
    buffer.AddFileEx("/p/b.bmp", 0, true, false);
    buffer.AddStock("/p/s.bmp");
    TStringsEx view;
    // Of the four names, only b.bmp (style 0) and the stocked s.bmp pass the mask 0x21, and Styles
    // gathers the same two bits. The statistics count four names: one of style 0, two of style 1
    // and one in stock.
    EXPECT_EQ(buffer.Filter(view, 0x01 | 0x20), 2);
    EXPECT_EQ(view.items[0].name(), "/p/b.bmp");
    EXPECT_EQ(view.items[1].name(), "/p/s.bmp");
    EXPECT_TRUE(view.items[1].data->InStock);
    EXPECT_EQ(view.Styles, 0x21);
    EXPECT_EQ(buffer.Statistics(), (std::array<int32_t, 7>{4, 1, 2, 0, 0, 0, 1}));
}

TEST_F(MWBufTest, FindNamePartialFoldsCaseExactDoesNot) {
    buffer.AddFileEx("/p/picture.bmp", 0, true, false);
    std::string result = "unchanged";
    // The exact search does not match "PIC" and leaves result untouched; the partial search folds
    // case and finds the file.
    buffer.FindName("PIC", false, result);
    EXPECT_EQ(result, "unchanged");
    buffer.FindName("PIC", true, result);
    EXPECT_EQ(result, "/p/picture.bmp");
}

TEST_F(MWBufTest, UnregisterRemovesTheRecordFromItsList) {
    buffer.AddFileEx("/p/a.bmp", 0, true, false);
    buffer.AddFileEx("/p/b.bmp", 0, true, false);
    bool destroyed = false;
    TDataInf* a = buffer.Data(buffer.IndexOf("/p/a.bmp"));
    a->OnDestroy = [&](TDataInf&) { destroyed = true; };
    // Unregister fires OnDestroy and removes the name from both Files and Remain.
    a->Unregister();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(buffer.Files.Names(), (std::vector<std::string>{"/p/b.bmp"}));
    EXPECT_EQ(buffer.Remain.Names(), (std::vector<std::string>{"/p/b.bmp"}));
}

TEST_F(MWBufTest, ScanFoldersRegistersNewFilesWithTheDefaultStyle) {
    std::filesystem::create_directories(home / "pics/sub");
    for (const char* name : {"pics/a.bmp", "pics/b.txt", "pics/sub/c.bmp"})
        test::WriteFile(home / name, "x");
    buffer.SetMask("*.bmp");
    buffer.AddFolder(home / "pics");
    Setting().DefaultShowStyle = 3;
    // The scan registers only a.bmp, because b.txt fails the mask and the subfolder is skipped.
    // The new record takes DefaultShowStyle 3.
    EXPECT_EQ(buffer.ScanFolders(nullptr, nullptr), 1);
    EXPECT_EQ(buffer.Data(buffer.IndexOf(home / "pics/a.bmp"))->Data.ShowStyle, 3);
    buffer.ScanSubFolders = true; // "/SUB"
    // With ScanSubFolders set, the next scan adds only c.bmp, since a.bmp is already registered.
    EXPECT_EQ(buffer.ScanFolders(nullptr, nullptr), 1);
    EXPECT_GE(buffer.IndexOf(home / "pics/sub/c.bmp"), 0);
}

} // namespace
} // namespace muralto
