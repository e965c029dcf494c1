/*
 * Checks TStreamList, a list of memory streams saved as a header followed by each stream's 4-byte
 * size and its bytes. Tests compare saved bytes with ones built from Header and Int, produce the
 * same bytes through TStreamListWriter over small windows and a writing thread, and load fixtures
 * that are refused or damaged. They also stop saves and loads from the progress callback, and
 * check that referenced streams are shared while owned ones are copied.
 */
#include "buffer/StmList.h"

#include "platform/Files.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

using test::Fixture;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The header is 19 bytes of signature and type name, followed by the count in host byte order,
// copied raw from the int.
std::string Header(int32_t count) {
    std::string h("\xFF\xCE\xD5\x3A"
                  "TStreamListData",
                  19);
    h.append(reinterpret_cast<const char*>(&count), 4);
    return h;
}

std::string Int(int32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST(StmList, SavesTheDocumentedBytes) {
    TStreamList one;
    one.Add();
    TMemoryStream out;
    one.SaveToStream(out);
    // One empty stream gives 23 header bytes plus a zero size, 27 in all. Three streams add 4+5, 4
    // and 4+2 bytes, reaching 42.
    EXPECT_EQ(out.Bytes(), Header(1) + Int(0));
    EXPECT_EQ(out.Size(), 27u);

    TStreamList three;
    three.Streams(three.Add()).Write("abcde");
    three.Add();
    three.Streams(three.Add()).Write("xy");
    TMemoryStream saved;
    three.SaveToStream(saved);
    EXPECT_EQ(saved.Bytes(), Header(3) + Int(5) + "abcde" + Int(0) + Int(2) + "xy");
    EXPECT_EQ(saved.Size(), 42u);

    TStreamList loaded;
    saved.Seek(0);
    loaded.LoadFromStream(saved);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Streams(0).Bytes(), "abcde");
    EXPECT_EQ(loaded.Streams(1).Size(), 0u);
    EXPECT_EQ(loaded.Streams(2).Bytes(), "xy");
    // Every loaded stream starts at position 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.Streams(i).Position(), 0u);
}

TEST(StmList, WriterAndFileGiveTheSameBytesAsAStreamSave) {
    const std::string expected = Header(3) + Int(5) + "abcde" + Int(0) + Int(2) + "xy";
    TMemoryStream written;
    written.Write("head");
    TOutStream inMemory(written);
    // The writer appends after bytes already in the stream and must get exactly the 3 streams it
    // declared. A fourth Next throws, and Finish after only one of two streams throws.
    TStreamListWriter writer(inMemory, 3);
    writer.Next().Write("abcde");
    writer.Next();
    writer.Next().Write("xy");
    EXPECT_THROW(writer.Next(), EStreamListError);
    writer.Finish();
    EXPECT_EQ(written.Bytes(), "head" + expected);

    TMemoryStream shortOne;
    TOutStream shortOut(shortOne);
    TStreamListWriter tooFew(shortOut, 2);
    tooFew.Next();
    EXPECT_THROW(tooFew.Finish(), EStreamListError);

    // Straight to a file through windows so small that sizes are written again in bytes
    // already in the file, some of them split between the file and the window.
    TempDir dir;
    // Also through a writing thread, which must keep the sizes after the bytes they follow.
    for (const size_t windowSize : {1, 2, 3, 7}) {
        for (const bool behindIt : {false, true}) {
            const std::string path = dir.Path() + "/spilled.mwf";
            TAtomicFile file(path);
            TWriteBehind behind(file);
            TMemoryStream window;
            // Each byte is spilled on its own, so with windows of 1 to 7 bytes a stream's size,
            // which comes before its bytes, must be set after those bytes have already left the
            // window.
            TOutStream out(window, behindIt ? static_cast<TByteSink&>(behind) : file, windowSize);
            TStreamListWriter spilled(out, 3);
            for (const std::string_view bytes : {"abcde", "", "xy"}) {
                TOutStream& next = spilled.Next();
                for (const char c : bytes) {
                    next.Write(std::string_view(&c, 1));
                    next.Spill();
                }
            }
            // The list is finished, then the window flushed, then the writing thread finished, and
            // the file committed last, before it is read back.
            spilled.Finish();
            out.Flush();
            behind.Finish();
            file.Commit();
            EXPECT_EQ(ReadFile(path), expected) << "window of " << windowSize << ", " << behindIt;
        }
    }

    TStreamList three;
    three.Streams(three.Add()).Write("abcde");
    three.Add();
    three.Streams(three.Add()).Write("xy");
    three.SaveToFile(dir.Path() + "/list.mwf");
    EXPECT_EQ(ReadFile(dir.Path() + "/list.mwf"), expected);
}

