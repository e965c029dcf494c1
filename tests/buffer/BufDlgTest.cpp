// The registered-file picker on Qt's offscreen platform: its show-style filters, what "開く"
// hands back (one record, several in list order, a stock record), the name field's Enter,
// the list's own search and the focused file's thumbnail from the real thumbnail thread.
#include "buffer/BufDlg.h"
#include "buffer/BufDialog.h"

#include "TestSupport.h"
#include "settings/Options.h"
#include "sources/ImgTread.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace muralto {
namespace {

class BufDlgTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        std::filesystem::create_directories(home / "pics");
        WallpaperBuffer().SetMask("*.bmp");
        // Show styles 0..4 in name order, and one picture in the stock.
        const char* const names[] = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"};
        for (int style = 0; style < 5; ++style) {
            test::WriteBitmap(Path(names[style]), 30 + style, 20, 0x336699);
            WallpaperBuffer().AddFileEx(Path(names[style]), style, true, false);
        }
        test::WriteBitmap(Path("s.bmp"), 8, 8, 0x336699);
        WallpaperBuffer().AddStock(Path("s.bmp"));
    }
    std::string Path(const std::string& name) const { return home / ("pics/" + name); }
    TDataInf* Record(const std::string& name) const {
        TFileBuffer& buffer = WallpaperBuffer();
        const int index = buffer.IndexOf(Path(name));
        return index >= 0 ? buffer.Data(index) : buffer.StockData(buffer.Stock.IndexOf(Path(name)));
    }
    static std::vector<std::string> Names(const TBufDlg1& dialog) {
        std::vector<std::string> names;
        for (const auto& item : dialog.View().items)
            names.push_back(item.name().substr(item.name().rfind('/') + 1));
        return names;
    }
    // A click on a row of the dialog's list, as the user makes it.
    static void Click(TBufDlg1& dialog, int row, Qt::KeyboardModifiers modifiers = {}) {
        QAbstractItemView* list = dialog.List();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    // Runs the picker as the pattern editors do, acting on the dialog once it shows.
    bool Execute(TBufferDialog& picker, const std::function<void(TBufDlg1&)>& act) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TBufDlg1*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        return picker.Execute();
    }
    static void Look(QWidget& window, const QString& name) {
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            window.show();
            window.grab().save(folder + "/" + name + ".png");
        }
    }
    TBufFormServices services;
};

// The nine items of "表示属性(&S)" list exactly the files of their show styles, main-list
// files in list order, and the stock alone for "Stock".
TEST_F(BufDlgTest, EachShowStyleItemListsItsFiles) {
    TBufDlg1 dialog(services);
    auto* combo = dialog.findChild<QComboBox*>("ComboBox1");
    ASSERT_EQ(combo->count(), TBufDlg1::kStyleItems);
    const struct {
        const char* caption;
        std::vector<std::string> names;
    } items[] = {
        {"全ての属性", {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}},
        {"Normal", {"a.bmp", "b.bmp"}},
        {"Center", {"a.bmp"}},
        {"Tile", {"b.bmp"}},
        {"Resize", {"c.bmp", "d.bmp"}},
        {"Center", {"c.bmp"}},
        {"Tile", {"d.bmp"}},
        {"Random", {"e.bmp"}},
        {"Stock", {"s.bmp"}},
    };
    EXPECT_EQ(Names(dialog), items[0].names); // it starts with the first item
    const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) { // the drop-down, indented by level
        dialog.show();
        combo->showPopup();
        combo->view()->window()->grab().save(folder + "/picker-styles.png");
        combo->hidePopup();
    }
    for (int item = TBufDlg1::kStyleItems - 1; item >= 0; --item) {
        combo->setCurrentIndex(item);
        EXPECT_EQ(combo->itemText(item), items[item].caption);
        EXPECT_EQ(Names(dialog), items[item].names) << item;
        EXPECT_EQ(dialog.List()->model()->rowCount(), int(items[item].names.size()));
    }
}

// Captions are full paths, or file names with "FileWindowBools" bit 4; the list's own
// search finds a caption's beginning from the focused row on, wrapping to the top, and a
// record when asked for one.
TEST_F(BufDlgTest, CaptionsAndTheListsOwnSearch) {
    {
        TBufDlg1 dialog(services);
        EXPECT_EQ(dialog.Caption(1).toStdString(), Path("b.bmp"));
    }
    Setting().SetFileWindowBool(4, true);
    TBufDlg1 dialog(services);
    dialog.show();
    EXPECT_EQ(dialog.Caption(1), "b.bmp");
    QAbstractItemView* list = dialog.List();
    list->keyboardSearch("C");
    EXPECT_EQ(list->currentIndex().row(), 2);
    QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search, not "CB"
    list->keyboardSearch("b");
    EXPECT_EQ(list->currentIndex().row(), 1); // from the top again
    const QModelIndexList byRecord =
        list->model()->match(list->model()->index(0, 0), Qt::UserRole,
                             QVariant::fromValue(quintptr(Record("d.bmp"))), 1, Qt::MatchExactly);
    ASSERT_EQ(byRecord.size(), 1);
    EXPECT_EQ(byRecord[0].row(), 3);
}

