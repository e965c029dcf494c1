// The registration window on Qt's offscreen platform: drops from a file manager, drags of
// rows onto show styles, the stock, decorations and the texture and sound panels, the
// delete and clear commands, and what reaches the buffer file.
#include "buffer/BufWin.h"

#include "buffer/FindForm.h"
#include "buffer/InfoDlg.h"
#include "buffer/PrgDlg.h"
#include "compose/SelColor.h"

#include "TestSupport.h"
#include "core/DataFiles.h"
#include "settings/Options.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace muralto {
namespace {

class BufWinTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        std::filesystem::create_directories(home / "pics/sub");
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "sub/e.bmp"})
            test::WriteBitmap(home / (std::string("pics/") + name), 4, 3, 0x336699);
        test::WriteBitmap(home / "texture.bmp", 2, 2, 0xffffff);
        WallpaperBuffer().SetMask("*.bmp;*.jpg");
        TextuerBuffer().SetMask("*.bmp;*.jpg");
        services.PatternNames = [](TPatternKind kind) {
            return kind == pkCalendar ? std::vector<std::string>{"Month", "Week"}
                                      : std::vector<std::string>{};
        };
    }
    // A drop as a file manager makes it, sent to a widget of the window.
    // The paths are bytes, percent-encoded as a file manager sends them.
    static void DropUrls(QWidget* target, const std::vector<std::string>& paths,
                         QPoint at = {5, 5}) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromEncoded("file://" +
                                      QByteArray::fromStdString(path).toPercentEncoding("/"));
        mime.setUrls(urls);
        // As a drag arrives: it enters (and is taken), then drops where it entered.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    // Saves what a window looks like when MURALTO_SCREENSHOT_DIR names a folder.
    static void Look(QWidget& window, const QString& name) {
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            window.show();
            window.grab().save(folder + "/" + name + ".png");
        }
    }
    static std::vector<std::string> Names(const TBufForm1& window) {
        std::vector<std::string> names;
        for (const auto& item : window.View().items)
            names.push_back(item.name().substr(item.name().rfind('/') + 1));
        return names;
    }
    TDataInf& Record(const std::string& name) {
        const std::string path = home / ("pics/" + name);
        TFileBuffer& buffer = WallpaperBuffer();
        const int index = buffer.IndexOf(path);
        return index >= 0 ? *buffer.Data(index) : *buffer.StockData(buffer.Stock.IndexOf(path));
    }
    int RowOf(const TBufForm1& window, const std::string& name) {
        const auto names = Names(window);
        return int(std::find(names.begin(), names.end(), name) - names.begin());
    }
    TBufFormServices services;
};

// A folder dropped on the list is registered with its sub-folders under the selected node's
// style; rows dragged onto "Random" leave a "Normal" list; one goes to the stock and comes
// back onto "Tile" under "Resize" with its attributes.
TEST_F(BufWinTest, DropsRegisterAndDragsSortIntoStylesAndTheStock) {
    TBufForm1 window(services);
    window.show();
    window.SelectNode(0, "All Files/Normal/Tile");
    DropUrls(window.List(0)->viewport(), {home / "pics"});
    EXPECT_EQ(WallpaperBuffer().Count(), 5);
    EXPECT_EQ(Record("sub/e.bmp").Data.ShowStyle, 1);
    EXPECT_EQ(Names(window).size(), 5u); // the "Tile" list shows them

    window.SelectNode(0, "All Files/Normal");
    window.SelectRows({RowOf(window, "a.bmp"), RowOf(window, "b.bmp")});
    window.DropOnNode(window.Node(0, "All Files/Random"));
    EXPECT_EQ(Record("a.bmp").Data.ShowStyle, 4);
    EXPECT_EQ(Record("b.bmp").Data.ShowStyle, 4);
    EXPECT_EQ(Names(window), (std::vector<std::string>{"c.bmp", "d.bmp", "e.bmp"}));

    Record("c.bmp").Data.ResizeStyle = 2;
    window.SelectRows({RowOf(window, "c.bmp")});
    window.DropOnNode(window.Node(0, "Stock"));
    EXPECT_EQ(WallpaperBuffer().StockCount(), 1);
    window.SelectNode(0, "Stock");
    window.SelectRows({0});
    window.DropOnNode(window.Node(0, "All Files/Resize/Tile"));
    EXPECT_EQ(WallpaperBuffer().StockCount(), 0);
    EXPECT_EQ(Record("c.bmp").Data.ShowStyle, 3);
    EXPECT_EQ(Record("c.bmp").Data.ResizeStyle, 2);

    window.SelectNode(0, "All Files");
    window.SelectRows({RowOf(window, "d.bmp")});
    window.DropOnNode(window.Node(0, "拡大縮小設定/縦横比維持"));
    EXPECT_EQ(Record("d.bmp").Data.ResizeStyle, 2);
    EXPECT_EQ(Record("a.bmp").Data.ResizeStyle, 0);
}

