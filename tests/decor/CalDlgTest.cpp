// The calendar pattern editor on Qt's offscreen platform, as a user drives it: a pattern
// made with every control of its page (the colour list through the colour dialog) gives
// the very file `muraltoctl patterns add calendar` writes for the same values; the type
// relabels the position list and keeps its index; reorder, rename, the live preview and
// the draw-position button; opened from the main menu.
#include "decor/CalDlg.h"

#include "EditorTestSupport.h"
#include "buffer/MWBuf.h"
#include "core/DataFiles.h"
#include "core/Unit1.h"
#include "decor/DrawDlg.h"
#include "decor/LivePreview.h"
#include "decor/OptListKeys.h"
#include "decor/PatternListBox.h"
#include "platform/Prompt.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "settings/Options.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace muralto {
namespace {

using test::OnModal;

class CalDlgTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        sample = home / "harbour.bmp";
        test::WriteBitmap(sample, 320, 240, 0x3060A0);
        WallpaperBuffer().AddFileEx(sample, 0, true, false);
        services = PatternEditorServices();
    }
    template <class Control> static Control* Find(QWidget& window, const char* name) {
        auto* control = window.findChild<Control*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    // A colour chosen for a row of the colour list: by "色選択" or a double click.
    static void ChooseColour(TCalenderDlg& editor, const char* caption, QColor colour,
                             bool doubleClick) {
        auto* list = Find<QListWidget>(editor, "ColorList");
        const QList<QListWidgetItem*> rows = list->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << caption;
        list->setCurrentItem(rows[0]);
        OnModal<QColorDialog> dialog([colour](QColorDialog& d) {
            d.setCurrentColor(colour);
            d.accept();
        });
        const QPoint at = list->visualItemRect(rows[0]).center();
        if (doubleClick) {
            // As the system sends a double click: a click, then the second press.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            Find<QPushButton>(editor, "ColorSelectButton")->click();
        }
        EXPECT_TRUE(dialog.seen) << caption;
    }
    static void Type(QWidget& window, const char* edit, const QString& text) {
        auto* field = Find<QLineEdit>(window, edit);
        field->setFocus();
        field->setText(text);
        emit field->editingFinished();
    }
    RecordingPrompt& Prompts() { return static_cast<RecordingPrompt&>(*Platform().prompt); }
    std::string sample;
    TPatternEditorServices services;
};

