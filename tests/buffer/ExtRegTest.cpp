/*
 * Tests TExtention, a mask of extensions that is parsed into lower-case entries, matched against
 * names without regard to case, and used to list folders flat or recursively. A mask can also come
 * from a source that is asked only once, when it is first needed. TFolderScan takes a copy of the
 * matcher and hands over a recursive listing folder by folder, which must equal
 * ListFilesRecursive's result.
 */
#include "buffer/ExtReg.h"
#include "buffer/FolderScan.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace muralto {
namespace {

TEST(ExtReg, MasksBecomeEntries) {
    const struct {
        const char* mask;
        bool asterisk;
        std::vector<std::string> entries;
    } cases[] = {
        {"*.BMP", true, {"*.bmp"}},
        {";;*.gif;", true, {"*.gif"}},
        {"*.*", true, {"*.*"}},
        {"*.png", false, {".png"}},
        {"*.jpg;*.JPEG;*.bmp", true, {"*.jpg", "*.jpeg", "*.bmp"}},
        {";;;", true, {}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        TExtention e;
        e.SetAsterisk(c.asterisk);
        e.SetMask("*.x"); // a fresh matcher holds "*.*" unparsed: give it another first
        e.SetMask(c.mask);
        EXPECT_EQ(e.Entries(), c.entries) << c.mask;
    }
    TExtention fresh; // the initial "*.*" is not parsed
    EXPECT_EQ(fresh.Mask(), "*.*");
    EXPECT_EQ(fresh.Count(), 0);
}

// The program's picture mask is made when first needed, once, by the thread that asks;
// a copy (a folder scan's) takes it made, and a mask set later replaces a pending one.
TEST(ExtReg, AMaskSourceIsAskedOnceWhenFirstNeeded) {
    int asked = 0;
    TExtention e;
    e.SetMaskSource([&] {
        ++asked;
        return std::string("*.PNG;*.bmp");
    });
    EXPECT_EQ(asked, 0);
    // Copying makes the mask, so the source has been asked once before any match.
    const TExtention copy = e;
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(copy.Matches("/p/a.png"));
    EXPECT_EQ(e.Mask(), "*.png;*.bmp");
    EXPECT_TRUE(e.Matches("/p/b.BMP"));
    // Later matches use the made mask and do not ask again.
    EXPECT_EQ(asked, 1);

    TExtention replaced;
    replaced.SetMaskSource([&] {
        ++asked;
        return std::string("*.gif");
    });
    // A mask set before the source is used replaces it, so the source is never asked and the count
    // stays at 1.
    replaced.SetMask("*.jpg");
    EXPECT_EQ(replaced.Entries(), std::vector<std::string>{"*.jpg"});
    EXPECT_EQ(asked, 1);
}

TEST(ExtReg, MatchesByExtensionIgnoringCase) {
    TExtention e;
    e.SetMask("*.BMP;*.jpg");
    EXPECT_EQ(e.Mask(), "*.bmp;*.jpg");
    const struct {
        const char* name;
        bool matches;
    } cases[] = {{"/p/PIC.Bmp", true}, {"/p/a.JPG", true},      {"/p/a.jpeg", false},
                 {"/p/noext", false},  {"/p/a.bmp.txt", false}, {"/p.d/file", false}};
    for (const auto& c : cases)
        EXPECT_EQ(e.Matches(c.name), c.matches) << c.name;
    TExtention bare;
    bare.SetAsterisk(false);
    bare.SetMask("*.png");
    EXPECT_TRUE(bare.Matches("/x/y.PNG"));
    TExtention all;
    all.SetMask("*.*");
    EXPECT_FALSE(all.Matches("/x/y.png")); // "*.*" matches no name: callers skip it
    bare.SetAsterisk(true);
    // Turning the asterisk back on puts the "*" back on the entries of the mask already set.
    EXPECT_EQ(bare.Entries(), std::vector<std::string>{"*.png"});
}

TEST(ExtReg, ListingsHonourOrderAttributesAndLinks) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    for (const char* f : {"b.bmp", "a.BMP", "c.jpg", ".hidden.bmp", "notes.txt", "sub/x.bmp",
                          "sub/deeper/y.bmp", ".secret/z.bmp", "zz/w.bmp"}) {
        fs::create_directories(fs::path(dir / f).parent_path());
        test::WriteFile(dir / f, "x");
    }
    // The link points back at the root, and the expected recursive listing below holds no name
    // through it.
    fs::create_directory_symlink(dir.Path(), dir / "sub/loop");
    TExtention e;
    e.SetMask("*.bmp;*.jpg");
    std::vector<std::string> names;
    e.ListFiles(dir.Path(), names);
    // Hidden names, notes.txt and sub-folders stay out of a flat listing.
    EXPECT_EQ(names, (std::vector<std::string>{dir / "a.BMP", dir / "b.bmp", dir / "c.jpg"}));
    names.clear();
    e.ListFilesRecursive(dir.Path(), names);
    // A folder's own files come before its sub-folders, and .secret is skipped unless hidden
    // folders are allowed.
    EXPECT_EQ(names, (std::vector<std::string>{dir / "a.BMP", dir / "b.bmp", dir / "c.jpg",
                                               dir / "sub/x.bmp", dir / "sub/deeper/y.bmp",
                                               dir / "zz/w.bmp"}));
    // These settings let names starting with a dot in, as files and as folders.
    e.FileAttr = efaHidden;
    e.DirAttr = edaHidden;
    names.clear();
    e.ListFilesRecursive(dir.Path(), names);
    EXPECT_NE(std::find(names.begin(), names.end(), dir / ".hidden.bmp"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), dir / ".secret/z.bmp"), names.end());
    names.clear();
    e.ListFiles(dir / "missing", names); // an unreadable folder lists nothing
    EXPECT_TRUE(names.empty());
}

