// The catalogue windows as a user reaches them: the registration window's "プレビュー" with
// the services the program fills, the catalogue's menu, its previews opened and closed, and
// what the registration window tells it before records go; the texture preview from the
// texture list's menu.
#include "sources/OthView.h"

#include "TestSupport.h"
#include "buffer/BufWin.h"
#include "core/Unit1.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "settings/Options.h"
#include "sources/Catalogues.h"
#include "sources/ImgCache.h"
#include "sources/PrevUnit.h"
#include "sources/TexPrev.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace muralto {
namespace {

class OthViewTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        Setting().IconWidth = 64;
        Setting().IconHeight = 64;
        Setting().SetFileWindowBool(fwShowProgress, false);
        std::filesystem::create_directories(home / "pics");
        const struct {
            const char* name;
            int width, height;
            uint32_t rgb;
        } pictures[] = {{"a.bmp", 320, 200, 0x3366cc},
                        {"b.bmp", 90, 400, 0xcc6633},
                        {"c.bmp", 200, 200, 0x33aa55},
                        {"d.bmp", 40, 30, 0xaa33aa},
                        {"tall.bmp", 200, 1500, 0x5588aa}};
        for (const auto& p : pictures) {
            test::WriteBitmap(Path(p.name), p.width, p.height, p.rgb);
            WallpaperBuffer().AddFileEx(Path(p.name), 0, true, false);
        }
        std::ofstream(Path("damaged.bmp")) << "BM no bitmap";
        WallpaperBuffer().AddFileEx(Path("damaged.bmp"), 0, true, false);
        for (const char* name : {"t1.bmp", "t2.bmp", "t3.bmp"}) {
            test::WriteBitmap(home / name, 32, 24, 0x808080);
            TextuerBuffer().Add(home / name);
        }
    }
    std::string Path(const std::string& name) const { return home / ("pics/" + name); }
    static void Look(QWidget& window, const QString& name) {
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(folder + "/" + name + ".png");
    }
    // The registration window as the program opens it: its services as the main form fills
    // them, shown modal.
    std::unique_ptr<TBufForm1> Registration() {
        auto window = std::make_unique<TBufForm1>(RegistrationServices());
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        window->SelectNode(0, "All Files");
        return window;
    }
    int RowOf(TBufForm1& window, const std::string& name) {
        for (int row = 0; row < window.View().Count(); ++row)
            if (window.View().items[size_t(row)].name() == Path(name))
                return row;
        return -1;
    }
    static QAction* Action(QWidget& window, const char* name) {
        return window.findChild<QAction*>(name);
    }
    static std::vector<std::string> Shown(TThumbListModel& model) {
        std::vector<std::string> names;
        for (int row = 0; row < model.Count(); ++row)
            names.push_back(
                model.Item(row).FileName.substr(model.Item(row).FileName.rfind('/') + 1));
        return names;
    }
    // Opens the catalogue of these files through the window's menu and waits for it.
    TOtherView* Catalogue(TBufForm1& window, const std::vector<std::string>& names, int expected) {
        std::vector<int> rows;
        for (const std::string& name : names)
            rows.push_back(RowOf(window, name));
        window.SelectRows(rows);
        Action(window, "PreviewAction")->trigger();
        auto* catalogue = window.findChild<TOtherView*>();
        if (catalogue &&
            !QTest::qWaitFor([&] { return catalogue->Model().Count() == expected; }, 20000))
            ADD_FAILURE() << "the catalogue shows " << catalogue->Model().Count();
        return catalogue;
    }
    static void DoubleClick(QAbstractItemView* list, int row) {
        // As a mouse does it: a click, then the second press that is the double click.
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

// "プレビュー" shows the selected files in the catalogue (a damaged one left out), while the
// registration window stays modal; a double click opens a picture at its own size, the
// status bar names the item, and the previews close one by one or all at once.
TEST_F(OthViewTest, ThePreviewCommandShowsTheCatalogueAndItsPreviews) {
    auto window = Registration();
    ASSERT_TRUE(Action(*window, "PreviewAction")->isEnabled());
    TOtherView* catalogue = Catalogue(*window, {"a.bmp", "b.bmp", "c.bmp", "damaged.bmp"}, 3);
    ASSERT_NE(catalogue, nullptr);
    EXPECT_TRUE(catalogue->isVisible());
    EXPECT_EQ(catalogue->windowTitle(), "カタログ");
    ASSERT_EQ(Shown(catalogue->Model()), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
    EXPECT_EQ(catalogue->Model().Item(1).Width, 90);
    EXPECT_EQ(catalogue->Model().Item(1).Height, 400);
    EXPECT_EQ(catalogue->Model().Item(1).Data, WallpaperBuffer().Data(RowOf(*window, "b.bmp")));

    QListView* list = catalogue->List();
    EXPECT_FALSE(Action(*catalogue, "OpenAction")->isVisible()); // nothing selected yet
    list->setCurrentIndex(list->model()->index(1, 0));
    EXPECT_EQ(catalogue->statusBar()->currentMessage(),
              QString::fromStdString(Path("b.bmp")) + " [90, 400]");
    EXPECT_TRUE(Action(*catalogue, "OpenAction")->isVisible());
    catalogue->resize(420, 300);
    Look(*catalogue, "catalogue");
    QMenu menu;
    menu.addActions(list->actions());
    menu.adjustSize();
    Look(menu, "catalogue-menu");

    // A user's double click reaches the catalogue through the modal registration window.
    DoubleClick(list, 0);
    ASSERT_EQ(catalogue->Previews().size(), 1u);
    TPreviewForm* preview = catalogue->Previews()[0];
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Loaded(); }, 10000));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QString::fromStdString(Path("a.bmp")) + " [320, 200]");
    EXPECT_EQ(preview->size(), QSize(320, 200));
    Look(*preview, "preview");

    // Ctrl+O opens the selected ones, bringing up the one open already.
    list->selectAll();
    catalogue->OpenSelected();
    EXPECT_EQ(catalogue->Previews().size(), 3u);
    for (TPreviewForm* form : catalogue->Previews())
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Loaded(); }, 10000));
    EXPECT_EQ(catalogue->Previews()[1]->size(), QSize(90, 400));
    // A picture taller than the screen scrolls, its whole width beside the bar.
    TPreviewForm* tall = catalogue->OpenPreview(Path("tall.bmp"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tall->Loaded(); }, 10000));
    auto* scroll = tall->findChild<QScrollArea*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->isVisible(); }, 5000));
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_GT(tall->width(), 200);
    EXPECT_LT(tall->height(), 1500);
    Look(*tall, "preview-tall");
    Action(*tall, "CloseAction")->trigger();

    // "閉じる" closes one; "全て閉じる" of another closes them all.
    Action(*preview, "CloseAction")->trigger();
    EXPECT_EQ(catalogue->Previews().size(), 2u);
    Action(*catalogue->Previews()[0], "CloseAllAction")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return catalogue->Previews().empty(); }, 5000));
    EXPECT_EQ(catalogue->Model().Count(), 3); // the catalogue itself stays

    // "プレビュー" again adds only files not shown yet.
    catalogue = Catalogue(*window, {"c.bmp", "d.bmp"}, 4);
    EXPECT_EQ(Shown(catalogue->Model()),
              (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));
}

