/*
 * Checks the thumbnail cache's index file, which is written as a tagged component stream rebuilt
 * here byte by byte by small helpers. It also covers how the cache numbers its thumbnail files and
 * never reuses a number, how a new width or a purge drops entries, and how index entries pointing
 * outside the cache folder are ignored. A damaged index must load as an empty cache, and with
 * storing turned off nothing may be written. Threads that reach one index through LockImageCache,
 * however the path is spelled, must share a single cache and never hand out the same number twice.
 */
#include "sources/ImgCache.h"

#include "TestSupport.h"
#include "base/ComponentStream.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

namespace muralto {
namespace {

// The index file's bytes spelled out, independent of the writer.
std::string Short(const std::string& text) {
    // One length byte followed by the text; the helpers use it only for texts of at most 255
    // bytes, since longer lengths would wrap.
    return char(text.size()) + text;
}
// Tag 0x06 with a one-byte length up to 255, otherwise tag 0x0C with a four-byte little-endian
// length. A 300-byte name gives 0C 2C 01 00 00.
std::string Str(const std::string& text) {
    if (text.size() <= 255)
        return "\x06" + Short(text);
    const auto n = uint32_t(text.size());
    return std::string("\x0C") + char(n) + char(n >> 8) + char(n >> 16) + char(n >> 24) + text;
}
// Tag 0x02 with one byte for -128..127, otherwise tag 0x03 with two little-endian bytes. Width 131
// gives 03 83 00, and -1 gives 02 FF.
std::string Int(int value) {
    if (value >= -128 && value <= 127)
        return std::string("\x02", 1) + char(value);
    return std::string("\x03", 1) + char(value) + char(value >> 8);
}
// Tag 0x01 opens the list, each item follows as a string, and a zero byte closes it.
std::string List(const std::vector<std::string>& items) {
    std::string bytes = "\x01";
    for (const std::string& item : items)
        bytes += Str(item);
    return bytes + '\0';
}

// Holds the index's properties. Bytes() writes them in the order the cache's own writer uses, so
// saved files can be compared exactly.
struct IndexFixture {
    std::string folder;
    int width = 131;
    uint32_t id = 1;
    std::vector<std::string> names, caches, dates, sizes;