// Decorations by dragging: a pattern and a run type on the calendar tab, whose pattern node
// then lists exactly those files; the texture and sound panels, with the question about
// the path answered No and Yes; a texture of the texture list.
TEST_F(BufWinTest, AttributesAreGivenByDraggingOntoTargets) {
    WallpaperBuffer().AddFilesEx({home / "pics/a.bmp", home / "pics/b.bmp", home / "pics/c.bmp"}, 0,
                                 true, false, nullptr);
    TextuerBuffer().Add(home / "texture.bmp");
    TBufForm1 window(services);
    window.SetCurrentTab(1);
    window.SelectRows({0, 1});
    window.DropOnNode(window.Node(1, "カレンダー描画パターン/Week"));
    window.SelectRows({0});
    window.DropOnNode(window.Node(1, "実行タイプ/選択パターンを使用"));
    EXPECT_EQ(Record("a.bmp").Names().CalenderPattern, "Week");
    EXPECT_EQ(Record("a.bmp").Data.CalenderType, 1);
    EXPECT_EQ(Record("b.bmp").Data.CalenderType, Record("c.bmp").Data.CalenderType);
    window.SelectNode(1, "カレンダー描画パターン/Week");
    EXPECT_EQ(Names(window), (std::vector<std::string>{"a.bmp", "b.bmp"}));

    window.SetCurrentTab(5);
    window.SelectRows({0, 1, 2});
    window.DropOnTexture(0);
    window.ConfirmClearPath = [](const QString&) { return false; };
    window.DropOnPanel("TexRandomOn");
    EXPECT_TRUE(Record("a.bmp").Flag(difTexRandom));
    EXPECT_EQ(Record("a.bmp").Names().TextuerFile, home / "texture.bmp"); // No keeps the path
    window.SelectRows({2});
    window.ConfirmClearPath = [](const QString&) { return true; };
    window.DropOnPanel("TexRandomOn");
    EXPECT_EQ(Record("c.bmp").Names().TextuerFile, "");
    EXPECT_EQ(Record("b.bmp").Names().TextuerFile, home / "texture.bmp");
    window.DropOnPanel("TexRandomOff"); // never clears a path
    window.DropOnPanel("TransOn");
    window.DropOnPanel("PlayOn");
    EXPECT_FALSE(Record("c.bmp").Flag(difTexRandom));
    EXPECT_TRUE(Record("c.bmp").Flag(difTransColor));
    EXPECT_EQ(Record("c.bmp").Data.PlaySound, 1);
    EXPECT_EQ(window.Model(5).Text(2, 2), "有効");

    // All of it reaches the buffer file.
    SaveData();
    WallpaperBuffer().Clear();
    LoadData();
    EXPECT_EQ(Record("a.bmp").Names().CalenderPattern, "Week");
    EXPECT_EQ(Record("b.bmp").Names().TextuerFile, home / "texture.bmp");
    EXPECT_TRUE(Record("c.bmp").Flag(difTransColor));
}

