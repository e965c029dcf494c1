// The picture open dialog on Qt's offscreen platform: the preview of the file selected (its
// size, "(なし)" for what cannot be shown, the newest selection winning), the extra panel's
// item kept when the dialog closes, and the registration window's add command through it.
#include "sources/MWDialog.h"

#include "TestSupport.h"
#include "buffer/BufWin.h"
#include "buffer/PrgDlg.h"
#include "core/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace muralto {
namespace {

class MWDialogTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        test::WriteBitmap(home / "wide.bmp", 320, 200, 0x336699);
        test::WriteBitmap(home / "small.bmp", 30, 20, 0x996633);
        test::WriteFile(home / "damaged.bmp", "BM not a picture");
    }
    // Acts on the dialog of type Window once it is the modal one (polled, bounded).
    template <class Window> static void WhenShown(const std::function<void(Window&)>& act) {
        auto* poll = new QTimer;
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, [poll, clock, act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* window = qobject_cast<Window*>(modal)) {
                poll->stop();
                act(*window);
                if (window->isVisible())
                    window->reject();
            } else if (clock->elapsed() > 10000) {
                poll->stop();
                if (modal)
                    modal->close();
            } else {
                return;
            }
            poll->deleteLater();
            delete clock;
        });
        poll->start(10);
    }
    static void Look(QWidget& window, const QString& name) {
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(folder + "/" + name + ".png");
    }
    static bool WaitForText(const TMW_OpenPictureDialog& dialog, const QString& text) {
        return QTest::qWaitFor([&] { return dialog.PictureText() == text; }, 10000);
    }
};

// Selecting a picture shows it fitted into the pane with its own size; a damaged file
// shows "(なし)"; of quick selections the last one is shown.
TEST_F(MWDialogTest, ThePreviewShowsTheSelectedPictureOrNone) {
    TMW_OpenPictureDialog dialog;
    dialog.setDirectory(QString::fromStdString(home.Path()));
    dialog.show();
    EXPECT_EQ(dialog.PictureText(), "(画像)");
    emit dialog.currentChanged(QString::fromStdString(home / "wide.bmp"));
    ASSERT_TRUE(WaitForText(dialog, " (320x200)")) << dialog.PictureText().toStdString();
    EXPECT_EQ(dialog.Picture().size(), QSize(160, 100));
    Look(dialog, "open-picture");
    // The preview button shows the picture at its own size; a double click closes it.
    QSize previewed;
    WhenShown<QDialog>([&](QDialog& preview) {
        auto* picture = preview.findChild<QLabel*>();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->pixmap().isNull(); }, 10000));
        previewed = picture->pixmap().size();
        Look(preview, "open-picture-preview");
        QTest::mouseDClick(picture, Qt::LeftButton);
    });
    dialog.findChild<QToolButton*>("PreviewButton")->click();
    EXPECT_EQ(previewed, QSize(320, 200));

    emit dialog.currentChanged(QString::fromStdString(home / "damaged.bmp"));
    ASSERT_TRUE(WaitForText(dialog, "(なし)"));
    EXPECT_TRUE(dialog.Picture().isNull());

    for (const char* name : {"wide.bmp", "damaged.bmp", "small.bmp"})
        emit dialog.currentChanged(QString::fromStdString(home / name));
    ASSERT_TRUE(WaitForText(dialog, " (30x20)"));
    QTest::qWait(200); // room for a late answer to an older selection
    EXPECT_EQ(dialog.PictureText(), " (30x20)");
    EXPECT_EQ(dialog.Picture().size(), QSize(30, 20)); // never enlarged

    emit dialog.currentChanged(QString::fromStdString(home.Path())); // a folder
    EXPECT_EQ(dialog.PictureText(), "(なし)");
}

// The drop-down's item is kept when the dialog closes, by OK or by Cancel; without items
// the extra panel is hidden.
TEST_F(MWDialogTest, TheExtraPanelKeepsItsItemWhenTheDialogCloses) {
    TMW_OpenPictureDialog dialog;
    EXPECT_FALSE(dialog.ExComboBox()->isVisibleTo(&dialog));
    dialog.SetExCaption("表示属性");
    dialog.ExComboBox()->addItems({"A", "B", "C", "D"});
    dialog.SetExItemIndex(1);
    EXPECT_TRUE(dialog.ExComboBox()->isVisibleTo(&dialog));
    WhenShown<TMW_OpenPictureDialog>([](TMW_OpenPictureDialog& shown) {
        EXPECT_EQ(shown.ExComboBox()->currentIndex(), 1);
        shown.ExComboBox()->setCurrentIndex(3);
        shown.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.ExItemIndex(), 3);
    EXPECT_EQ(dialog.property("ExCaption").toString(), "表示属性");
}

// "追加(&A)" of the registration window with the program's services: the dialog starts at
// the item of the selected node ("Normal / Tile"), and the item chosen decides where the
// picture goes (here the stock).
TEST_F(MWDialogTest, TheRegistrationWindowAddsThroughIt) {
    WallpaperBuffer().SetMask("*.bmp");
    TBufForm1 window(RegistrationServices());
    window.show();
    window.SelectNode(0, "All Files/Normal/Tile");
    int started = -1;
    WhenShown<TMW_OpenPictureDialog>([&](TMW_OpenPictureDialog& dialog) {
        started = dialog.ExComboBox()->currentIndex();
        EXPECT_EQ(dialog.ExCaption(), "表示属性");
        EXPECT_EQ(dialog.ExComboBox()->itemText(1), "Normal / Cetner");
        // Typed into the name field, as the file list may still be loading.
        dialog.findChild<QLineEdit*>("fileNameEdit")
            ->setText(QString::fromStdString(home / "wide.bmp"));
        emit dialog.currentChanged(QString::fromStdString(home / "wide.bmp"));
        EXPECT_TRUE(WaitForText(dialog, " (320x200)"));
        Look(dialog, "open-picture-add");
        dialog.ExComboBox()->setCurrentIndex(6); // "Stock"
        static_cast<QDialog&>(dialog).accept();  // as "開く(&O)" does
    });
    window.findChild<QAction*>("AddAction")->trigger();
    EXPECT_EQ(started, 2);
    EXPECT_GE(WallpaperBuffer().Stock.IndexOf(home / "wide.bmp"), 0);
    EXPECT_EQ(WallpaperBuffer().IndexOf(home / "wide.bmp"), -1);
}

} // namespace
} // namespace muralto
