// The thumbnail thread: answers on the window's thread, the newest request wins, the
// statuses and sizes of the answer, the cache it fills, and the desktop's own thumbnails
// taken while they are still the picture's.
#include "sources/ImgTread.h"

#include "TestSupport.h"
#include "compose/JpegCodec.h"
#include "compose/PictureReader.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SharedThumbnails.h"
#include "settings/Options.h"
#include "sources/ImgCache.h"
#include "sources/PluginPictures.h"

#include <QCryptographicHash>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace muralto {
namespace {

struct Answer {
    int status;
    QSize thumbnail;
    uint32_t size;
    QRgb centre;
};

class ImgTreadTest : public test::ProgramTest {
protected:
    std::vector<Answer> answers;
    void Listen(TImgThread& thread) {
        thread.Ready = [this](int status, const QImage& image, uint32_t size) {
            answers.push_back(
                {status, image.size(), size,
                 image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2)});
        };
    }
    // Waits for the n-th answer (bounded).
    bool WaitFor(size_t n) {
        return QTest::qWaitFor([&] { return answers.size() >= n; }, 10000);
    }
    std::string Index() const { return home / "Data/LockPrev.clo"; }
};

TEST_F(ImgTreadTest, AnswersStatusAndSizeAndFillsTheCache) {
    const std::string wide = home / "wide.bmp", damaged = home / "damaged.bmp";
    test::WriteBitmap(wide, 300, 200, 0x336699);
    std::ofstream(damaged) << "BM not a bitmap";
    Setting().SetSystemBool(sbCacheThumbnails, true);
    {
        TImgThread thread(Index());
        Listen(thread);
        const struct {
            std::string file;
            int status;
            QSize thumbnail;
            uint32_t size;
        } cases[] = {
            {wide, TImgThread::tsReady, {131, 87}, 200u << 16 | 300u},
            {damaged, TImgThread::tsUnreadable, {0, 0}, 0},
            {home / "gone.bmp", TImgThread::tsMissing, {0, 0}, 0},
        };
        for (const auto& c : cases) {
            thread.Request(c.file);
            ASSERT_TRUE(WaitFor(answers.size() + 1)) << c.file;
            EXPECT_EQ(answers.back().status, c.status) << c.file;
            EXPECT_EQ(answers.back().thumbnail, c.thumbnail) << c.file;
            EXPECT_EQ(answers.back().size, c.size) << c.file;
        }
    }
    // Saved when the thread ended; the next thread answers from the stored thumbnail.
    ASSERT_TRUE(FileExists(Index()));
    EXPECT_EQ(LockImageCache(Index())->IndexOf(wide), 0);
    std::filesystem::remove(home / "gone.bmp");
    TThumbnail again = CachedThumbnail(Index(), wide, TThumbnailKind::Window);
    EXPECT_TRUE(again.cached);
    EXPECT_EQ(again.width, 300);
    EXPECT_EQ(again.height, 200);
}

TEST_F(ImgTreadTest, OnlyTheNewestRequestIsAnswered) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(home / ("p" + std::to_string(i) + ".bmp"));
        test::WriteBitmap(files.back(), 400 + i, 300, 0x101010u * uint32_t(i + 1));
    }
    TImgThread thread(Index());
    Listen(thread);
    for (const std::string& file : files) // faster than the thread reads them
        thread.Request(file);
    ASSERT_TRUE(WaitFor(1));
    QTest::qWait(300); // room for a late answer to an older request
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size, 300u << 16 | 405u);
}