TEST(StmList, RefusesOtherFiles) {
    for (const char* name : {"not-a-container.mwf", "signature-wrong-case.mwf"}) {
        TStreamList list;
        try {
            // Both fixtures give EStreamListError with the message below, not a read error.
            list.LoadFromFile(Fixture(std::string("buffer/") + name));
            FAIL() << name;
        } catch (const EStreamListError& e) {
            EXPECT_STREQ(e.what(), "未対応のファイル形式です。");
        }
    }
}

TEST(StmList, LyingLengthsAreReadErrorsNotHugeAllocations) {
    for (const char* name : {"damaged-stream-count.mwf", "damaged-entry-size.mwf",
                             "damaged-negative-size.mwf", "damaged-truncated.mwf"}) {
        TStreamList list;
        // Counts and sizes that are too large or negative, or that run past the end of the file,
        // raise EReadError.
        EXPECT_THROW(list.LoadFromFile(Fixture(std::string("buffer/") + name)), EReadError) << name;
    }
}

TEST(StmList, EmptySaveRaisesAndKeepsThePreviousFile) {
    TempDir dir;
    WriteFile(dir / "x.mwf", "previous");
    TStreamList empty;
    try {
        // An empty list raises before the file is replaced, so the previous content stays.
        empty.SaveToFile(dir / "x.mwf");
        FAIL();
    } catch (const EStreamListError& e) {
        EXPECT_STREQ(e.what(), "保存するストリームがありません。");
    }
    EXPECT_EQ(ReadFile(dir / "x.mwf"), "previous");
}

TEST(StmList, AbortFromProgressStopsSaveAndLoad) {
    TempDir dir;
    TStreamList list;
    for (const char* s : {"a", "bb", "ccc"})
        list.Streams(list.Add()).Write(s);
    list.SaveToFile(dir / "full.mwf");
    const std::string full = ReadFile(dir / "full.mwf");

    int ends = 0;
    list.OnEnd = [&](TStreamList&) { ++ends; };
    list.OnProgress = [](TStreamList&, TMemoryStream&, int index, int, size_t, bool& abort) {
        // Aborting at stream 1 stops the save without an error. The file keeps its old bytes, and
        // OnEnd still runs once.
        abort = index == 1;
    };
    list.Streams(0).Write("changed");
    list.SaveToFile(dir / "full.mwf"); // stopped: no error, the file as it was
    EXPECT_EQ(ReadFile(dir / "full.mwf"), full);
    EXPECT_EQ(ends, 1);

    TStreamList loaded;
    std::vector<int> reported;
    loaded.OnProgress = [&](TStreamList&, TMemoryStream&, int index, int percent, size_t,
                            bool& abort) {
        reported.push_back(percent);
        abort = index == 1;
    };
    // Load reports (index + 1) × 100 / count: 33 after stream 0 and 67 after stream 1, where the
    // abort stops it. All three streams exist, and the third is empty.
    loaded.LoadFromFile(dir / "full.mwf");
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Streams(0).Bytes(), "a");
    EXPECT_EQ(loaded.Streams(1).Bytes(), "bb");
    EXPECT_EQ(loaded.Streams(2).Size(), 0u);
    EXPECT_EQ(reported, (std::vector<int>{33, 67}));
}

TEST(StmList, ProgressPercentRoundsHalvesToEven) {
    // The percent is (index + 1) × 100 / count rounded half to even: 1/8 gives 12.5, which rounds
    // to 12, and 3/8 gives 37.5, which rounds to 38.
    EXPECT_EQ(ProgressPercent(0, 8), 12); // 12.5
    EXPECT_EQ(ProgressPercent(2, 8), 38); // 37.5
    EXPECT_EQ(ProgressPercent(0, 3), 33);
    EXPECT_EQ(ProgressPercent(2, 3), 100);
}

TEST(StmList, ReferencedStreamsAreSharedOwnedOnesCopied) {
    TMemoryStream outside;
    outside.Write("shared");
    auto first = std::make_unique<TStreamList>();
    first->Add(&outside);
    first->Streams(first->Add()).Write("own");
    TStreamList second;
    // AddStreams shares the referenced stream itself but copies the owned one, so both stay usable
    // after first is destroyed.
    second.AddStreams(first.get());
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(&second.Streams(0), &outside);
    EXPECT_NE(&second.Streams(1), &first->Streams(1));
    first.reset();
    second.Streams(0).Write("!");
    EXPECT_EQ(outside.Bytes(), "shared!");
    EXPECT_EQ(second.Streams(1).Bytes(), "own");

    int changes = 0;
    second.OnChange = [&](TStreamList&) { ++changes; };
    TMemoryStream stranger;
    // Removing a stream that is not in the list returns -1 and does not fire OnChange.
    EXPECT_EQ(second.Remove(&stranger), -1);
    EXPECT_EQ(changes, 0);
    EXPECT_THROW(second.AddStreams(nullptr), EStreamListError);
}

} // namespace
} // namespace muralto