// Delete asks (No keeps everything) unless told not to; "クリア" with a partial filter
// only empties the display; "表示ファイルをクリア" on a pattern node removes only its files.
TEST_F(BufWinTest, DeleteAndClearRemoveWhatTheyShould) {
    WallpaperBuffer().AddFilesEx(
        {home / "pics/a.bmp", home / "pics/b.bmp", home / "pics/c.bmp", home / "pics/d.bmp"}, 0,
        true, false, nullptr);
    Record("a.bmp").SetName(&TRecordNames::CalenderPattern, "Month");
    TBufForm1 window(services);
    QString asked;
    window.Confirm = [&](const QString& text) {
        asked = text;
        return false;
    };
    window.SelectRows({0, 1});
    window.DeleteClick();
    EXPECT_EQ(asked, "2個のファイルをバッファから削除してよろしいですか？");
    EXPECT_EQ(WallpaperBuffer().Count(), 4);
    Setting().SetFileWindowBool(6, true); // no confirmations
    window.DeleteClick();
    EXPECT_EQ(WallpaperBuffer().Count(), 2);

    window.SelectNode(0, "All Files/Normal/Center");
    window.ClearClick();
    EXPECT_TRUE(window.View().items.empty());
    EXPECT_EQ(WallpaperBuffer().Count(), 2);

    window.SetCurrentTab(1);
    window.SelectNode(1, "カレンダー描画パターン/Month");
    EXPECT_EQ(window.View().Count(), 0); // a.bmp went with the delete
    Record("c.bmp").SetName(&TRecordNames::CalenderPattern, "Month");
    window.RefreshTab();
    window.ClearShownClick();
    EXPECT_EQ(WallpaperBuffer().Count(), 1);
    EXPECT_EQ(WallpaperBuffer().IndexOf(home / "pics/d.bmp"), 0);
}

// The properties dialog: one dialog a file (a second request brings it up), values shown
// and written back unchanged, a multi-file dialog writing to every file, a sound file that
// is gone forgotten, and dialogs on a file that is removed: the single one closes, the
// multi one drops it, neither touches the freed record.
TEST_F(BufWinTest, PropertyDialogsFollowTheirFilesAndWriteBack) {
    WallpaperBuffer().AddFilesEx({home / "pics/a.bmp", home / "pics/b.bmp", home / "pics/c.bmp"}, 0,
                                 true, false, nullptr);
    services.EffectFunctions = [] { return std::vector<std::string>{"Sepia", "Mirror"}; };
    Record("a.bmp").Data.Brightness = 50;
    Record("a.bmp").Data.EffectType = 1;
    Record("a.bmp").SetName(&TRecordNames::EffectPattern, "Mirror");
    Record("a.bmp").SetName(&TRecordNames::WaveFile, home / "gone.wav");
    TBufForm1 window(services);
    window.SelectRows({RowOf(window, "a.bmp")});
    window.PropertyClick();
    window.findChild<QAction*>("PropertyAction")->trigger(); // the menu's way in
    ASSERT_EQ(window.PropertyDialogs().size(), 1u);
    TFileInfoDlg& single = *window.PropertyDialogs().front();
    if (auto* pages = single.findChild<QTabWidget*>("PageControl1"))
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            Look(single, QString("properties-%1").arg(page));
        }
    EXPECT_EQ(single.findChild<QLabel*>("BrightnessValue")->text(), "50");
    EXPECT_EQ(single.findChild<QListWidget*>("EffectFunctionList")->currentItem()->text(),
              "Mirror");
    EXPECT_EQ(Record("a.bmp").Names().WaveFile, ""); // forgotten when the dialog opened
    single.WriteAll();
    EXPECT_EQ(Record("a.bmp").Data.Brightness, 50);
    EXPECT_EQ(Record("a.bmp").Names().EffectPattern, "Mirror");

    window.SelectRows({RowOf(window, "a.bmp"), RowOf(window, "b.bmp"), RowOf(window, "c.bmp")});
    window.PropertyClick();
    ASSERT_EQ(window.PropertyDialogs().size(), 2u);
    TFileInfoDlg& multi = *window.PropertyDialogs().back();
    EXPECT_TRUE(multi.Multi());
    multi.findChild<QComboBox*>("EffectTypeCombo")->setCurrentIndex(1);
    multi.findChild<QListWidget*>("EffectFunctionList")->setCurrentRow(0);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        EXPECT_EQ(Record(name).Data.EffectType, 1) << name;
        EXPECT_EQ(Record(name).Names().EffectPattern, "Sepia") << name;
    }

    QPointer<TFileInfoDlg> singleAlive(&single), multiAlive(&multi);
    Setting().SetFileWindowBool(6, true);
    window.SelectRows({RowOf(window, "a.bmp")});
    window.DeleteClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(singleAlive.isNull());
    ASSERT_FALSE(multiAlive.isNull());
    EXPECT_EQ(multiAlive->Paths().size(), 2u);
    multiAlive->findChild<QCheckBox*>("PlaySoundCheck")->click();
    EXPECT_EQ(Record("b.bmp").Data.PlaySound, 1);
}

