// The effect-pattern editor on Qt's offscreen platform with the program's effect libraries:
// a run list built by "追加", drops from the available effects and moves within itself is
// the file `muraltoctl patterns add effect` writes, and the editor's picture of the sample
// is the one `muraltoctl effect --pattern` makes of it; the run list's buttons act only
// where they can; each effect shown on the sample; opened from the main menu.
#include "effects/EffDlg.h"

#include "buffer/MWBuf.h"
#include "core/DataFiles.h"
#include "core/Unit1.h"
#include "decor/EditorTestSupport.h"
#include "decor/LivePreview.h"
#include "decor/PatternListBox.h"
#include "effects/EffectList.h"
#include "platform/SingleInstance.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace muralto {
namespace {

class EffDlgTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        sample = std::string(MURALTO_PROGRAM_DIR) + "/Samples/Fjord Night.bmp";
        WallpaperBuffer().AddFileEx(sample, 0, true, false);
        services = PatternEditorServices();
    }
    template <class Control> static Control* Find(QWidget& window, const char* name) {
        auto* control = window.findChild<Control*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    // Selects these effects of the available list (only these).
    static QListWidget* Available(TEffectDlg& editor, const std::vector<QString>& names) {
        auto* list = Find<QListWidget>(editor, "AvailableList");
        list->clearSelection();
        for (const QString& name : names) {
            const auto found = list->findItems(name, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << name.toStdString();
            if (!found.isEmpty())
                found[0]->setSelected(true);
        }
        return list;
    }
    static std::vector<std::string> Runs(TEffectDlg& editor) {
        std::vector<std::string> names;
        auto* list = Find<QListWidget>(editor, "RunList");
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->item(i)->text().toStdString());
        return names;
    }
    std::string sample;
    TPatternEditorServices services;
};

const QString kNega = "ネガポジ反転", kSepia = "セピア", kMirror = "左右反転",
              kShade = "陰影 [光源＝左上, 強度＝中]";