// The registration window tells the catalogue before it removes a record: a deleted file
// leaves the catalogue with its preview; one moved to the stock stays, followed to its
// new record; clearing the list empties the catalogue.
TEST_F(OthViewTest, RecordsThatGoLeaveTheCatalogueFirst) {
    auto window = Registration();
    window->Confirm = [](const QString&) { return true; };
    TOtherView* catalogue = Catalogue(*window, {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}, 4);
    ASSERT_NE(catalogue, nullptr);
    catalogue->OpenPreview(Path("b.bmp"), catalogue->Model().Item(1).Data);
    catalogue->OpenPreview(Path("c.bmp"), catalogue->Model().Item(2).Data);
    ASSERT_EQ(catalogue->Previews().size(), 2u);

    window->SelectRows({RowOf(*window, "b.bmp")});
    window->DeleteClick();
    EXPECT_EQ(Shown(catalogue->Model()), (std::vector<std::string>{"a.bmp", "c.bmp", "d.bmp"}));
    ASSERT_EQ(catalogue->Previews().size(), 1u);
    EXPECT_EQ(catalogue->Previews()[0]->FileName(), Path("c.bmp"));
    // The images after the removed one moved down.
    EXPECT_EQ(catalogue->Model().Item(2).ImageIndex, 2);
    EXPECT_EQ(catalogue->Model().ImageCount(), 3);

    window->SelectRows({RowOf(*window, "c.bmp")});
    window->DropOnNode(window->Node(0, "Stock"));
    TFileBuffer& buffer = WallpaperBuffer();
    TDataInf* stocked = buffer.StockData(buffer.Stock.IndexOf(Path("c.bmp")));
    EXPECT_EQ(Shown(catalogue->Model()), (std::vector<std::string>{"a.bmp", "c.bmp", "d.bmp"}));
    EXPECT_EQ(catalogue->Model().Item(1).Data, stocked);
    EXPECT_EQ(catalogue->Previews()[0]->Data(), stocked);

    // "選択画像を閉じる" drops items from the catalogue alone.
    catalogue->List()->setCurrentIndex(catalogue->List()->model()->index(2, 0));
    Action(*catalogue, "CloseSelectedAction")->trigger();
    EXPECT_EQ(Shown(catalogue->Model()), (std::vector<std::string>{"a.bmp", "c.bmp"}));
    EXPECT_GE(buffer.IndexOf(Path("d.bmp")), 0);

    window->ClearClick(); // "All Files": the whole list
    EXPECT_EQ(Shown(catalogue->Model()), (std::vector<std::string>{"c.bmp"})); // in the stock
    window->SelectNode(0, "Stock");
    window->ClearClick();
    EXPECT_EQ(catalogue->Model().Count(), 0);
    EXPECT_TRUE(catalogue->Previews().empty());
}