// The attribute trees' menus and the texture list's menu are there before the windows they
// open: shown disabled, and working as the menu bar's command once that is enabled.
TEST_F(BufWinTest, TheTreesAndTheTextureListHaveTheirMenus) {
    TBufForm1 window(services);
    const struct {
        int tab;
        const char* action;
        const char* caption;
    } trees[] = {{1, "CalendarEditAction", "カレンダー描画パターン編集"},
                 {2, "FileNameEditAction", "ファイル名描画パターン編集"},
                 {3, "DateEditAction", "西暦描画パターン編集"},
                 {4, "EffectEditAction", "実行エフェクトパターン編集"}};
    for (const auto& t : trees) {
        QTreeWidget* tree = window.Tree(t.tab);
        EXPECT_EQ(tree->contextMenuPolicy(), Qt::ActionsContextMenu) << t.tab;
        ASSERT_EQ(tree->actions().size(), 1) << t.tab;
        QAction* item = tree->actions().front();
        EXPECT_EQ(item->text(), t.caption);
        EXPECT_FALSE(item->isEnabled()) << t.caption;
        auto* command = window.findChild<QAction*>(t.action);
        int opened = 0;
        QObject::connect(command, &QAction::triggered, [&] { ++opened; });
        command->setEnabled(true);
        EXPECT_TRUE(item->isEnabled()) << t.caption;
        item->trigger();
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
        EXPECT_EQ(opened, 2) << t.caption;
    }
    auto* textures = window.findChild<QListWidget*>("TextureList1");
    EXPECT_EQ(textures->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(textures->actions().size(), 1);
    EXPECT_EQ(textures->actions().front()->text(), "プレビュー(&P)");
    EXPECT_FALSE(textures->actions().front()->isEnabled());
}

// Navigating onto a file that has its own dialog brings that one up and closes this one.
TEST_F(BufWinTest, NavigatingOntoAFileWithItsOwnDialogClosesTheNavigatingOne) {
    WallpaperBuffer().AddFilesEx({home / "pics/a.bmp", home / "pics/b.bmp"}, 0, true, false,
                                 nullptr);
    TBufForm1 window(services);
    window.SelectRows({RowOf(window, "b.bmp")});
    window.PropertyClick();
    window.SelectRows({RowOf(window, "a.bmp")});
    window.PropertyClick();
    QPointer<TFileInfoDlg> navigating(window.PropertyDialogs().back());
    EXPECT_EQ(navigating->Path(), home / "pics/a.bmp");
    navigating->Next();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(navigating.isNull());
    EXPECT_THROW(TFileInfoDlg(services, std::string()), Exception);
}

// A whole session as a user has it: a folder dropped in, files sorted by dragging, three
// given a texture and a date pattern in one properties dialog, a transparent colour
// picked from the picture with the mouse; after the window closes the buffer file holds
// exactly that.
TEST_F(BufWinTest, ASessionOfDropsDragsAndPropertiesReachesTheBufferFile) {
    services.PatternNames = [](TPatternKind kind) {
        return kind == pkDate ? std::vector<std::string>{"Era", "Western"}
                              : std::vector<std::string>{};
    };
    services.PickTransparentColour = [](const std::string& file, uint32_t& colour) {
        return TSelColorDlg::Choose(file, colour);
    };
    TextuerBuffer().Add(home / "texture.bmp");
    {
        TBufForm1 window(services);
        window.show();
        DropUrls(window.List(0)->viewport(), {home / "pics"});
        ASSERT_EQ(WallpaperBuffer().Count(), 5);
        window.SelectRows({RowOf(window, "a.bmp"), RowOf(window, "b.bmp")});
        window.DropOnNode(window.Node(0, "All Files/Resize/Center"));
        window.SelectRows({RowOf(window, "e.bmp")});
        window.DropOnNode(window.Node(0, "Stock"));

        window.SelectNode(0, "All Files");
        window.SelectRows({RowOf(window, "b.bmp"), RowOf(window, "c.bmp"), RowOf(window, "d.bmp")});
        window.PropertyClick();
        TFileInfoDlg& multi = *window.PropertyDialogs().back();
        auto* texture = multi.findChild<QLineEdit*>("TextureEdit");
        texture->setText(QString::fromStdString(home / "texture.bmp"));
        emit texture->editingFinished();
        multi.findChild<QComboBox*>("DatePatternCombo")->setCurrentIndex(1);
        multi.close();

        window.SelectRows({RowOf(window, "c.bmp")});
        window.PropertyClick();
        TFileInfoDlg& single = *window.PropertyDialogs().back();
        single.SetActive(true);
        QTimer::singleShot(0, [] {
            auto* picker = qobject_cast<TSelColorDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(picker);
            auto* image = picker->findChild<QLabel*>("Image1");
            QTest::mousePress(image, Qt::RightButton, {}, QPoint(1, 1));
            QTest::mouseRelease(image, Qt::RightButton, {}, QPoint(2, 1));
            picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        single.findChild<QPushButton*>("TransparentColorButton")->click();
        window.close();
    }
    SaveData();
    WallpaperBuffer().Clear();
    LoadData();
    EXPECT_EQ(Record("a.bmp").Data.ShowStyle, 2);
    EXPECT_EQ(Record("b.bmp").Data.ShowStyle, 2);
    EXPECT_EQ(WallpaperBuffer().Stock.IndexOf(home / "pics/sub/e.bmp"), 0);
    for (const char* name : {"b.bmp", "c.bmp", "d.bmp"}) {
        EXPECT_EQ(Record(name).Names().TextuerFile, home / "texture.bmp") << name;
        EXPECT_EQ(Record(name).Names().AnnoDominiPattern, "Western") << name;
    }
    EXPECT_EQ(Record("a.bmp").Names().TextuerFile, "");
    // Copied out: the packed field cannot be bound to a reference.
    EXPECT_EQ(uint32_t(Record("c.bmp").Data.TransparentColor), 0x996633u); // 0x336699 as RGB
    EXPECT_EQ(uint32_t(Record("d.bmp").Data.TransparentColor), 0u);
}

// A damaged tree as people have them: a link back up the tree, a dangling link, names that
// are not UTF-8 (in the tree and dropped themselves), files of unknown formats and a
// folder that cannot be read (readable anyway when the tests run as root). What can be is
// registered with its exact bytes, and nothing already registered is lost.
TEST_F(BufWinTest, ADamagedTreeRegistersWhatCanBeAndLosesNothing) {
    namespace fs = std::filesystem;
    const std::string tree = home / "drop/";
    fs::create_directories(tree + "locked");
    for (const std::string name : {"ok.bmp", "\xff\xfe.bmp", "locked/inside.bmp"})
        test::WriteBitmap(tree + name, 2, 2, 0);
    const std::string latin1 = home / "caf\xe9.bmp";
    test::WriteBitmap(latin1, 2, 2, 0);
    std::ofstream(tree + "notes.xyz") << "not a picture";
    fs::create_directory_symlink(tree, tree + "loop");
    fs::create_symlink(tree + "gone.bmp", tree + "dangling.bmp");
    fs::permissions(tree + "locked", fs::perms::none);
    WallpaperBuffer().Add(home / "pics/a.bmp");

    TBufForm1 window(services);
    window.show();
    DropUrls(window.List(0)->viewport(), {tree, latin1});
    fs::permissions(tree + "locked", fs::perms::owner_all);
    for (const std::string& registered :
         {home / "pics/a.bmp", tree + "ok.bmp", tree + "\xff\xfe.bmp", latin1})
        EXPECT_GE(WallpaperBuffer().IndexOf(registered), 0) << registered;
    EXPECT_LT(WallpaperBuffer().IndexOf(tree + "notes.xyz"), 0);
    for (const auto& item : window.View().items)
        EXPECT_EQ(item.name().find("/loop/"), std::string::npos) << item.name();
}

// A stop in the progress window ends the drop; what was registered before stays.
TEST_F(BufWinTest, AStoppedDropKeepsWhatWasRegistered) {
    const std::string tree = home / "many";
    for (int folder = 0; folder < 20; ++folder) {
        const std::string sub = tree + "/" + std::to_string(folder) + "/";
        std::filesystem::create_directories(sub);
        for (int file = 0; file < 20; ++file)
            std::ofstream(sub + std::to_string(file) + ".bmp");
    }
    WallpaperBuffer().Add(home / "pics/a.bmp");
    TBufForm1 window(services);
    window.show();
    bool stopped = false;
    // Due when the progress window's own loop first runs, before its work.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<TProgDlg*>(top); progress && progress->isVisible()) {
                progress->Abort();
                stopped = true;
            }
    });
    DropUrls(window.List(0)->viewport(), {tree});
    ASSERT_TRUE(stopped);
    EXPECT_LT(WallpaperBuffer().Count(), 401);
    EXPECT_GE(WallpaperBuffer().IndexOf(home / "pics/a.bmp"), 0);
}

