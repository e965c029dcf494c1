// The catalogue builder: thumbnails of many pictures on worker threads, handed over in the
// list's order with damaged and missing files left out, taken from the cache the second
// time, a cancel that stops the workers, and the window only with "show progress".
#include "sources/CatProg.h"

#include "TestSupport.h"
#include "platform/Paths.h"
#include "settings/Options.h"
#include "sources/ImgCache.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace muralto {
namespace {

class CatProgTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        Setting().IconWidth = 48;
        Setting().IconHeight = 40;
        Setting().SetSystemBool(sbCacheThumbnails, true);
    }
    // n pictures of different sizes; every 50th from the 7th is damaged, from the 13th
    // missing.
    std::vector<std::pair<std::string, TDataInf*>> Pictures(int n, int scale = 1) {
        std::vector<std::pair<std::string, TDataInf*>> files;
        for (int i = 0; i < n; ++i) {
            const std::string file = home / ("p" + std::to_string(1000 + i) + ".bmp");
            if (i % 50 == 7)
                std::ofstream(file) << "BM this is no bitmap";
            else if (i % 50 != 13)
                test::WriteBitmap(file, scale * (20 + i % 30), scale * (10 + i % 20),
                                  0x102030u * uint32_t(i % 7 + 1));
            // Records are only keys to the builder: any distinct address serves.
            files.emplace_back(file, reinterpret_cast<TDataInf*>(uintptr_t(0x1000 + 16 * i)));
        }
        return files;
    }
    struct Run {
        std::vector<TCatalogEntry> items;
        bool done = false;
    };
    static void Listen(TCatalogProg& builder, Run& run) {
        builder.OnItem = [&run](TCatalogEntry& entry) { run.items.push_back(entry); };
        builder.OnDone = [&run] { run.done = true; };
    }
};

TEST_F(CatProgTest, BuildsInListOrderSkipsDamagedAndMissingAndReadsTheCacheNextTime) {
    const auto files = Pictures(200);
    Setting().SetFileWindowBool(fwShowProgress, false);
    Run first;
    {
        TCatalogProg builder;
        Listen(builder, first);
        builder.MakeCatalogue(files);
        EXPECT_FALSE(builder.isVisible()); // no window without "show progress"
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.done; }, 60000));
        EXPECT_FALSE(builder.Running());
        ASSERT_EQ(builder.Skipped().size(), 8u);
        int missing = 0;
        for (const TCatalogEntry& skipped : builder.Skipped())
            missing += skipped.result == lrMissing;
        EXPECT_EQ(missing, 4);
        EXPECT_EQ(builder.GaugePosition(1), 200);
        EXPECT_EQ(builder.GaugePosition(2), 1); // ran down from 200
        EXPECT_EQ(builder.GaugeMaximum(2), 200);
    }
    ASSERT_EQ(first.items.size(), 192u);
    size_t at = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i % 50 == 7 || i % 50 == 13)
            continue;
        const TCatalogEntry& item = first.items[at++];
        ASSERT_EQ(item.file, files[i].first);
        EXPECT_EQ(item.data, files[i].second);
        EXPECT_EQ(item.width, int(20 + i % 30));
        EXPECT_EQ(item.height, int(10 + i % 20));
        EXPECT_EQ(item.image.size(), QSize(48, 40)); // the image list's size
        EXPECT_FALSE(item.cached);
    }
    // A wide small picture is enlarged to the box's width, white above and below.
    const TCatalogEntry& wide = first.items[1]; // 21 x 11
    EXPECT_EQ(wide.image.pixel(24, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(wide.image.pixel(24, 20) & 0xFFFFFF, 0xFFFFFFu);

    // The index was saved at the end; the next run takes every thumbnail from the cache.
    ASSERT_TRUE(FileExists(CatalogueIndexPath()));
    EXPECT_EQ(LockImageCache(CatalogueIndexPath())->Count(), 192);
    Run second;
    TCatalogProg again;
    Listen(again, second);
    again.MakeCatalogue(files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.done; }, 60000));
    ASSERT_EQ(second.items.size(), 192u);
    for (const TCatalogEntry& item : second.items) {
        EXPECT_TRUE(item.cached) << item.file;
        EXPECT_EQ(item.image.size(), QSize(48, 40));
    }
    EXPECT_EQ(second.items[5].width, first.items[5].width);
}