// "開く(&O)" does nothing without a focused row; with one file it hands back that record,
// also a stock record that is not in the main list; "キャンセル" hands back nothing.
TEST_F(BufDlgTest, OpenNeedsAFocusedRowAndReturnsItsRecordAlsoFromTheStock) {
    TBufferDialog picker(services);
    EXPECT_TRUE(Execute(picker, [&](TBufDlg1& dialog) {
        dialog.OpenClick(); // nothing focused yet
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Data(), nullptr);
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(8); // "Stock"
        Look(dialog, "picker");
        Click(dialog, 0);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("FileNameEdit")->text().toStdString(),
                  Path("s.bmp"));
        dialog.findChild<QPushButton*>("OpenButton")->click();
    }));
    EXPECT_EQ(picker.Data, Record("s.bmp"));
    EXPECT_EQ(picker.Datas, std::vector<TDataInf*>{Record("s.bmp")});
    EXPECT_EQ(WallpaperBuffer().IndexOf(Path("s.bmp")), -1);

    TBufferDialog cancelled(services);
    EXPECT_FALSE(Execute(cancelled, [&](TBufDlg1& dialog) { Click(dialog, 1); }));
    EXPECT_EQ(cancelled.Data, nullptr);
    EXPECT_TRUE(cancelled.Datas.empty());
}

// Without MultiSelect a Ctrl+click moves the one selection; with it the selected rows come
// back in list order whatever the order of the clicks, the first as Data; a double click
// opens.
TEST_F(BufDlgTest, SingleOrSeveralRecordsInListOrder) {
    for (const bool multi : {false, true}) {
        TBufferDialog picker(services);
        picker.MultiSelect = multi;
        EXPECT_TRUE(Execute(picker, [&](TBufDlg1& dialog) {
            dialog.SetReportStyle(!multi); // both styles choose alike
            Click(dialog, 3);
            Click(dialog, 0, Qt::ControlModifier);
            Click(dialog, 2, Qt::ControlModifier);
            if (multi)
                Look(dialog, "picker-list");
            dialog.OpenClick();
        }));
        const std::vector<TDataInf*> expected =
            multi ? std::vector<TDataInf*>{Record("a.bmp"), Record("c.bmp"), Record("d.bmp")}
                  : std::vector<TDataInf*>{Record("c.bmp")};
        EXPECT_EQ(picker.Datas, expected) << multi;
        EXPECT_EQ(picker.Data, expected.front());
    }
    TBufferDialog picker(services);
    EXPECT_TRUE(Execute(picker, [&](TBufDlg1& dialog) {
        QAbstractItemView* list = dialog.List();
        const QRect rect = list->visualRect(list->model()->index(4, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }));
    EXPECT_EQ(picker.Data, Record("e.bmp"));
}

// Enter in the name field finds the row of that path whatever its case, selects and
// focuses it and leaves the dialog open; an unknown path changes nothing.
TEST_F(BufDlgTest, EnterInTheNameFieldSelectsThePathsRow) {
    TBufDlg1 dialog(services);
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>("FileNameEdit");
    edit->setFocus();
    edit->setText(QString::fromStdString(home / "pics/") + "C.BMP");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.List()->currentIndex().row(), 2);
    EXPECT_EQ(dialog.List()->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(dialog.focusWidget(), dialog.List());
    edit->setText("/nowhere/c.bmp");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.List()->currentIndex().row(), 2);
    EXPECT_TRUE(dialog.isVisible());
}

// The focused file's thumbnail comes from the real thumbnail thread: rows passed quickly
// ask for the row reached only, "作成中" shows until the answer, then its size; a key
// release on the same row asks for nothing new.
TEST_F(BufDlgTest, TheFocusedFilesThumbnailComesFromTheThumbnailThread) {
    test::WriteBitmap(Path("c.bmp"), 300, 200, 0x336699);
    int made = 0;
    services.MakeThumbnails = [&]() -> std::unique_ptr<TThumbnailRequests> {
        ++made;
        return std::make_unique<TImgThread>(home / "Data/LockPrev.clo");
    };
    TBufDlg1 dialog(services);
    dialog.show();
    auto* size = dialog.findChild<QLabel*>("SizeLabel1");
    auto* image = dialog.findChild<QLabel*>("Image1");
    QAbstractItemView* list = dialog.List();
    QTest::qWait(550); // past the rule's half second since the dialog opened
    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_EQ(size->text(), "作成中");
    list->setCurrentIndex(list->model()->index(1, 0)); // at once: not asked now
    list->setCurrentIndex(list->model()->index(2, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return size->text() == "300 x 200"; }, 10000))
        << size->text().toStdString();
    EXPECT_EQ(image->pixmap().size(), QSize(131, 87));
    EXPECT_EQ(made, 1);
    Look(dialog, "picker-thumbnail");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list, &release);
    QTest::qWait(50);
    EXPECT_EQ(size->text(), "300 x 200");

    // A picture that cannot be read clears the pane.
    test::WriteFile(Path("d.bmp"), "BM not a picture");
    list->setCurrentIndex(list->model()->index(3, 0));
    QApplication::sendEvent(list, &release);
    ASSERT_TRUE(QTest::qWaitFor([&] { return size->text().isEmpty(); }, 10000));
    EXPECT_TRUE(image->pixmap().isNull());
}

} // namespace
} // namespace muralto