TEST_F(CalDlgTest, ACalendarMadeInTheEditorIsTheOneMuraltoctlMakes) {
    TCalenderDlg editor(services);
    editor.show();
    Find<QPushButton>(editor, "AddButton")->click();
    editor.Pages()->setCurrentIndex(1);
    Type(editor, "NameEdit", "Month");
    auto* face = Find<QComboBox>(editor, "FontFamilyCombo");
    face->setCurrentIndex(face->count() > 1 ? 1 : 0);
    Find<QSpinBox>(editor, "FontSizeSpin")->setValue(22);
    Find<QComboBox>(editor, "TypeCombo")->setCurrentIndex(1); // "ラベル"
    Find<QSpinBox>(editor, "HSpaceSpin")->setValue(6);
    Find<QSpinBox>(editor, "VSpaceSpin")->setValue(100);
    ChooseColour(editor, "当日", QColor(0x11, 0x22, 0x33), true);
    ChooseColour(editor, "土曜日", QColor(0x00, 0x80, 0xFF), false);
    ChooseColour(editor, "祝日、祭日", QColor(0xFF, 0x00, 0x40), true);
    ChooseColour(editor, "縁", QColor(0x40, 0x40, 0x40), false);
    ChooseColour(editor, "影", QColor(0x01, 0x02, 0x03), false);
    Find<QCheckBox>(editor, "FrameCheck")->setChecked(false);
    auto* italic = Find<QCheckBox>(editor, "ItalicShadowCheck");
    Find<QCheckBox>(editor, "ShadowCheck")->setChecked(false);
    EXPECT_FALSE(italic->isEnabled());
    Find<QCheckBox>(editor, "ShadowCheck")->setChecked(true);
    EXPECT_TRUE(italic->isEnabled());
    italic->setChecked(true);
    // The transparency has no switch for the calendar: it always applies.
    EXPECT_FALSE(Find<QCheckBox>(editor, "AlphaCheck")->isVisible());
    Find<QAbstractSlider>(editor, "AlphaSlider")->setValue(77);
    EXPECT_EQ(Find<QSpinBox>(editor, "AlphaSpin")->value(), 77);
    Find<QComboBox>(editor, "PositionCombo")->setCurrentIndex(3); // "下"
    Find<QSpinBox>(editor, "MarginXSpin")->setValue(-40);
    Find<QSpinBox>(editor, "MarginYSpin")->setValue(25);
    EXPECT_TRUE(Prompts().shown.empty());
    const std::string look = std::string(MURALTO_PROGRAM_DIR) + "/Samples/Fjord Night.bmp";
    WallpaperBuffer().AddFileEx(look, 0, true, false);
    Type(editor, "SampleEdit", QString::fromStdString(look));
    test::Look(editor, "calendar-editor");
    editor.accept();

    CalenderList().SaveToFile(home / "editor.mwf");
    const std::vector<std::string> args = {"calendar",
                                           "Month",
                                           "font=" + face->currentText().toStdString(),
                                           "size=22",
                                           "type=strip",
                                           "hspace=6",
                                           "vspace=100",
                                           "today=0x332211",
                                           "saturday=0xFF8000",
                                           "holiday=0x4000FF",
                                           "framecolor=0x404040",
                                           "shadowcolor=0x030201",
                                           "frame=0",
                                           "shadow=1",
                                           "italicshadow=1",
                                           "alpha=77",
                                           "position=3",
                                           "marginx=-40",
                                           "marginy=25"};
    EXPECT_EQ(test::ReadFile(home / "editor.mwf"),
              test::CtlPatternFile(home / "ctl/", args, kCalenderFileName));
}

// "ラベル" relabels the position list and keeps its index: the fifth position, which no
// strip has, shows none and stays the pattern's; back on the grid it shows again.
TEST_F(CalDlgTest, TheTypeRelabelsThePositionsAndKeepsTheIndex) {
    TCalenderDlg editor(services);
    editor.Pages()->setCurrentIndex(1);
    Find<QPushButton>(editor, "AddButton")->click();
    auto* type = Find<QComboBox>(editor, "TypeCombo");
    auto* position = Find<QComboBox>(editor, "PositionCombo");
    auto captions = [position] {
        QStringList texts;
        for (int i = 0; i < position->count(); ++i)
            texts << position->itemText(i);
        return texts.join(',');
    };
    EXPECT_EQ(captions(), "左上,左下,中央,右上,右下");
    position->setCurrentIndex(1);
    type->setCurrentIndex(1);
    EXPECT_EQ(captions(), "左,右,上,下");
    EXPECT_EQ(position->currentText(), "右");
    type->setCurrentIndex(0);
    position->setCurrentIndex(4);
    type->setCurrentIndex(1);
    EXPECT_EQ(position->currentIndex(), -1);
    EXPECT_EQ(PatternKeyValue(pkCalendar, CalenderList().Items(0), "position"), "4");
    type->setCurrentIndex(0);
    EXPECT_EQ(position->currentText(), "右下");
    // A second pattern of the other type shows its own captions when chosen.
    Find<QPushButton>(editor, "AddButton")->click();
    SetPatternKey(pkCalendar, CalenderList().Items(1), "type", "strip");
    editor.SelectPattern(1);
    EXPECT_EQ(captions(), "左,右,上,下");
    EXPECT_EQ(type->currentIndex(), 1);
    editor.SelectPattern(0);
    EXPECT_EQ(captions(), "左上,左下,中央,右上,右下");
    EXPECT_TRUE(Prompts().shown.empty());
}