// The other ways in and back: a double click on a row (ItemClick 0) and rows dropped on the
// thumbnail show the catalogue, a click on the thumbnail previews the focused file; the
// preview's "壁紙に設定" and the catalogue's properties go back through the registration
// window; an unreadable picture leaves its preview unshown and says why; closing the
// catalogue releases everything and keeps its bounds.
TEST_F(OthViewTest, OtherWaysInAndTheCommandsThatGoBack) {
    auto window = Registration();
    QTreeView* rows = window->List(0);
    const int b = RowOf(*window, "b.bmp");
    rows->setCurrentIndex(rows->model()->index(b, 0));
    window->SelectRows({b});
    DoubleClick(rows, b);
    auto* catalogue = window->findChild<TOtherView*>();
    ASSERT_NE(catalogue, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalogue->Model().Count() == 1; }, 10000));

    auto* thumbnail = window->findChild<QLabel*>("Thumbnail1");
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    ASSERT_EQ(catalogue->Previews().size(), 1u);
    TPreviewForm* preview = catalogue->Previews()[0];
    EXPECT_EQ(preview->FileName(), Path("b.bmp"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Loaded(); }, 10000));

    Action(*preview, "WallpaperAction")->trigger();
    auto& desktop = static_cast<FakeDesktop&>(*Platform().desktop);
    ASSERT_EQ(desktop.setCalls.size(), 1u);
    EXPECT_TRUE(FileExists(desktop.setCalls[0]));

    catalogue->List()->selectAll();
    Action(*catalogue, "PropertyAction")->trigger();
    ASSERT_EQ(window->PropertyDialogs().size(), 1u);
    EXPECT_EQ(window->PropertyDialogs()[0]->Path(), Path("b.bmp"));
    window->PropertyDialogs()[0]->close();

    catalogue->OpenPreview(Path("damaged.bmp"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return catalogue->Previews().size() == 1; }, 10000));
    EXPECT_TRUE(catalogue->statusBar()->currentMessage().contains(
        "は破損ファイルか未対応の画像フォーマットです。"))
        << catalogue->statusBar()->currentMessage().toStdString();

    Action(*catalogue, "StayOnTopAction")->trigger();
    EXPECT_TRUE(Setting().StayOnTop);
    EXPECT_TRUE(catalogue->windowFlags() & Qt::WindowStaysOnTopHint);
    catalogue->setGeometry(40, 50, 300, 220);
    Action(*catalogue, "CloseCatalogAction")->trigger();
    EXPECT_FALSE(catalogue->isVisible());
    EXPECT_EQ(catalogue->Model().Count(), 0);
    EXPECT_TRUE(catalogue->Previews().empty());
    EXPECT_EQ(Setting().CatalogSize.Left, 40);
    EXPECT_EQ(Setting().CatalogSize.Right, 340);

    // A picture asked for from the registration window that cannot be read is said there.
    const int damaged = RowOf(*window, "damaged.bmp");
    rows->setCurrentIndex(rows->model()->index(damaged, 0));
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window->statusBar()->currentMessage().contains(
                "は破損ファイルか未対応の画像フォーマットです。");
        },
        10000));
    EXPECT_TRUE(catalogue->Previews().empty());
    EXPECT_FALSE(catalogue->isVisible());

    // A drop of rows on the thumbnail is the preview command.
    window->SelectRows({RowOf(*window, "a.bmp"), RowOf(*window, "d.bmp")});
    QMimeData mime;
    mime.setData(TBufViewModel::kRowsMime, "rows");
    // As a drag arrives: it enters (and is taken), then drops where it entered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumbnail, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumbnail, &drop);
    EXPECT_TRUE(catalogue->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return catalogue->Model().Count() == 2; }, 10000));
}