// The help command opens the help file, or says it is missing.
TEST_F(BufWinTest, HelpWithoutItsFileSaysSo) {
    TBufForm1 window(services);
    window.show();
    QString said;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->accept();
        }
    });
    window.findChild<QAction*>("HelpAction")->trigger();
    EXPECT_TRUE(said.contains("MURALTO.HLP")) << said.toStdString();
}

// The window's modal run ends when it is closed.
TEST_F(BufWinTest, ClosingTheWindowEndsItsModalRun) {
    TBufForm1 window(services);
    QTimer::singleShot(0, &window, [&] {
        window.move(60, 70);
        window.close();
    });
    window.ShowModal();
    EXPECT_FALSE(window.isVisible());
}

TEST(FindRowTest, PartOrWholeNamesWithOrWithoutCaseAndWrapping) {
    const std::string names[] = {"/p/Beach.bmp", "/p/beach-2.bmp", "/p/City.bmp"};
    TStringsEx view;
    for (const std::string& name : names)
        view.items.push_back({name, nullptr});
    const struct {
        const char* text;
        int from;
        bool caseSensitive, whole, wrap;
        int row;
    } cases[] = {
        {"beach", 0, false, false, false, 0},      {"beach", 0, true, false, false, 1},
        {"beach", 2, false, false, false, -1},     {"beach", 2, false, false, true, 0},
        {"/p/city.bmp", 0, false, true, false, 2}, {"city", 0, false, true, false, -1},
        {"", 0, false, false, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindRow(view, c.text, c.from, c.caseSensitive, c.whole, c.wrap), c.row)
            << c.text << " from " << c.from;
}

// A hit of the find window becomes the list's focused, selected row; a miss is told.
TEST_F(BufWinTest, TheFindWindowSelectsItsHitOrTellsTheMiss) {
    WallpaperBuffer().AddFilesEx({home / "pics/a.bmp", home / "pics/b.bmp"}, 0, true, false,
                                 nullptr);
    TBufForm1 window(services);
    window.findChild<QAction*>("FindAction")->trigger();
    auto* finder = window.findChild<TFindForm1*>();
    ASSERT_TRUE(finder);
    QString told;
    finder->Tell = [&](const QString& text) { told = text; };
    finder->findChild<QLineEdit*>("FindEdit")->setText("b.bmp");
    finder->StartSearch();
    EXPECT_EQ(window.SelectedRows(), std::vector<int>{RowOf(window, "b.bmp")});
    finder->NextSearch();
    EXPECT_EQ(told, "検索文字列は見つかりませんでした。");
}

} // namespace
} // namespace muralto
