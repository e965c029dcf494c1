/*
 * Tests the buffer data file. Most tests copy a fixture container into the data folder, run
 * LoadData or SaveData, and then check the wallpaper, sound and texture buffers, the prompts that
 * were recorded and the bytes on disk. The fixture class installs fixtures over the buffer file
 * path and reads the messages that the platform's prompt recorded. Tests that load more than once
 * call ResetDataFileStates and clear the prompts between rounds, so that a state such as Failed,
 * or a notice, left by one round does not change the next. Older formats, damaged files, windowed
 * and interrupted saves, byte-kept names and NoSave are covered.
 */
#include "buffer/MWBuf.h"
#include "buffer/StmList.h"
#include "core/DataFiles.h"

#include "TestSupport.h"
#include "platform/Prompt.h"
#include "platform/Services.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace muralto {
namespace {

using test::Fixture;
using test::ReadFile;
using test::WriteFile;

// The first wallpaper file in the two-file fixtures, and the CurrentFile expected after loading
// them.
const std::string kA = "/pics/a.bmp";
// "/pics/日本.bmp" as the fixtures store it, in Shift-JIS: a name keeps its bytes.
const std::string kJapanese = "/pics/\x93\xfa\x96\x7b.bmp";

class BufferFileTest : public test::ProgramTest {
protected:
    // The file name is appended to DataFolder() with no separator, so the folder string must
    // already end in one for the path to fall inside it.
    std::string BufferPath() const { return Setting().DataFolder() + kBufferFileName; }
    // Creates the data folder when needed and overwrites any buffer file already there, so a loop
    // can install one fixture after another.
    void Install(const std::string& fixture) {
        std::filesystem::create_directories(Setting().DataFolder());
        std::filesystem::copy_file(Fixture("buffer/" + fixture), BufferPath(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The static_cast relies on the test platform's prompt being a RecordingPrompt, which keeps
    // each shown message with its title, text and kind.
    RecordingPrompt& Prompts() { return static_cast<RecordingPrompt&>(*Platform().prompt); }
};

// Compares the serialised empty buffer with stored fixture bytes, so any change to the empty
// layout fails here.
TEST_F(BufferFileTest, EmptyWallpaperBufferIsSixtyFourBytes) {
    TFileBuffer buffer;
    TMemoryStream out;
    buffer.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), ReadFile(Fixture("buffer/wallpaper-empty.mbf")));
}

// The current format and both older ones hold the same two files with the same attributes.
TEST_F(BufferFileTest, EveryVersionReadsTheSameBuffer) {
    // The older versions announce a conversion that names their version; the current layout and
    // the seven-stream variant load without a prompt.
    const struct {
        const char* fixture;
        const char* message; // the version named in the conversion notice, or none
    } cases[] = {
        {"buffers-current-two-files.mwf", nullptr},
        {"buffers-v0100-two-files.mwf", "Version 2.0 Beta 1の物です。"},
        {"buffers-v0101-two-files.mwf", "Version 2.0 Beta 1.5の物です。"},
        {"buffers-seven-streams.mwf", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Cleared each round so that one fixture's notice or data file state cannot leak into the
        // next.
        Prompts().shown.clear();
        ResetDataFileStates();
        Install(c.fixture);
        // LoadData returns its error messages, and an empty result means every file loaded.
        EXPECT_TRUE(LoadData().empty());
        TFileBuffer& buffer = WallpaperBuffer();
        // ASSERT rather than EXPECT, because Data(0) and Data(1) are dereferenced below.
        ASSERT_EQ(buffer.Files.Names(), (std::vector<std::string>{kA, kJapanese}));
        // Remain is a list separate from Files; in these fixtures only the second file is in it.
        EXPECT_EQ(buffer.Remain.Names(), (std::vector<std::string>{kJapanese}));
        const TDataInf& a = *buffer.Data(0);
        EXPECT_EQ(a.Data.ShowStyle, 1);
        EXPECT_EQ(a.Data.ResizeStyle, 2);
        EXPECT_EQ(a.Data.Brightness, -5);
        EXPECT_EQ(a.Data.Contrast, 7);
        // Converted to uint32_t so the colour compares as a plain number.
        EXPECT_EQ(uint32_t{a.Data.TransparentColor}, 0x112233u);
        EXPECT_EQ(a.Data.Flags, 0x05);
        EXPECT_EQ(a.Data.Reserved, 1);
        EXPECT_EQ(a.Names().AnnoDominiPattern, "Date1");
        EXPECT_EQ(a.Names().CalenderPattern, "Cal1");
        EXPECT_EQ(a.Names().DrawFileNamePattern, "Name1");
        EXPECT_EQ(a.Names().EffectPattern, "Eff1");
        EXPECT_EQ(a.Names().WaveFile, "/snd/w.wav");
        EXPECT_EQ(a.Names().TextuerFile, "/tex/t.bmp");
        EXPECT_EQ(buffer.Data(1)->Data.ShowStyle, 3);
        EXPECT_EQ(buffer.Stock.Names(), (std::vector<std::string>{"/stock/s.bmp"}));
        EXPECT_EQ(buffer.StockData(0)->Data.ShowStyle, 2);
        EXPECT_EQ(buffer.CurrentFile, kA);
        // CurrentData is the very record of CurrentFile, compared by pointer.
        EXPECT_EQ(buffer.CurrentData, buffer.Data(0));
        // The folders are compared sorted, so the order in which they are stored does not matter.
        EXPECT_EQ(buffer.Monitoring.SortedFolders(), (std::vector<std::string>{"/Album", "/pics"}));
        // The sound and texture buffers are read from the same container file as the wallpaper
        // buffer.
        EXPECT_EQ(WaveBuffer().Files.Names(), (std::vector<std::string>{"/snd/w.wav"}));
        EXPECT_EQ(TextuerBuffer().Files.Names(), (std::vector<std::string>{"/tex/t.bmp"}));
        // Each old format shows exactly one notice, under the program's title, and the text
        // contains that version's wording.
        if (c.message) {
            ASSERT_EQ(Prompts().shown.size(), 1u);
            EXPECT_NE(Prompts().shown[0].text.find(c.message), std::string::npos);
            EXPECT_EQ(Prompts().shown[0].title, "Muralto");
        } else {
            EXPECT_TRUE(Prompts().shown.empty());
        }
    }
}

// A current file that is not among the registered files keeps its name, but no record is attached
// to it.
TEST_F(BufferFileTest, CurrentFileNoLongerRegisteredKeepsItsName) {
    Install("buffers-current-file-gone.mwf");
    LoadData();
    EXPECT_EQ(WallpaperBuffer().CurrentFile, "/pics/gone.bmp");
    EXPECT_EQ(WallpaperBuffer().CurrentData, nullptr);
}

// The oldest sound and texture containers store no folder list, yet they still give files and a
// Remain list.
TEST_F(BufferFileTest, OldestSoundAndTextureContainersHaveNoFolders) {
    Install("buffers-oldest-sound-texture.mwf");
    LoadData();
    EXPECT_EQ(WaveBuffer().Files.Names(), (std::vector<std::string>{"/snd/x.wav"}));
    EXPECT_EQ(WaveBuffer().FolderCount(), 0);
    EXPECT_EQ(TextuerBuffer().Files.Names(),
              (std::vector<std::string>{"/tex/y.bmp", "/tex/z.bmp"}));
    EXPECT_EQ(TextuerBuffer().Remain.Names(), (std::vector<std::string>{"/tex/z.bmp"}));
}

// A second save after a reload must match the first byte for byte, so on this fixture loading and
// saving undo each other.
TEST_F(BufferFileTest, SaveThenLoadGivesTheSameBuffers) {
    Install("buffers-current-two-files.mwf");
    LoadData();
    SaveData();
    const std::string saved = ReadFile(BufferPath());
    ResetDataFileStates();
    LoadData();
    SaveData();
    EXPECT_EQ(ReadFile(BufferPath()), saved);
    EXPECT_EQ(WallpaperBuffer().Files.Names(), (std::vector<std::string>{kA, kJapanese}));

    // A buffer many windows long goes to the file as it is written, byte for byte what it
    // is when built in memory.
    for (int i = 0; i < 6000; ++i)
        WallpaperBuffer().AddFileEx("/many/file" + std::to_string(i) + ".bmp", 0, true, false);
    // With 6000 names added, the joined container exceeds two save windows, as checked below, so
    // this save is written in more than one window.
    SaveData();
    // Builds the expected bytes in memory: one stream each for wallpaper, sound and texture, in
    // that order, joined by TStreamList.
    TStreamList inMemory;
    WallpaperBuffer().SaveToStream(inMemory.Streams(inMemory.Add()));
    WaveBuffer().SaveToStream(inMemory.Streams(inMemory.Add()));
    TextuerBuffer().SaveToStream(inMemory.Streams(inMemory.Add()));
    TMemoryStream joined;
    inMemory.SaveToStream(joined);
    // Checks the premise of the test: a smaller buffer would fit in one window and would not
    // exercise the windowed write.
    ASSERT_GT(joined.Size(), 2 * TCustomFileBuffer::kSaveWindow);
    EXPECT_EQ(ReadFile(BufferPath()), joined.Bytes());
}

// Loading one exported wallpaper stream replaces the files but merges its folders with those
// already monitored.
TEST_F(BufferFileTest, ImportAddsFoldersAndExportRoundTrips) {
    TFileBuffer& buffer = WallpaperBuffer();
    buffer.AddFolder("/Earlier");
    buffer.AddFileEx("/old/replaced.bmp", 0, true, false);
    TStreamList outer;
    outer.LoadFromFile(Fixture("buffer/buffers-current-two-files.mwf"));
    // Stream 0 of the container is the wallpaper buffer's own stream, the form an export takes.
    TMemoryStream exported(outer.Streams(0).Bytes());
    buffer.LoadFromStream(exported);
    // -1 means the name is not registered, so the file added before the import was replaced.
    EXPECT_EQ(buffer.IndexOf("/old/replaced.bmp"), -1);
    EXPECT_EQ(buffer.Monitoring.SortedFolders(),
              (std::vector<std::string>{"/Album", "/Earlier", "/pics"}));

    TMemoryStream again;
    buffer.SaveToStream(again);
    TStreamList before, after;
    TMemoryStream original(outer.Streams(0).Bytes());
    before.LoadFromStream(original);
    again.Seek(0);
    after.LoadFromStream(again);
    // A wallpaper buffer's stream is itself a container of eight streams.
    ASSERT_EQ(after.Count(), 8);
    for (int i : {0, 4, 5, 6, 7}) // streams 1 and 2 hold names, written back as UTF-8
        EXPECT_EQ(after.Streams(i).Bytes(), before.Streams(i).Bytes()) << "stream " << i;
    // Folders are written one per line with CRLF, in sorted order, now including the folder added
    // before the import.
    EXPECT_EQ(after.Streams(3).Bytes(), "/Album\r\n/Earlier\r\n/pics\r\n");
}

// Each kind of damage is reported, leaves what was loaded before, and the file is kept.
TEST_F(BufferFileTest, DamagedFilesAreReportedAndKeptAside) {
    for (const char* fixture :
         {"damaged-truncated.mwf", "damaged-stream-count.mwf", "damaged-entry-size.mwf",
          "damaged-name-length.mwf", "damaged-current-file-length.mwf", "damaged-records-short.mwf",
          "damaged-unknown-version.mwf", "damaged-two-streams.mwf", "not-a-container.mwf"}) {
        SCOPED_TRACE(fixture);
        ResetDataFileStates();
        Prompts().shown.clear();
        Install(fixture);
        // Kept so it can be compared with the .damaged copy that the next save leaves.
        const std::string original = ReadFile(BufferPath());
        const std::vector<std::string> errors = LoadData();
        // Exactly one error, whose text contains the buffer file path, and one prompt of kind
        // error.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(BufferPath()), std::string::npos);
        ASSERT_EQ(Prompts().shown.size(), 1u);
        EXPECT_EQ(Prompts().shown[0].kind, "error");
        // The Failed state is what makes the next save move the old file aside to .damaged before
        // it writes.
        EXPECT_EQ(DataFileState(kBufferFileName), TDataFileState::Failed);

        // A save after a failed load must still work and must write a file that loads with the new
        // entry.
        WallpaperBuffer().AddFileEx("/new/after.bmp", 0, true, false);
        SaveData();
        EXPECT_EQ(ReadFile(BufferPath() + ".damaged"), original);
        // Removed so that the next round does not find a leftover copy.
        std::filesystem::remove(BufferPath() + ".damaged");
        ResetDataFileStates();
        EXPECT_TRUE(LoadData().empty());
        EXPECT_GE(WallpaperBuffer().IndexOf("/new/after.bmp"), 0);
    }
}

// A failed LoadFromFile throws and leaves the buffer's single record, with its ShowStyle,
// untouched.
TEST_F(BufferFileTest, FailedImportKeepsThePreviousContent) {
    TFileBuffer& buffer = WallpaperBuffer();
    buffer.AddFileEx("/keep/me.bmp", 2, true, false);
    EXPECT_ANY_THROW(buffer.LoadFromFile(Fixture("buffer/damaged-unknown-version.mwf")));
    EXPECT_ANY_THROW(buffer.LoadFromFile(Fixture("buffer/not-a-container.mwf")));
    ASSERT_EQ(buffer.Count(), 1);
    EXPECT_EQ(buffer.Data(0)->Data.ShowStyle, 2);
}

// SaveData throws when the buffer file exists but was never loaded, and the file stays identical
// to the fixture.
TEST_F(BufferFileTest, NeverLoadedFileIsNotOverwritten) {
    Install("buffers-current-two-files.mwf");
    EXPECT_ANY_THROW(SaveData());
    EXPECT_EQ(ReadFile(BufferPath()), ReadFile(Fixture("buffer/buffers-current-two-files.mwf")));
}

TEST_F(BufferFileTest, InterruptedSaveLeavesThePreviousFile) {
    Install("buffers-current-two-files.mwf");
    LoadData();
    for (int i = 0; i < 2000; ++i)
        WallpaperBuffer().AddFileEx("/many/file" + std::to_string(i) + ".bmp", 0, true, false);
    // Runs in a death-test child. The 4096-byte file size limit makes the write fail. SIGXFSZ is
    // ignored so that the write returns an error instead of killing the process. Exit code 3 tells
    // the parent that SaveData threw.
    const auto writeUnderLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            SaveData();
        } catch (const std::exception&) {
            std::_Exit(3);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::ExitedWithCode(3), "");
    // In the parent, the buffer file is still the fixture, so the failed write did not replace it.
    EXPECT_EQ(ReadFile(BufferPath()), ReadFile(Fixture("buffer/buffers-current-two-files.mwf")));
}

// Names of this system in another encoding are kept byte for byte, also those that happen
// to be valid Shift-JIS (EUC-JP, many Latin-1 names): while their disk is away (unmounted)
// through a save and a load, and as texture, sound and current file while they exist, so
// the files are found again with their attributes when the disk is back.
TEST_F(BufferFileTest, NamesInAnotherEncodingAreKeptByteForByte) {
    // disk ends in a slash, so file names are joined to it by plain concatenation.
    const std::string disk = home / "disk/";
    const std::string names[] = {
        "caf\xE9.bmp", // Latin-1, not Shift-JIS
        "\xDC"
        "bersicht.bmp",         // Latin-1 "Ubersicht", valid Shift-JIS
        "\xBC\xCC\xBF\xBF.bmp", // EUC-JP "photo", valid Shift-JIS
    };
    // Texture and sound files whose names contain non-ASCII bytes; they exist on disk while the
    // records are saved and loaded.
    const std::string texture = home / "\xBC\xCC.bmp";
    const std::string sound = home / "\xDC"
                                     "ber.wav";
    test::WriteFile(texture, "t");
    test::WriteFile(sound, "s");
    std::filesystem::create_directories(disk);
    LoadData();
    // The mask admits any name, so the test files are not filtered out by extension.
    WallpaperBuffer().SetMask("*.*");
    for (const std::string& name : names) {
        test::WriteFile(disk + name, "x");
        WallpaperBuffer().AddFileEx(disk + name, 0, true, false);
        TDataInf& data = *WallpaperBuffer().Data(WallpaperBuffer().IndexOf(disk + name));
        data.Data.ShowStyle = 3;
        data.SetName(&TRecordNames::TextuerFile, texture);
        data.SetName(&TRecordNames::WaveFile, sound);
    }
    // One of the odd names becomes the current file, to check that it also survives a round trip.
    WallpaperBuffer().CurrentFile = disk + names[2];
    SaveData();
    ResetDataFileStates();
    LoadData();
    EXPECT_EQ(WallpaperBuffer().CurrentFile, disk + names[2]);
    // Renaming the folder makes every registered wallpaper file missing during the next save and
    // load.
    std::filesystem::rename(disk, home / "away");
    SaveData();
    ResetDataFileStates();
    LoadData();
    std::filesystem::rename(home / "away", disk);
    EXPECT_EQ(WallpaperBuffer().FindExists(nullptr), 0);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each name is looked up by its exact original bytes, and its record keeps its style,
        // texture and sound.
        const int index = WallpaperBuffer().IndexOf(disk + name);
        ASSERT_GE(index, 0);
        const TDataInf& data = *WallpaperBuffer().Data(index);
        EXPECT_EQ(data.Data.ShowStyle, 3);
        EXPECT_EQ(data.Names().TextuerFile, texture);
        EXPECT_EQ(data.Names().WaveFile, sound);
    }
}

// Names are kept one a line: one with a line break is never registered, and one that an
// older version stored anyway is read whole, each record staying with its own name.
TEST_F(BufferFileTest, NamesWithLineBreaks) {
    LoadData();
    TFileBuffer& buffer = WallpaperBuffer();
    buffer.SetMask("*.*");
    for (const char* odd : {"/pics/a\nb.bmp", "/pics/c\rd.bmp", "/pics/e\r\nf.bmp"}) {
        // A name containing \n, \r or \r\n is refused by both AddFileEx and AddStock, each of
        // which returns a negative value.
        EXPECT_LT(buffer.AddFileEx(odd, 0, true, false), 0) << odd;
        EXPECT_LT(buffer.AddStock(odd), 0) << odd;
    }
    EXPECT_EQ(buffer.Count() + buffer.StockCount(), 0);

    // AddMade inserts the name directly, without the line-break check, and the callback constructs
    // the record in its slot with the initial values.
    buffer.Files.AddMade("/pics/old\nname.bmp",
                         [&](TRecordSlot& slot) { slot.emplace(&buffer, InitialDataInfRec()); });
    buffer.AddFileEx("/pics/z.bmp", 2, true, false);
    buffer.DataInf(buffer.IndexOf("/pics/z.bmp"))->Data.Brightness = 7;
    SaveData();
    ResetDataFileStates();
    ASSERT_TRUE(LoadData().empty());
    // The name with a line break reads back whole, and the record after it keeps its own ShowStyle
    // and Brightness.
    EXPECT_EQ(buffer.Files.Names(),
              (std::vector<std::string>{"/pics/old\nname.bmp", "/pics/z.bmp"}));
    EXPECT_EQ(buffer.DataInf(1)->Data.ShowStyle, 2);
    EXPECT_EQ(buffer.DataInf(1)->Data.Brightness, 7);
}

TEST_F(BufferFileTest, NoSaveWritesNothing) {
    // With NoSave set, SaveData writes no buffer file, even after a change.
    Setting().NoSave = true;
    LoadData();
    WallpaperBuffer().AddFileEx("/p/a.bmp", 0, true, false);
    SaveData();
    EXPECT_FALSE(std::filesystem::exists(BufferPath()));
}

} // namespace
} // namespace muralto