// The registration window ending while the catalogue is being built (the program asked to
// end) stops the work at once, keeps what was made and leaves nothing behind.
TEST_F(OthViewTest, EndingWhileTheCatalogueIsBuilt) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) {
        names.push_back("many" + std::to_string(100 + i) + ".bmp");
        test::WriteBitmap(Path(names.back()), 300, 200, 0x224466);
        WallpaperBuffer().AddFileEx(Path(names.back()), 0, true, false);
    }
    auto window = Registration();
    std::vector<int> rows;
    for (const std::string& name : names)
        rows.push_back(RowOf(*window, name));
    window->SelectRows(rows);
    Action(*window, "PreviewAction")->trigger();
    auto* catalogue = window->findChild<TOtherView*>();
    ASSERT_NE(catalogue, nullptr);
    catalogue->OpenPreview(Path("a.bmp"), nullptr);
    window.reset();
    const int stored = LockImageCache(CatalogueIndexPath())->Count();
    EXPECT_EQ(FileExists(CatalogueIndexPath()), stored > 0);
}

// A preview fits the picture where it is smaller than the desktop and keeps room for the
// one scroll bar a picture longer one way needs.
TEST_F(OthViewTest, PreviewSizes) {
    const QSize desktop(1000, 700);
    const struct {
        QSize picture, client;
    } cases[] = {
        {{300, 200}, {300, 200}},    {{400, 2000}, {416, 700}},  {{3000, 300}, {1000, 316}},
        {{3000, 2000}, {1000, 700}}, {{995, 2000}, {1000, 700}}, {{1, 1}, {1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPreviewForm::ClientSizeFor(c.picture, desktop, 16), c.client)
            << c.picture.width() << "x" << c.picture.height();
}

// The texture list's "プレビュー" shows the selected textures; more are added, those shown
// stay; the status bar names the current one; the bounds are kept.
TEST_F(OthViewTest, TheTextureListPreviewsTextures) {
    auto window = Registration();
    window->SetCurrentTab(5);
    auto* textures = window->findChild<QListWidget*>("TextureList1");
    ASSERT_EQ(textures->count(), 3);
    QAction* preview = textures->actions().value(0);
    ASSERT_TRUE(preview && preview->isEnabled());
    EXPECT_EQ(preview->text(), "プレビュー(&P)");
    textures->item(0)->setSelected(true);
    textures->item(2)->setSelected(true);
    Setting().SetFileWindowBool(fwShowProgress, true); // the builder's window over the others
    preview->trigger();
    auto* shown = window->findChild<TTextuerPreview*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "テクスチャプレビュー");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->Model().Count() == 2; }, 10000));
    textures->item(1)->setSelected(true);
    preview->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->Model().Count() == 3; }, 10000));
    EXPECT_EQ(Shown(shown->Model()), (std::vector<std::string>{"t1.bmp", "t3.bmp", "t2.bmp"}));
    shown->List()->setCurrentIndex(shown->List()->model()->index(2, 0));
    EXPECT_EQ(shown->statusBar()->currentMessage(),
              QString::fromStdString(home / "t2.bmp") + " [32, 24]");
    shown->setGeometry(60, 70, 360, 260);
    Look(*shown, "texture-preview");
    shown->close();
    EXPECT_EQ(Setting().TextuerCatalogLeft, 60);
    EXPECT_EQ(Setting().TextuerCatalogHeight, 260);
    preview->trigger(); // opened again with what it showed
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->Model().Count(), 3);
}

} // namespace
} // namespace muralto