// A new icon size empties the cache: its thumbnails are made again at the new size.
TEST_F(CatProgTest, ANewIconSizeMakesTheThumbnailsAgain) {
    const auto files = Pictures(3);
    for (const int width : {48, 32}) {
        Setting().IconWidth = uint8_t(width);
        Run run;
        TCatalogProg builder;
        Listen(builder, run);
        builder.MakeCatalogue(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.done; }, 20000));
        ASSERT_EQ(run.items.size(), 3u);
        EXPECT_FALSE(run.items[0].cached) << width;
        EXPECT_EQ(run.items[0].image.size(), QSize(width, 40));
    }
    EXPECT_EQ(LockImageCache(CatalogueIndexPath())->Width(), 32);
}

// With "show progress" the window shows the work and its cancel stops the workers: no
// picture is begun after it, what was made is still handed over in order and indexed.
TEST_F(CatProgTest, TheProgressWindowCancels) {
    const auto files = Pictures(200, 6);
    Setting().SetFileWindowBool(fwShowProgress, true);
    Run run;
    TCatalogProg builder;
    Listen(builder, run);
    builder.OnItem = [&](TCatalogEntry& entry) {
        run.items.push_back(entry);
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        if (!folder.isEmpty() && run.items.size() == 1)
            builder.grab().save(folder + "/catalogue-progress.png");
        builder.findChild<QPushButton*>("CancelButton")->click();
    };
    builder.MakeCatalogue(files);
    EXPECT_TRUE(builder.isVisible());
    EXPECT_EQ(builder.windowTitle(), "カタログ作成中....");
    EXPECT_TRUE(builder.isModal());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.done; }, 60000));
    EXPECT_TRUE(builder.Cancelled());
    EXPECT_FALSE(builder.isVisible());
    EXPECT_GE(run.items.size(), 1u);
    EXPECT_LT(run.items.size() + builder.Skipped().size(), files.size());
    for (size_t i = 1; i < run.items.size(); ++i)
        EXPECT_LT(run.items[i - 1].file, run.items[i].file);
    EXPECT_EQ(LockImageCache(CatalogueIndexPath())->Count(), int(run.items.size()));
}

// A builder that goes while it works (its window closed, the program ended) stops its
// workers, waits only for the pictures in their hands and keeps what was made.
TEST_F(CatProgTest, ABuilderDestroyedWhileItWorksStopsAndSaves) {
    const auto files = Pictures(100, 6);
    Setting().SetFileWindowBool(fwShowProgress, false);
    Run run;
    {
        TCatalogProg builder;
        Listen(builder, run);
        builder.MakeCatalogue(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.items.empty(); }, 20000));
    }
    const int stored = LockImageCache(CatalogueIndexPath())->Count();
    EXPECT_GE(stored, int(run.items.size()));
    EXPECT_EQ(FileExists(CatalogueIndexPath()), stored > 0);
}

// A missing file is named as such and left out; with nothing made no index is written.
TEST_F(CatProgTest, AMissingFileIsNamedAndLeftOut) {
    Setting().SetFileWindowBool(fwShowProgress, true);
    Run run;
    TCatalogProg builder;
    Listen(builder, run);
    builder.MakeCatalogue({{home / "gone.bmp", nullptr}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.done; }, 20000));
    EXPECT_EQ(builder.LabelText(), QString::fromStdString("No File [ " + home / "gone.bmp ]"));
    EXPECT_TRUE(run.items.empty());
    ASSERT_EQ(builder.Skipped().size(), 1u);
    EXPECT_EQ(builder.Skipped()[0].result, lrMissing);
    EXPECT_FALSE(FileExists(CatalogueIndexPath()));
}

// The texture preview's entry: the second gauge counts one file fewer.
TEST_F(CatProgTest, TexturesFromTheSecondEntry) {
    std::vector<std::string> names;
    for (const auto& [file, data] : Pictures(3))
        names.push_back(file);
    Setting().SetFileWindowBool(fwShowProgress, true);
    Run run;
    TCatalogProg builder;
    Listen(builder, run);
    builder.MakeTextures(names);
    EXPECT_EQ(builder.GaugeMaximum(2), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.done; }, 20000));
    ASSERT_EQ(run.items.size(), 3u);
    EXPECT_EQ(run.items[2].data, nullptr);
    EXPECT_EQ(run.items[2].width, 22);
}

} // namespace
} // namespace muralto