    std::string Bytes() const {
        const std::string p = "ImageCacheRW.";
        // The stream starts with "TPF0", the class name and an empty object name; each property
        // that follows is a short name and a tagged value.
        std::string b = "TPF0" + Short("TImageRWCompo") + Short("");
        b += Short(p + "Width") + Int(width);
        b += Short(p + "Height") + Int(131);
        b += Short(p + "EnabledDate") + Int(-1);
        b += Short(p + "Name") + Str(folder + "Previews");
        b += Short(p + "FileName") + Str("Previews.clo");
        b += Short(p + "Path") + Str(folder);
        b += Short(p + "ID") + Int(int(id));
        // An empty list is left out entirely, which is how the noSizes case builds an index
        // missing a list.
        if (!names.empty())
            b += Short(p + "NameList.Strings") + List(names);
        if (!caches.empty())
            b += Short(p + "CacheList.Strings") + List(caches);
        if (!dates.empty())
            b += Short(p + "DateList.Strings") + List(dates);
        if (!sizes.empty())
            b += Short(p + "SizeList.Strings") + List(sizes);
        // The first zero byte ends the property list and the second ends the object.
        return b + std::string(2, '\0');
    }
};

class ImgCacheTest : public test::ProgramTest {
protected:
    // Turns storing on, because with sbCacheThumbnails off Add writes nothing.
    void SetUp() override {
        ProgramTest::SetUp();
        Setting().SetSystemBool(sbCacheThumbnails, true);
        folder = home / "cache/";
        std::filesystem::create_directories(folder);
        index = folder + "Previews.clo";
    }
    std::string Source(const std::string& name) {
        test::WriteBitmap(home / name, 8, 6, 0x336699);
        return home / name;
    }
    // The 300-character name pushes the entry past 255 bytes, so NameList needs the long string
    // tag.
    IndexFixture OneEntry() {
        IndexFixture f;
        f.folder = folder;
        // A source name past 255 bytes takes the long string tag.
        const std::string longName = home / (std::string(300, 'n') + ".bmp");
        f.names = {longName};
        f.caches = {folder + "Previews$00000001.jp_"};
        f.dates = {"45000"};
        f.sizes = {"$02580320"};
        return f;
    }
    BitmapPtr Thumb() { return SolidBitmap(20, 15, MT_PF24, 0x00FF8000); }
    std::string folder, index;
};

TEST(ComponentStreamTest, IntegersTakeTheSmallestTag) {
    // Each tag is tested at its edges: 127 and -128 still fit one byte, 128 and -129 need two,
    // 32767 is the last two-byte value, and 32768 and INT32_MIN take tag 0x04 with four bytes. For
    // example, -129 is 0xFF7F, written 7F FF.
    for (const auto& [value, bytes] : std::vector<std::pair<int32_t, std::string>>{
             {0, std::string("\x02\x00", 2)},
             {127, "\x02\x7F"},
             {-128, "\x02\x80"},
             {128, std::string("\x03\x80\x00", 3)},
             {-129, "\x03\x7F\xFF"},
             {32767, "\x03\xFF\x7F"},
             {32768, std::string("\x04\x00\x80\x00\x00", 5)},
             {INT32_MIN, std::string("\x04\x00\x00\x00\x80", 5)}}) {
        TMemoryStream stream;
        TComponentWriter(stream).WriteInteger(value);
        EXPECT_EQ(stream.Bytes(), bytes) << value;
        // Rewinds so the reader decodes the bytes just written.
        stream.Seek(0);
        EXPECT_EQ(TComponentReader(stream).ReadInteger("n"), value);
    }
}

TEST_F(ImgCacheTest, IndexRoundTripsByteForByte) {
    const std::string bytes = OneEntry().Bytes();
    test::WriteFile(index, bytes);
    TImageCache cache(index);
    ASSERT_TRUE(cache.LoadIndex());
    EXPECT_EQ(cache.Width(), 131);
    // The size string holds two four-digit hex halves: 0x0258 is 600 and 0x0320 is 800, the values
    // Add is given in the next test.
    EXPECT_EQ(cache.SourceSize(0), 0x02580320u);
    // Lookups use the ASCII-uppercased name, so the name from the list is uppercased first.
    EXPECT_EQ(cache.IndexOf(UpperAscii(cache.NameList()[0])), 0);
    // The index bytes must match exactly, so the writer must use the smallest tags and the same
    // property order.
    EXPECT_EQ(cache.IndexBytes(), bytes);
    cache.SaveIndex();
    EXPECT_EQ(test::ReadFile(index), bytes);
}

// A new cache numbers from 1, stores the size as "$HHHHWWWW", and reads its JPEG back.
TEST_F(ImgCacheTest, AddNumbersFromOneAndReadsTheThumbnailBack) {
    TImageCache cache(index);
    const std::string source = Source("a.bmp");
    // Add returns the entry's position. The file name is the cache name, "$", eight hex digits of
    // the ID and ".jp_".
    ASSERT_EQ(cache.Add(Thumb().get(), source, 600, 800), 0);
    EXPECT_EQ(cache.CacheList()[0], folder + "Previews$00000001.jp_");
    EXPECT_EQ(cache.SizeList()[0], "$02580320");
    // Adding the same source again overwrites entry 0 in place, so ID stays 1; sizes of 0 and 0
    // store an empty size string.
    EXPECT_EQ(cache.Add(Thumb().get(), source, 0, 0), 0); // replaced in place
    EXPECT_EQ(cache.SizeList()[0], "");
    EXPECT_EQ(cache.ID(), 1u);
    BitmapPtr read;
    ASSERT_TRUE(cache.LoadThumbnail(read, 0));
    EXPECT_EQ(test::DifferentPixels(read.get(), Thumb().get(), 8), 0);
    // Adding without a bitmap or without a source name throws.
    EXPECT_THROW(cache.Add(nullptr, source, 1, 1), Exception);
    EXPECT_THROW(cache.Add(Thumb().get(), "", 1, 1), Exception);
}

TEST_F(ImgCacheTest, IdNeverDecreasesAndANewWidthClears) {
    TImageCache cache(index);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        cache.Add(Thumb().get(), Source(name), 6, 8);
    // Removing entry 2 before entry 1 keeps the second index pointing at b; each removal deletes
    // its file (numbers 3 and 2).
    cache.Remove(2);
    cache.Remove(1);
    EXPECT_FALSE(FileExists(folder + "Previews$00000003.jp_"));
    // Another process filling the same cache wrote number 4 meanwhile: it is left alone.
    test::WriteFile(folder + "Previews$00000004.jp_", "another process's thumbnail");
    // Numbers 2 and 3 are not reused, and 4 is taken on disk, so d gets number 5 and sits after a
    // at position 1.
    cache.Add(Thumb().get(), Source("d.bmp"), 6, 8);
    EXPECT_EQ(cache.CacheList()[1], folder + "Previews$00000005.jp_");
    EXPECT_EQ(ReadWholeFile(folder + "Previews$00000004.jp_"), "another process's thumbnail");
    std::filesystem::remove(folder + "Previews$00000004.jp_");
    cache.SaveIndex();

    // A stored ID below a number in use is raised past it.
    IndexFixture f = OneEntry();
    // The stored ID is 1 but an entry uses number 9, so loading raises ID to 9.
    f.caches = {folder + "Previews$00000009.jp_"};
    test::WriteFile(index, f.Bytes());
    TImageCache reloaded(index);
    ASSERT_TRUE(reloaded.LoadIndex());
    EXPECT_EQ(reloaded.ID(), 9u);

    // Setting the same width keeps the entries; a different width empties the cache and deletes
    // its files.
    cache.SetWidth(cache.Width());
    EXPECT_EQ(cache.Count(), 2);
    cache.SetWidth(64);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(FileExists(folder + "Previews$00000001.jp_"));
    EXPECT_FALSE(FileExists(folder + "Previews$00000005.jp_"));
}

// Each entry fails in one way: gone.bmp's source never existed, old.bmp's date "40000" is dropped
// once SetEnabledDate(30) applies, and lost.bmp survives the purge but loses its thumbnail file
// afterwards.
TEST_F(ImgCacheTest, PurgeDropsVanishedAndOldEntries) {
    IndexFixture f;
    f.folder = folder;
    const std::string today = std::to_string(int(SystemClock().Now()));
    f.names = {Source("kept.bmp"), home / "gone.bmp", Source("old.bmp"), Source("lost.bmp")};
    f.dates = {today, today, "40000", today};
    f.sizes = {"", "", "", ""};
    f.id = 4;
    for (uint32_t n = 1; n <= 4; ++n) {
        // The one-digit suffix makes the usual eight-digit name only because n stays below 10.
        f.caches.push_back(folder + "Previews$0000000" + std::to_string(n) + ".jp_");
        test::WriteFile(f.caches.back(), "x");
    }
    test::WriteFile(index, f.Bytes());
    TImageCache cache(index);
    ASSERT_TRUE(cache.LoadIndex());
    cache.SetEnabledDate(30);
    cache.Purge();
    EXPECT_EQ(cache.NameList(), (std::vector<std::string>{f.names[0], f.names[3]}));
    EXPECT_FALSE(FileExists(f.caches[1]));
    EXPECT_FALSE(FileExists(f.caches[2]));
    // A thumbnail file gone (or damaged) drops its entry: the picture is read afresh.
    RemoveFile(f.caches[3]);
    BitmapPtr read;
    // After the purge, lost.bmp is entry 1. Its missing file makes the read fail and drops it;
    // entry 0 then fails on "x", leaving no entries.
    EXPECT_FALSE(cache.LoadThumbnail(read, 1));
    EXPECT_FALSE(cache.LoadThumbnail(read, 0)); // "x" is no JPEG
    EXPECT_EQ(cache.Count(), 0);
}

// The index names nothing the cache may touch: its own names come from where it lies, and
// only "<Name>$XXXXXXXX.jp_" files of that folder are deleted or read.
TEST_F(ImgCacheTest, PlantedPathsAreNeverTouched) {
    // Each planted path is outside the cache's own file pattern: victim lies in home, lookalike
    // has a lower-case hex digit, and the third has the right name in the wrong folder.
    const std::string victim = home / "victim.jp_";
    const std::string lookalike = folder + "Previews$0000000a.jp_";
    IndexFixture f = OneEntry();
    f.folder = home.Path(); // Name and Path pointing elsewhere
    f.names = {Source("a.bmp"), Source("b.bmp"), Source("c.bmp")};
    f.caches = {victim, lookalike, home / "Previews$00000001.jp_"};
    f.dates = {"45000", "45000", "45000"};
    f.sizes = {"", "", ""};
    for (const std::string& path : f.caches)
        test::WriteFile(path, "keep");
    test::WriteFile(index, f.Bytes());
    TImageCache cache(index);
    ASSERT_TRUE(cache.LoadIndex());
    EXPECT_EQ(cache.Name(), folder + "Previews");
    EXPECT_EQ(cache.Path(), folder);
    BitmapPtr read;
    // Entry 0 points at victim, so the read is refused.
    EXPECT_FALSE(cache.LoadThumbnail(read, 0));
    // Adding b.bmp replaces entry 1 with number 2, the next number after the stored ID 1; the
    // planted names never raised it.
    EXPECT_EQ(cache.Add(Thumb().get(), f.names[1], 6, 8), 1); // a new number of its own
    EXPECT_EQ(cache.CacheList()[1], folder + "Previews$00000002.jp_");
    // Clear deletes only files the cache names itself, so every planted file still holds "keep".
    cache.Clear();
    for (const std::string& path : f.caches)
        EXPECT_EQ(test::ReadFile(path), "keep") << path;
}

TEST_F(ImgCacheTest, DamagedOrInconsistentIndexStartsEmpty) {
    const IndexFixture good = OneEntry();
    IndexFixture uneven = good;
    uneven.dates.push_back("45001");
    IndexFixture noSizes = good;
    noSizes.sizes.clear();
    IndexFixture zeroWidth = good;
    zeroWidth.width = 0;
    const std::string bytes = good.Bytes();
    std::string hugeLength = bytes;
    // The high byte of the long source name's length.
    hugeLength[hugeLength.find("NameList.Strings") + 16 + 5] = '\x7F';
    std::string wrongClass = bytes;
    // Byte 5 follows "TPF0" and the length byte, so it is the class name's first letter.
    wrongClass[5] = 'X';
    for (const auto& [what, content] : std::vector<std::pair<const char*, std::string>>{
             {"lists of different lengths", uneven.Bytes()},
             {"a list missing", noSizes.Bytes()},
             {"width 0", zeroWidth.Bytes()},
             {"cut in the lists", bytes.substr(0, bytes.size() - 20)},
             {"cut before its end", bytes.substr(0, bytes.size() - 1)},
             {"a string past the end", hugeLength},
             {"another class", wrongClass},
             {"garbage", "TPF0\xFF\xFF\xFF"},
             {"empty", ""}}) {
        test::WriteFile(index, content);
        TImageCache cache(index);
        // Every damaged form must fail to load and leave an empty cache with ID 0, not a partly
        // filled one.
        EXPECT_FALSE(cache.LoadIndex()) << what;
        EXPECT_EQ(cache.Count(), 0) << what;
        EXPECT_EQ(cache.ID(), 0u) << what;
    }
}

TEST_F(ImgCacheTest, WithoutStoringNothingIsWrittenButThumbnailsAreRead) {
    TImageCache stored(index);
    stored.Add(Thumb().get(), Source("a.bmp"), 6, 8);
    stored.SaveIndex();
    const std::string before = test::ReadFile(index);
    Setting().SetSystemBool(sbCacheThumbnails, false);
    TImageCache cache(index);
    ASSERT_TRUE(cache.LoadIndex());
    // With storing off, Add returns -1 and writes no file.
    EXPECT_EQ(cache.Add(Thumb().get(), Source("b.bmp"), 6, 8), -1);
    // SetWidth clears the entries in memory only; SaveIndex then leaves the old index bytes as
    // they were.
    cache.SetWidth(64); // drops the entries here, leaves the files
    cache.SaveIndex();
    EXPECT_EQ(test::ReadFile(index), before);
    EXPECT_FALSE(FileExists(folder + "Previews$00000002.jp_"));
    TImageCache reader(index);
    ASSERT_TRUE(reader.LoadIndex());
    BitmapPtr read;
    // Reading thumbnails still works while storing is off.
    EXPECT_TRUE(reader.LoadThumbnail(read, 0));
}

// Two threads adding through the process's one cache of an index file never share a
// number, whatever spelling of the path each uses.
TEST_F(ImgCacheTest, ThreadsShareOneCacheObject) {
    // Forty sources are split between two threads by even and odd positions. The second thread's
    // "./" spelling must reach the same cache object, so 40 adds give 40 distinct files and an ID
    // of 40.
    std::vector<std::string> sources;
    for (int i = 0; i < 40; ++i)
        sources.push_back(Source("s" + std::to_string(i) + ".bmp"));
    const BitmapPtr thumb = Thumb();
    auto work = [&](int first, const std::string& path) {
        for (int i = first; i < 40; i += 2)
            LockImageCache(path)->Add(thumb.get(), sources[size_t(i)], 6, 8);
    };
    std::thread a(work, 0, index);
    std::thread b(work, 1, folder + "./Previews.clo");
    a.join();
    b.join();
    TImageCacheHandle cache = LockImageCache(index);
    EXPECT_EQ(cache->Count(), 40);
    const std::set<std::string> files(cache->CacheList().begin(), cache->CacheList().end());
    EXPECT_EQ(files.size(), 40u);
    EXPECT_EQ(cache->ID(), 40u);
}

} // namespace
} // namespace muralto