TEST_F(EffDlgTest, APatternBuiltInTheEditorRendersAsMuraltoctlRendersIt) {
    TEffectDlg editor(services);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), "エフェクトパターン");
    EXPECT_EQ(editor.Pages()->tabText(0), "パターン作成");
    EXPECT_EQ(editor.Pages()->tabText(1), "パターン作成");
    Find<QPushButton>(editor, "AddButton")->click();
    editor.Pages()->setCurrentIndex(1);
    auto* name = Find<QLineEdit>(editor, "NameEdit");
    name->setText("Toned");
    emit name->editingFinished();
    auto* sampleEdit = Find<QLineEdit>(editor, "SampleEdit");
    sampleEdit->setText("Fjord");
    emit sampleEdit->editingFinished();
    ASSERT_EQ(editor.SampleFile(), sample);
    const QImage bare = editor.LivePreview()->Picture(); // nothing to run yet
    ASSERT_FALSE(bare.isNull());

    auto* add = Find<QPushButton>(editor, "AddEffectButton");
    auto* up = Find<QPushButton>(editor, "RunUpButton");
    auto* down = Find<QPushButton>(editor, "RunDownButton");
    auto* remove = Find<QPushButton>(editor, "RunDeleteButton");
    EXPECT_FALSE(add->isEnabled()); // nothing chosen yet
    EXPECT_FALSE(up->isEnabled() || down->isEnabled() || remove->isEnabled());
    // "追加": the chosen ones in the list's order, at the end.
    Available(editor, {kSepia, kNega});
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_EQ(Runs(editor), (std::vector<std::string>{"ネガポジ反転", "セピア"}));
    // Dropped on a row they go in before it; below the last row, at the end.
    auto* runs = Find<TPatternListBox>(editor, "RunList");
    QListWidget* available = Available(editor, {kMirror});
    ASSERT_TRUE(test::DragRows(*available, available->selectionModel()->selectedIndexes(),
                               runs->viewport(), runs->visualItemRect(runs->item(0)).center()));
    available = Available(editor, {kShade});
    ASSERT_TRUE(test::DragRows(*available, available->selectionModel()->selectedIndexes(),
                               runs->viewport(), QPoint(5, runs->viewport()->height() - 2)));
    EXPECT_EQ(Runs(editor), (std::vector<std::string>{"左右反転", "ネガポジ反転", "セピア",
                                                      "陰影 [光源＝左上, 強度＝中]"}));
    // A run row dragged within the list moves to the row it is dropped on.
    ASSERT_TRUE(test::DragRows(*runs, {runs->model()->index(0, 0)}, runs->viewport(),
                               runs->visualItemRect(runs->item(2)).center()));
    EXPECT_EQ(Runs(editor), (std::vector<std::string>{"ネガポジ反転", "セピア", "左右反転",
                                                      "陰影 [光源＝左上, 強度＝中]"}));
    // The buttons act where they can; the moved row stays selected.
    runs->setCurrentRow(0);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled() && remove->isEnabled());
    down->click();
    EXPECT_EQ(runs->currentRow(), 1);
    EXPECT_EQ(Runs(editor)[1], "ネガポジ反転");
    runs->setCurrentRow(3);
    EXPECT_FALSE(down->isEnabled());
    up->click();
    EXPECT_EQ(Runs(editor), (std::vector<std::string>{"セピア", "ネガポジ反転",
                                                      "陰影 [光源＝左上, 強度＝中]", "左右反転"}));
    Available(editor, {kSepia});
    add->click(); // twice: it runs twice
    runs->setCurrentRow(4);
    remove->click();
    EXPECT_EQ(runs->currentRow(), 3); // the new last row
    Available(editor, {kSepia});
    add->click();
    const std::vector<std::string> built = {"セピア", "ネガポジ反転", "陰影 [光源＝左上, 強度＝中]",
                                            "左右反転", "セピア"};
    EXPECT_EQ(Runs(editor), built);
    EXPECT_EQ(EffectList().Item(0).Effects, built);
    test::Look(editor, "effect-editor");
    const QImage drawn = editor.LivePreview()->Picture();
    editor.accept();

    // The same file as muraltoctl makes, and the same picture of the bare sample.
    const std::string ctl = home / "ctl/";
    EffectList().SaveToFile(home / "editor.mwf");
    std::vector<std::string> args = {"effect", "Toned"};
    for (const std::string& effect : built)
        args.push_back("effect=" + effect);
    ASSERT_EQ(test::ReadFile(home / "editor.mwf"),
              test::CtlPatternFile(ctl, args, kEffectFileName));
    SaveBitmapFile(BitmapFromImage(bare).get(), home / "bare.bmp");
    const auto r = test::RunCtl(
        ctl, {"effect", "--pattern", "Toned", home / "bare.bmp", "-o", home / "out.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const BitmapPtr out = test::ReadBmpFile(home / "out.bmp");
    ASSERT_TRUE(out);
    EXPECT_EQ(test::DifferentPixels(out.get(), BitmapFromImage(drawn).get()), 0);
    EXPECT_NE(test::DifferentPixels(out.get(), BitmapFromImage(bare).get()), 0);
}

// The context menu's commands, each enabled only where it acts; "クリア" empties the run
// list. Each available effect is shown by what it makes of the sample.
TEST_F(EffDlgTest, TheRunListsMenuAndTheEffectsShownOnTheSample) {
    TEffectDlg editor(services);
    editor.show();
    editor.AddClick();
    editor.Pages()->setCurrentIndex(1);
    editor.SetSampleFile(sample);
    auto* runs = Find<TPatternListBox>(editor, "RunList");
    auto action = [runs](const QString& text) {
        for (QAction* a : runs->actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << text.toStdString();
        return static_cast<QAction*>(nullptr);
    };
    EXPECT_FALSE(action("クリア")->isEnabled());
    Available(editor, {kNega, kMirror});
    editor.AddSelected();
    runs->setCurrentRow(1);
    EXPECT_TRUE(action("上に移動")->isEnabled());
    EXPECT_FALSE(action("下に移動")->isEnabled());
    action("上に移動")->trigger();
    EXPECT_EQ(Runs(editor), (std::vector<std::string>{"左右反転", "ネガポジ反転"}));
    action("削除")->trigger();
    EXPECT_EQ(Runs(editor), (std::vector<std::string>{"ネガポジ反転"}));
    ASSERT_TRUE(action("クリア")->isEnabled());
    action("クリア")->trigger();
    EXPECT_TRUE(EffectList().Item(0).Effects.empty());
    EXPECT_FALSE(action("削除")->isEnabled());

    // The negative's icon is the sample's inverted.
    const QImage bare = editor.LivePreview()->Picture();
    const int nega = EffectList().Library().IndexOfEffect(kNega.toStdString());
    const QImage icon = editor.EffectSample(nega);
    ASSERT_FALSE(icon.isNull());
    const QImage small = bare.scaled(icon.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPoint middle(icon.width() / 2, icon.height() / 2);
    const QColor shown = icon.pixelColor(middle), plain = small.pixelColor(middle);
    EXPECT_EQ(shown, QColor(255 - plain.red(), 255 - plain.green(), 255 - plain.blue()));
    EXPECT_FALSE(Find<QListWidget>(editor, "AvailableList")->item(nega)->icon().isNull());
}

// As the user reaches it: "パターン編集 → エフェクト ..." of the main window; what it made
// is saved when it closes.
TEST_F(EffDlgTest, OpensFromTheMainMenu) {
    SaveData();
    InstanceWindow window;
    TMTOwner form(window);
    QAction* action = test::MenuAction(form.PopupMenu(), "パターン編集/エフェクト ...");
    ASSERT_TRUE(action && action->isEnabled());
    test::OnModal<TEffectDlg> editor([](TEffectDlg& dialog) {
        dialog.AddClick();
        dialog.accept();
    });
    action->trigger();
    EXPECT_TRUE(editor.seen);
    EXPECT_EQ(EffectList().Count(), 1);
}

} // namespace
} // namespace muralto