// A valid thumbnail of the desktop's cache is shown instead of reading the picture; once
// the picture changes it no longer counts.
TEST_F(ImgTreadTest, TheDesktopsOwnThumbnailIsUsedWhileItIsThePictures) {
    LoadPictureLoadersWhenNeeded(); // PNG comes from a plug-in
    const std::string picture = home / "a picture with a long name, to make the chunk long.bmp";
    test::WriteBitmap(picture, 600, 400, 0x0000FF); // blue
    const std::string uri = FileUri(picture);
    EXPECT_EQ(uri.substr(0, 8), "file:///");
    EXPECT_NE(uri.find("%20"), std::string::npos);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
    const std::string folder = home / "xdg-cache/thumbnails/large/";
    std::filesystem::create_directories(folder);
    QImage shared(256, 171, QImage::Format_RGB32);
    shared.fill(Qt::red);
    shared.setText("Thumb::URI", QString::fromStdString(uri));
    shared.setText("Thumb::MTime", QString::number(StampOf(picture).modifiedNs / 1000000000LL));
    shared.setText("Thumb::Image::Width", "600");
    shared.setText("Thumb::Image::Height", "400");
    ASSERT_TRUE(shared.save(QString::fromStdString(folder + digest.toStdString() + ".png")));

    {
        TImageCacheHandle cache = LockImageCache(Index());
        cache->SetWidth(131);
        cache->SetHeight(131);
    }
    const SharedThumbnail found = FindSharedThumbnail(picture, 131);
    EXPECT_FALSE(found.path.empty());
    EXPECT_EQ(found.width, 600);
    EXPECT_TRUE(FindSharedThumbnail(picture, 600).path.empty()); // too small for that box

    TThumbnail thumbnail = CachedThumbnail(Index(), picture, TThumbnailKind::Window);
    ASSERT_EQ(thumbnail.result, lrLoaded) << thumbnail.why;
    EXPECT_EQ(mtgdi_get_pixel(thumbnail.bitmap.get(), 60, 40) & 0xFFFFFF, 0xFF0000u); // red
    EXPECT_EQ(thumbnail.width, 600);

    // The picture rewritten a second later: the shared thumbnail is stale.
    LockImageCache(Index())->Clear();
    test::WriteBitmap(picture, 600, 400, 0x0000FF);
    std::filesystem::last_write_time(picture, std::filesystem::last_write_time(picture) +
                                                  std::chrono::seconds(2));
    EXPECT_TRUE(FindSharedThumbnail(picture, 131).path.empty());
    thumbnail = CachedThumbnail(Index(), picture, TThumbnailKind::Window);
    ASSERT_EQ(thumbnail.result, lrLoaded);
    EXPECT_EQ(mtgdi_get_pixel(thumbnail.bitmap.get(), 60, 40) & 0xFFFFFF, 0x0000FFu); // blue
}

// Pictures shrunk into a box keep their aspect and are never enlarged; a catalogue's are
// enlarged to fill it and sit on white.
TEST_F(ImgTreadTest, BoxRulesOfWindowAndCatalogueThumbnails) {
    const std::string tall = home / "tall.bmp", tiny = home / "tiny.bmp";
    test::WriteBitmap(tall, 100, 300, 0x000000);
    test::WriteBitmap(tiny, 8, 4, 0x000000);
    const TBoxedPicture boxed = ReadPictureInBox(tall, 64, 64);
    ASSERT_EQ(boxed.result, lrLoaded);
    EXPECT_EQ(mtgdi_width(boxed.bitmap.get()), 21);
    EXPECT_EQ(mtgdi_height(boxed.bitmap.get()), 64);
    EXPECT_EQ(boxed.width, 100);
    EXPECT_EQ(boxed.height, 300);
    EXPECT_EQ(mtgdi_width(ReadPictureInBox(tiny, 64, 64).bitmap.get()), 8);
    // A JPEG decoded at a smaller scale still tells its own size.
    BitmapPtr photo(mtgdi_create(800, 600, MT_PF24));
    const std::string jpeg = home / "photo.jpg";
    std::ofstream(jpeg, std::ios::binary) << EncodeJpeg(photo.get(), 80);
    const TBoxedPicture scaled = ReadPictureInBox(jpeg, 64, 64);
    EXPECT_EQ(mtgdi_width(scaled.bitmap.get()), 64);
    EXPECT_EQ(scaled.width, 800);
    EXPECT_EQ(scaled.height, 600);

    const std::string catalogue = home / "Previews.clo";
    {
        TImageCacheHandle cache = LockImageCache(catalogue);
        cache->SetWidth(64);
        cache->SetHeight(64);
    }
    const TThumbnail small = CachedThumbnail(catalogue, tiny, TThumbnailKind::Catalogue);
    ASSERT_EQ(small.result, lrLoaded);
    EXPECT_EQ(mtgdi_width(small.bitmap.get()), 64);
    EXPECT_EQ(mtgdi_get_pixel(small.bitmap.get(), 32, 2) & 0xFFFFFF, 0xFFFFFFu); // white band
    EXPECT_EQ(mtgdi_get_pixel(small.bitmap.get(), 32, 32) & 0xFFFFFF, 0u);       // enlarged
}

} // namespace
} // namespace muralto