// Extensions are compared folded, a word at a time up to 16 bytes and byte by byte past.
TEST(ExtReg, ListingMatchesExtensionsOfAnyLengthAndCase) {
    test::TempDir dir;
    // a.bmpx and b.bm differ from bmp in length, and f's extension differs from d's only in its
    // last letter, past 16 bytes, where the comparison goes byte by byte.
    for (const char* f : {"a.bmpx", "b.bm", "c.Sixteen_Chars_X", "d.A_Very_Long_Extension_Name",
                          "e.BMP", "f.a_very_long_extension_namf"})
        test::WriteFile(dir / f, "x");
    TExtention e;
    e.SetMask("*.bmp;*.SIXTEEN_chars_x;*.a_very_long_extension_name");
    std::vector<std::string> names;
    e.ListFiles(dir.Path(), names);
    // The expected order follows the mask's entries (bmp, then the sixteen-character one, then the
    // long one), not the file names.
    const std::vector<std::string> wanted{dir / "e.BMP", dir / "c.Sixteen_Chars_X",
                                          dir / "d.A_Very_Long_Extension_Name"};
    EXPECT_EQ(names, wanted);
    for (const char* f : {"a.bmpx", "b.bm", "f.a_very_long_extension_namf"})
        EXPECT_FALSE(e.Matches(dir / f)) << f;
    for (const std::string& name : wanted)
        EXPECT_TRUE(e.Matches(name)) << name;
}

TEST(ExtReg, BackgroundScanHandsOverTheListingFolderByFolder) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    // Forty folders each hold three pictures, all in f<n>/sub, so every batch should be one
    // sub-folder.
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 3; ++file) {
            const std::string path =
                dir / ("f" + std::to_string(folder) + "/sub/p" + std::to_string(file) + ".bmp");
            fs::create_directories(fs::path(path).parent_path());
            test::WriteFile(path, "x");
        }
    TExtention e;
    e.SetMask("*.bmp");
    std::vector<std::string> listed, scanned, batch;
    e.ListFilesRecursive(dir.Path(), listed);
    {
        // The block ends the scan before its results are compared.
        TFolderScan scan(e, dir.Path(), true);
        while (scan.Next(batch)) {
            EXPECT_EQ(batch.size(), 3u); // one folder's files at a time
            scanned.insert(scanned.end(), batch.begin(), batch.end());
        }
    }
    EXPECT_EQ(scanned, listed);
    EXPECT_EQ(listed.size(), 120u);

    // A flat scan of one folder gives its three files in one batch, then reports the end.
    TFolderScan flat(e, dir / "f0/sub", false);
    ASSERT_TRUE(flat.Next(batch));
    EXPECT_EQ(batch.size(), 3u);
    EXPECT_FALSE(flat.Next(batch));

    // A scan stopped and dropped at once ends its thread (no hang in the destructor).
    for (int i = 0; i < 20; ++i) {
        TFolderScan stopped(e, dir.Path(), true);
        // Odd passes stop the scan and even ones only drop it, so both ways of ending are checked.
        if (i % 2)
            stopped.Stop();
    }
}

} // namespace
} // namespace muralto
