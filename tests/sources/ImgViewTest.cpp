// The image view on Qt's offscreen platform: its two failures, the parts of the change it
// keeps, its size against the desktop, and the ways it closes.
#include "sources/ImgView.h"

#include "TestSupport.h"
#include "buffer/MWBuf.h"
#include "core/ChangePipeline.h"
#include "core/Unit1.h"
#include "decor/DecorKinds.h"
#include "decor/OptList.h"
#include "decor/PatternDrawing.h"
#include "desktop/DeskTop.h"
#include "settings/Options.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace muralto {
namespace {

class ImgViewTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        picture = home / "a.bmp";
        test::WriteBitmap(picture, 40, 30, 0x336699);
        WallpaperBuffer().AddFileEx(picture, 0, true, false);
    }
    // A renderer that draws a picture of a given size and keeps the attributes it was given.
    TPreviewRenderer Fake(QSize size) {
        return [this, size](const std::string&, const TDataInf& data) {
            given.Assign(data);
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            return TWallpaperPreview{image, QSize(40, 30)};
        };
    }
    std::string picture;
    TDataInf given;
};

TEST_F(ImgViewTest, AMissingOrUnreadableFileIsSaid) {
    TImageView1 view(Fake({10, 10}));
    const std::string gone = home / "gone.bmp";
    try {
        view.Render(gone, 0);
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), gone + "\rは存在しません。");
    }
    TImageView1 unreadable([](const std::string&, const TDataInf&) { return TWallpaperPreview{}; });
    try {
        unreadable.Render(picture, 0);
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), picture + "\rは破損ファイルか未対応の画像フォーマットです。");
    }
    // Shown in a message box, the \r a line break, and no view opens.
    QString said;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->accept();
        }
    });
    TImageView1::Execute(gone, 0, Fake({10, 10}), nullptr);
    EXPECT_EQ(said, QString::fromStdString(gone + "\nは存在しません。"));
}

// Only the parts asked for are drawn: the others' run types are off, the effects with their
// brightness and contrast; the registered record itself is left as it was.
TEST_F(ImgViewTest, OnlyThePartsAskedForAreDrawn) {
    TDataInf& record = *WallpaperBuffer().Data(WallpaperBuffer().IndexOf(picture));
    record.Data.CalenderType = 1;
    record.Data.AnnoDominiType = 2;
    record.Data.DrawFileNameType = 3;
    record.Data.EffectType = 2;
    record.Data.Brightness = 5;
    record.Data.ShowStyle = 1;
    const struct {
        int parts;
        int calendar, date, name, effect, brightness;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {ppCalendar | ppFileName, 1, 0, 3, 0, 0},
        {ppEffects | ppDate, 0, 2, 0, 2, 5},
    };
    for (const auto& c : cases) {
        TImageView1 view(Fake({50, 40}));
        view.Render(picture, c.parts);
        EXPECT_EQ(given.Data.CalenderType, c.calendar) << c.parts;
        EXPECT_EQ(given.Data.AnnoDominiType, c.date) << c.parts;
        EXPECT_EQ(given.Data.DrawFileNameType, c.name) << c.parts;
        EXPECT_EQ(given.Data.EffectType, c.effect) << c.parts;
        EXPECT_EQ(given.Data.Brightness, c.brightness) << c.parts;
        EXPECT_EQ(given.Data.ShowStyle, 1);
    }
    EXPECT_EQ(record.Data.CalenderType, 1);
    EXPECT_EQ(record.Data.EffectType, 2);
}

// Sized like the preview window: the picture's size within the desktop, with room for the
// scroll bar of a picture taller than the desktop but narrower.
TEST_F(ImgViewTest, TheViewTakesThePicturesSizeWithinTheDesktop) {
    TImageView1 small(Fake({200, 100}));
    small.Render(picture, 0);
    EXPECT_EQ(small.size(), QSize(200, 100));
    EXPECT_EQ(small.windowTitle().toStdString(), picture + " [40, 30]");

    const int desktopHeight = DeskTop().DesktopSize(3);
    TImageView1 tall(Fake({100, desktopHeight * 2}));
    tall.Render(picture, 0);
    EXPECT_LT(tall.height(), desktopHeight);
    EXPECT_EQ(tall.width(), 100 + tall.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// With the program's own rendering the view shows the change's wallpaper of the file; a
// double click closes it, and so does "閉じる(&X)".
TEST_F(ImgViewTest, TheProgramsRenderingShowsAndClosesByDoubleClickOrMenu) {
    const TPreviewRenderer render = RegistrationServices().PreviewWallpaper;
    for (const bool byMenu : {false, true}) {
        TImageView1 view(render);
        view.Render(picture, ppCalendar | ppDate | ppFileName | ppEffects);
        EXPECT_EQ(view.Image().width(), DeskTop().DesktopSize(0));
        QTimer::singleShot(0, [&] {
            if (byMenu) {
                QAction* close = view.findChild<QAction*>("CloseAction");
                ASSERT_TRUE(close);
                EXPECT_EQ(close->text(), "閉じる(&X)");
                close->trigger();
            } else {
                const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
                if (!folder.isEmpty())
                    view.grab().save(folder + "/image-view.png");
                QTest::mouseDClick(view.findChild<QLabel*>("Image1"), Qt::LeftButton);
            }
        });
        EXPECT_EQ(view.exec(), QDialog::Accepted) << byMenu;
    }
}

// An editor's preview draws the pattern it named on the sample even where the sample's
// run type for that kind says "the default" (a newly registered file's).
TEST_F(ImgViewTest, AnEditorsPreviewDrawsItsNamedPattern) {
    TAnnoItem& date = AnnoList().AddItem();
    date.Font.Size = 20;
    for (const int part : {dpShowAD, dpShowMonth, dpShowDay})
        date.SetDatePart(part, true);
    TDataInf& data = *WallpaperBuffer().Data(WallpaperBuffer().IndexOf(picture));
    data.SetName(&TRecordNames::AnnoDominiPattern, date.Name());
    ASSERT_EQ(data.Data.AnnoDominiType, 3); // "the default", which draws none here
    Setting().DefaultAnnoDominiType = 0;
    TPatternDrawing dates(pkDate); // the fixture draws no decoration of its own
    Pipeline().Decorations[pkDate] = &dates;
    const TPreviewRenderer render = RegistrationServices().PreviewWallpaper;
    TImageView1 plain(render), edited(render);
    plain.Render(picture, ppDate);
    edited.Render(picture, ppDate, [](TDataInf& d) { UseNamedPattern(d, pkDate); });
    EXPECT_NE(plain.Image(), edited.Image());
    EXPECT_EQ(data.Data.AnnoDominiType, 3); // the record itself is left as it was
}

} // namespace
} // namespace muralto