// Reorder by a drag, a rename that clashes, the colour list following the pattern chosen,
// and the live preview drawing the calendar over the sample as a control changes.
TEST_F(CalDlgTest, ReorderRenameAndTheLivePreview) {
    TCalenderDlg editor(services);
    editor.show();
    for (int i = 0; i < 3; ++i)
        Find<QPushButton>(editor, "AddButton")->click();
    TPatternListBox* list = editor.PatternList();
    ASSERT_TRUE(test::DragRows(*list, {list->model()->index(2, 0)}, list->viewport(),
                               list->visualItemRect(list->item(0)).center()));
    EXPECT_EQ(CalenderList().Items(0).Name(), "ｶﾚﾝﾀﾞｰ描画ﾊﾟﾀｰﾝ 3");
    EXPECT_EQ(editor.CurrentIndex(), 0);

    editor.Pages()->setCurrentIndex(1);
    Type(editor, "NameEdit", "ｶﾚﾝﾀﾞｰ描画ﾊﾟﾀｰﾝ 1");
    ASSERT_EQ(Prompts().shown.size(), 1u);
    EXPECT_EQ(Prompts().shown[0].text, "既に同名の設定が登録されています。");
    EXPECT_EQ(Find<QLineEdit>(editor, "NameEdit")->text(), "ｶﾚﾝﾀﾞｰ描画ﾊﾟﾀｰﾝ 3");

    SetPatternKey(pkCalendar, CalenderList().Items(1), "today", "0x0000FF");
    editor.SelectPattern(1);
    const QImage swatch =
        Find<QListWidget>(editor, "ColorList")->item(0)->icon().pixmap(28, 14).toImage();
    EXPECT_EQ(swatch.pixelColor(14, 7), QColor(255, 0, 0));

    Type(editor, "SampleEdit", "harbour");
    ASSERT_EQ(editor.SampleFile(), sample);
    const QImage before = editor.LivePreview()->Picture();
    Find<QSpinBox>(editor, "FontSizeSpin")->setValue(40);
    const QImage after = editor.LivePreview()->Picture();
    EXPECT_EQ(before.size(), QSize(1024, 768));
    EXPECT_NE(before, after);
    editor.accept();
    EXPECT_EQ(Setting().CalenderSampleFile, sample);
}

// "描画位置設定" opens the draw-position window with the editor's pattern alone over the
// sample; a drag there and OK show the new margins on the page.
TEST_F(CalDlgTest, TheDrawPositionButtonMovesThePattern) {
    TCalenderDlg editor(services);
    editor.show();
    Find<QPushButton>(editor, "AddButton")->click();
    editor.Pages()->setCurrentIndex(1);
    Type(editor, "SampleEdit", "harbour");
    OnModal<TDrawPosDlg> window([](TDrawPosDlg& dialog) {
        EXPECT_EQ(dialog.BackgroundFile(), Setting().DrawPosLastSelFile);
        EXPECT_TRUE(dialog.Pattern(pkDate).empty());
        QWidget* panel = dialog.Panel(pkCalendar);
        ASSERT_TRUE(panel->isVisible());
        panel->move(panel->pos() + QPoint(30, 20)); // as a drag leaves it
        dialog.OkClick();
    });
    Find<QPushButton>(editor, "PositionButton")->click();
    EXPECT_TRUE(window.seen);
    EXPECT_EQ(Setting().DrawPosLastSelFile, sample);
    EXPECT_EQ(Find<QSpinBox>(editor, "MarginXSpin")->value(), 30);
    EXPECT_EQ(Find<QSpinBox>(editor, "MarginYSpin")->value(), 20);
}

// As the user reaches it: "パターン編集 → カレンダー描画 ..." of the main window.
TEST_F(CalDlgTest, OpensFromTheMainMenu) {
    SaveData();
    InstanceWindow window;
    TMTOwner form(window);
    QAction* action = test::MenuAction(form.PopupMenu(), "パターン編集/カレンダー描画 ...");
    ASSERT_TRUE(action && action->isEnabled());
    OnModal<TCalenderDlg> editor([](TCalenderDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "カレンダー描画");
        dialog.AddClick();
        dialog.accept();
    });
    action->trigger();
    EXPECT_TRUE(editor.seen);
    EXPECT_EQ(CalenderList().Count(), 1); // saved when it closed, and still there
}

} // namespace
} // namespace muralto
