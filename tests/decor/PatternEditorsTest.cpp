// The date and file-name pattern editors on Qt's offscreen platform, as a user drives them:
// a pattern made with every control of its page (the font and colour dialogs included)
// gives the very file `muraltoctl patterns add` writes for the same values; the list's
// moves and drags; the rename rule's messages; the sample field, the preview, the redraw
// and the settings they remember; the live preview; the pattern chooser; the editors
// opened from the main window's menu, the registration window and the properties dialog.
#include "decor/AnnDlg.h"
#include "decor/KeyBindings.h"
#include "decor/LivePreview.h"
#include "decor/NameDlg.h"
#include "decor/PatDlg.h"
#include "decor/PatternListBox.h"

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "buffer/BufWin.h"
#include "buffer/InfoDlg.h"
#include "buffer/MWBuf.h"
#include "core/DataFiles.h"
#include "core/Unit1.h"
#include "decor/DecorKinds.h"
#include "decor/OptListKeys.h"
#include "decor/PatternDrawing.h"
#include "platform/Prompt.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "settings/DateFormat.h"
#include "settings/Options.h"

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace muralto {
namespace {

using test::Look;
using test::OnModal;

class PatternEditorsTest : public test::ProgramTest {
public:
    void SetUp() override {
        test::ProgramTest::SetUp();
        std::filesystem::create_directories(home / "pics");
        sample = home / "pics/harbour.bmp";
        other = home / "pics/meadow.bmp";
        test::WriteBitmap(sample, 320, 240, 0x3060A0);
        test::WriteBitmap(other, 32, 24, 0x20A040);
        WallpaperBuffer().AddFileEx(sample, 0, true, false);
        WallpaperBuffer().AddFileEx(other, 0, true, false);
        services = PatternEditorServices();
        services.Preview = [this](QWidget*, const std::string& file, int parts,
                                  TPatternKind edited) {
            previews.emplace_back(file, parts);
            previewedKinds.push_back(edited);
        };
        services.RedrawWallpaper = [this](const std::string& file) { redraws.push_back(file); };
    }
    RecordingPrompt& Prompts() { return static_cast<RecordingPrompt&>(*Platform().prompt); }
    std::vector<std::string> Errors() {
        std::vector<std::string> texts;
        for (const auto& shown : Prompts().shown)
            if (shown.kind == "error")
                texts.push_back(shown.text);
        return texts;
    }
    template <class Control> static Control* Find(QWidget& window, const char* name) {
        auto* control = window.findChild<Control*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    static void Click(QWidget& window, const char* button) {
        Find<QAbstractButton>(window, button)->click();
    }
    static void Type(QWidget& window, const char* edit, const QString& text) {
        auto* field = Find<QLineEdit>(window, edit);
        field->setFocus();
        field->setText(text);
        emit field->editingFinished();
    }
    // A colour chosen in the colour dialog a swatch button opens.
    static void ChooseColour(QWidget& window, const char* button, QColor colour) {
        OnModal<QColorDialog> dialog([colour](QColorDialog& d) {
            d.setCurrentColor(colour);
            d.accept();
        });
        Click(window, button);
        EXPECT_TRUE(dialog.seen) << button;
    }
    static std::vector<std::string> Names(const TOptionList& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(list.Items(i).Name());
        return names;
    }
    // The pattern file muraltoctl writes for these arguments, in a home of its own.
    std::string CtlPatternFile(const std::vector<std::string>& args, const char* fileName) {
        return test::CtlPatternFile(home / "ctl/", args, fileName);
    }

    std::string sample, other;
    TPatternEditorServices services;
    std::vector<std::pair<std::string, int>> previews;
    std::vector<TPatternKind> previewedKinds;
    std::vector<std::string> redraws;
};

// A face the font dialog offers: the first installed Japanese one.
QString JapaneseFace() {
    const QStringList faces = QFontDatabase::families(QFontDatabase::Japanese);
    return faces.isEmpty() ? QFontDatabase::families().value(0) : faces.front();
}

// The look every decoration shares, set on an editor's page as a user would; returns the
// muraltoctl arguments for the same values.
std::vector<std::string> SetTheLook(QWidget& editor, const QString& face) {
    OnModal<QFontDialog> font([&face](QFontDialog& d) {
        QFont chosen(face, 30);
        chosen.setBold(true);
        d.setCurrentFont(chosen);
        d.accept();
    });
    editor.findChild<QPushButton*>("FontButton")->click();
    EXPECT_TRUE(font.seen);
    editor.findChild<QSpinBox*>("FontSizeSpin")->setValue(40);
    PatternEditorsTest::ChooseColour(editor, "ColorButton", QColor(0x10, 0x20, 0x30));
    PatternEditorsTest::ChooseColour(editor, "FrameColorButton", QColor(0xFF, 0x80, 0x00));
    PatternEditorsTest::ChooseColour(editor, "ShadowColorButton", QColor(0x00, 0x00, 0x7F));
    editor.findChild<QCheckBox*>("FrameCheck")->setChecked(false);
    editor.findChild<QCheckBox*>("ShadowCheck")->setChecked(true);
    EXPECT_TRUE(editor.findChild<QCheckBox*>("ItalicShadowCheck")->isEnabled());
    editor.findChild<QCheckBox*>("ItalicShadowCheck")->setChecked(true);
    EXPECT_FALSE(editor.findChild<QAbstractSlider*>("AlphaSlider")->isEnabled());
    editor.findChild<QCheckBox*>("AlphaCheck")->setChecked(true);
    editor.findChild<QAbstractSlider*>("AlphaSlider")->setValue(128);
    EXPECT_EQ(editor.findChild<QSpinBox*>("AlphaSpin")->value(), 128);
    editor.findChild<QComboBox*>("PositionCombo")->setCurrentIndex(4);
    editor.findChild<QSpinBox*>("MarginXSpin")->setValue(-12);
    editor.findChild<QSpinBox*>("MarginYSpin")->setValue(34);
    return {"font=" + face.toStdString(),
            "style=bold",
            "size=40",
            "color=0x302010",
            "framecolor=0x0080FF",
            "shadowcolor=0x7F0000",
            "frame=0",
            "shadow=1",
            "italicshadow=1",
            "layered=1",
            "alpha=128",
            "position=4",
            "marginx=-12",
            "marginy=34"};
}

TEST_F(PatternEditorsTest, ADatePatternMadeInTheEditorIsTheOneMuraltoctlMakes) {
    // A sample of the program's own, for the look of the live preview.
    const std::string lake = std::string(MURALTO_PROGRAM_DIR) + "/Samples/Autumn Dusk.bmp";
    ASSERT_GE(WallpaperBuffer().AddFileEx(lake, 0, true, false), 0);
    Setting().AnnoDominiSampleFile = lake;
    TAnnoDlg editor(services);
    editor.show();
    Click(editor, "AddButton");
    editor.Pages()->setCurrentIndex(1);
    Type(editor, "NameEdit", "Stamp");
    std::vector<std::string> args = SetTheLook(editor, JapaneseFace());
    editor.findChild<QCheckBox*>("ADCheck")->setChecked(true);
    editor.findChild<QCheckBox*>("DayCheck")->setChecked(true);
    editor.findChild<QCheckBox*>("MonthCheck")->setChecked(true);
    editor.findChild<QLineEdit*>("SeparatorEdit")->setText("-");
    editor.findChild<QCheckBox*>("FormatCheck")->setChecked(true);
    auto* format = editor.findChild<QLineEdit*>("FormatEdit");
    format->setFocus();
    format->selectAll();
    QTest::keyClicks(format, "yyyy/mm/dd");
    // The field shows today formatted as it is typed.
    EXPECT_EQ(editor.findChild<QLabel*>("FormatSample")->text().toStdString(),
              FormatDateTime("yyyy/mm/dd", Platform().clock->Now()));
    editor.findChild<QCheckBox*>("MonthCheck")->setChecked(false); // the format stays used
    args.insert(args.end(), {"parts=yd", "separator=-", "format=yyyy/mm/dd"});
    EXPECT_EQ(Errors(), std::vector<std::string>());
    Look(editor, "date-editor-made");
    editor.accept();

    ASSERT_EQ(Names(AnnoList()), std::vector<std::string>{"Stamp"});
    AnnoList().SaveToFile(home / "editor.mwf");
    args.insert(args.begin(), {"date", "Stamp"});
    EXPECT_EQ(test::ReadFile(home / "editor.mwf"), CtlPatternFile(args, kAnnoFileName));
}

TEST_F(PatternEditorsTest, AFileNamePatternMadeInTheEditorIsTheOneMuraltoctlMakes) {
    TDrawNameDlg editor(services);
    editor.show();
    Click(editor, "AddButton");
    editor.Pages()->setCurrentIndex(1);
    Type(editor, "NameEdit", "Caption");
    std::vector<std::string> args = SetTheLook(editor, JapaneseFace());
    auto* nameOnly = editor.findChild<QCheckBox*>("FileNameOnlyCheck");
    auto* hideExt = editor.findChild<QCheckBox*>("HideExtCheck");
    EXPECT_FALSE(hideExt->isEnabled()); // a new pattern shows the full path
    nameOnly->setChecked(true);
    ASSERT_TRUE(hideExt->isEnabled());
    hideExt->setChecked(true);
    args.insert(args.end(), {"fullpath=0", "hideext=1"});
    editor.accept();

    DrawNameList().SaveToFile(home / "editor.mwf");
    args.insert(args.begin(), {"filename", "Caption"});
    EXPECT_EQ(test::ReadFile(home / "editor.mwf"), CtlPatternFile(args, kDrawNameFileName));
}

// A value the pattern key does not take is said with the key's message; the control then
// shows the pattern's value again and the pattern is unchanged.
TEST_F(PatternEditorsTest, ARefusedValueIsSaidAndTheControlRestored) {
    TAnnoDlg editor(services);
    Click(editor, "AddButton");
    TAnnoItem& item = AnnoList().Item(0);
    OnModal<QFontDialog> font([](QFontDialog& d) {
        d.setCurrentFont(QFont(JapaneseFace(), 300));
        d.accept();
    });
    Click(editor, "FontButton");
    ASSERT_TRUE(font.seen);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("size"), std::string::npos) << Errors()[0];
    EXPECT_EQ(item.Font.Size, 14);
    EXPECT_EQ(item.Font.Name, "ＭＳ Ｐゴシック"); // nothing of the refused choice
    EXPECT_EQ(editor.findChild<QSpinBox*>("FontSizeSpin")->value(), 14);
}

TEST_F(PatternEditorsTest, TheListIsReorderedByTheButtonsAndByDrags) {
    TDrawNameDlg editor(services);
    editor.show();
    const char* listButtons[] = {"TopButton", "UpButton", "DownButton", "BottomButton",
                                 "DeleteButton"};
    // An empty list: only "パターン追加" acts, and page 2 is off.
    for (const char* button : listButtons)
        EXPECT_FALSE(Find<QPushButton>(editor, button)->isEnabled()) << button;
    EXPECT_TRUE(Find<QPushButton>(editor, "AddButton")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(editor, "NameEdit")->isEnabled());
    EXPECT_FALSE(Find<QWidget>(editor, "FieldsPanel")->isEnabled());
    for (int i = 0; i < 4; ++i)
        Click(editor, "AddButton");
    const std::string p1 = "ﾌｧｲﾙ名描画ﾊﾟﾀｰﾝ 1", p2 = "ﾌｧｲﾙ名描画ﾊﾟﾀｰﾝ 2", p3 = "ﾌｧｲﾙ名描画ﾊﾟﾀｰﾝ 3",
                      p4 = "ﾌｧｲﾙ名描画ﾊﾟﾀｰﾝ 4";
    EXPECT_EQ(editor.CurrentIndex(), 3); // the new one
    EXPECT_FALSE(Find<QPushButton>(editor, "DownButton")->isEnabled());
    Click(editor, "TopButton");
    EXPECT_EQ(Names(DrawNameList()), (std::vector{p4, p1, p2, p3}));
    EXPECT_FALSE(Find<QPushButton>(editor, "UpButton")->isEnabled());
    Click(editor, "DownButton");
    Click(editor, "DownButton");
    Click(editor, "UpButton");
    EXPECT_EQ(Names(DrawNameList()), (std::vector{p1, p4, p2, p3}));
    Click(editor, "BottomButton");
    EXPECT_EQ(Names(DrawNameList()), (std::vector{p1, p2, p3, p4}));
    EXPECT_EQ(editor.CurrentIndex(), 3);
    EXPECT_EQ(Find<QComboBox>(editor, "PatternCombo")->currentText().toStdString(), p4);

    // A drag of a row, as the list starts it, dropped on another row moves it there.
    TPatternListBox* list = editor.PatternList();
    auto drag = [list](int row, QWidget* target, QPoint at) {
        std::unique_ptr<QMimeData> data(list->model()->mimeData({list->model()->index(row, 0)}));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    };
    const QPoint onRow1 = list->visualItemRect(list->item(1)).center();
    EXPECT_TRUE(drag(3, list->viewport(), onRow1));
    EXPECT_EQ(Names(DrawNameList()), (std::vector{p1, p4, p2, p3}));
    EXPECT_EQ(editor.CurrentIndex(), 1);
    EXPECT_TRUE(drag(0, list->viewport(), QPoint(5, list->viewport()->height() - 2))); // below
    EXPECT_EQ(Names(DrawNameList()), (std::vector{p4, p2, p3, p1}));
    // Dropped on "選択項目削除", it is deleted.
    QWidget* trash = Find<QPushButton>(editor, "DeleteButton");
    EXPECT_TRUE(drag(1, trash, trash->rect().center()));
    EXPECT_EQ(Names(DrawNameList()), (std::vector{p4, p3, p1}));
    // Data of another list is no row of this one.
    QMimeData foreign;
    foreign.setText("ﾌｧｲﾙ名描画ﾊﾟﾀｰﾝ 1");
    QDragEnterEvent enter(onRow1, Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    Look(editor, "filename-editor-list");

    Click(editor, "DeleteButton");
    Click(editor, "DeleteButton");
    Click(editor, "DeleteButton");
    EXPECT_EQ(DrawNameList().Count(), 0);
    EXPECT_FALSE(Find<QPushButton>(editor, "DeleteButton")->isEnabled());
}

// The rename rule: a name taken or empty is said and the field shows the name again;
// Enter applies the name and moves on.
TEST_F(PatternEditorsTest, ARejectedNameIsSaidAndTheFieldShowsTheNameAgain) {
    TAnnoDlg editor(services);
    editor.show();
    Click(editor, "AddButton");
    Click(editor, "AddButton");
    editor.Pages()->setCurrentIndex(1);
    auto* name = Find<QLineEdit>(editor, "NameEdit");
    const struct {
        QString typed;
        const char* message;
    } rejected[] = {{"西暦描画ﾊﾟﾀｰﾝ 1", "既に同名の設定が登録されています。"},
                    {"", "名前を設定してください。"}};
    for (const auto& r : rejected) {
        Prompts().shown.clear();
        Type(editor, "NameEdit", r.typed);
        EXPECT_EQ(Errors(), std::vector<std::string>{r.message});
        EXPECT_EQ(name->text(), "西暦描画ﾊﾟﾀｰﾝ 2");
        EXPECT_EQ(AnnoList().Item(1).Name(), "西暦描画ﾊﾟﾀｰﾝ 2");
    }
    name->setFocus();
    name->selectAll();
    name->insert("年月日"); // as typed: the key helper takes ASCII only
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(AnnoList().Item(1).Name(), "年月日");
    EXPECT_EQ(Find<QComboBox>(editor, "PatternCombo")->itemText(1), "年月日");
    EXPECT_EQ(editor.PatternList()->item(1)->text(), "年月日");
    EXPECT_TRUE(editor.isVisible()); // Enter pressed no button of the editor
    EXPECT_EQ(AnnoList().Count(), 2);
}

// The sample field takes registered names; "プレビュー" and "再描画" set the file's
// pattern of this kind; the sample and the preview's boxes are remembered.
TEST_F(PatternEditorsTest, SamplePreviewAndRedraw) {
    Setting().AnnoDominiSampleFile = "";
    Setting().DrawOptionSet = 0;
    {
        TAnnoDlg editor(services);
        editor.show();
        Click(editor, "AddButton");
        editor.Pages()->setCurrentIndex(1);
        // An empty field asks; "no" previews nothing.
        Prompts().answer = false;
        Click(editor, "PreviewButton");
        ASSERT_EQ(Prompts().shown.size(), 1u);
        EXPECT_EQ(Prompts().shown[0].text,
                  "プレビューする画像が設定されていません。\r\n今すぐ選択しますか？");
        EXPECT_TRUE(previews.empty());
        // A part of a registered name becomes that name; anything else is cleared.
        Type(editor, "SampleEdit", "HARBOUR");
        EXPECT_EQ(editor.SampleFile(), sample);
        Type(editor, "SampleEdit", "nowhere");
        EXPECT_EQ(editor.SampleFile(), "");
        // Typed and not left yet: the preview resolves it, or says it is not registered.
        Find<QLineEdit>(editor, "SampleEdit")->setText("nowhere");
        Prompts().shown.clear();
        Click(editor, "PreviewButton");
        EXPECT_EQ(Errors(),
                  std::vector<std::string>{"バッファにはこのファイルは登録されていません。"});
        Find<QLineEdit>(editor, "SampleEdit")->setText("meadow");
        Find<QCheckBox>(editor, "PreviewPart2")->setChecked(true); // the calendar too
        Click(editor, "PreviewButton");
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews[0], std::pair(other, 4 | 2));
        EXPECT_EQ(previewedKinds[0], pkDate);
        const TDataInf* meadow = WallpaperBuffer().Data(WallpaperBuffer().IndexOf(other));
        EXPECT_EQ(meadow->Names().AnnoDominiPattern, "西暦描画ﾊﾟﾀｰﾝ 1");
        // "再描画": nothing before any change, then the current wallpaper with the pattern.
        Click(editor, "RedrawButton");
        EXPECT_TRUE(redraws.empty());
        WallpaperBuffer().CurrentFile = sample;
        Click(editor, "RedrawButton");
        EXPECT_EQ(redraws, std::vector<std::string>{sample});
        const TDataInf* harbour = WallpaperBuffer().Data(WallpaperBuffer().IndexOf(sample));
        EXPECT_EQ(harbour->Names().AnnoDominiPattern, "西暦描画ﾊﾟﾀｰﾝ 1");
        editor.reject();
    }
    EXPECT_EQ(Setting().AnnoDominiSampleFile, other);
    EXPECT_TRUE(Setting().DrawOption(3));
    EXPECT_EQ(Setting().DrawOptionSet, 1 << 3);
    // The next editor starts with them.
    TAnnoDlg again(services);
    EXPECT_EQ(again.SampleFile(), other);
    EXPECT_TRUE(Find<QCheckBox>(again, "PreviewPart2")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(again, "PreviewPart8")->isChecked());
    TDrawNameDlg names(services);
    EXPECT_EQ(names.SampleFile(), ""); // each kind its own
}

// The live preview is the sample's wallpaper with the pattern drawn where a change draws
// it, again at each change of a control.
TEST_F(PatternEditorsTest, TheLivePreviewDrawsThePatternOverTheSample) {
    Setting().DrawNameSampleFile = sample;
    WallpaperBuffer().Data(WallpaperBuffer().IndexOf(sample))->Data.DrawFileNameType = 2;
    TDrawNameDlg editor(services);
    editor.show();
    TLivePreview* live = editor.LivePreview();
    const QImage bare = live->Picture();
    ASSERT_FALSE(bare.isNull());
    // The file's own file-name decoration is not drawn beneath the edited one.
    DrawNameList().AddItem();
    const QImage plain = live->Picture();
    DrawNameList().Delete(0);
    EXPECT_EQ(plain, bare);

    Click(editor, "AddButton");
    Find<QSpinBox>(editor, "FontSizeSpin")->setValue(40);
    const QImage drawn = live->Picture();
    ASSERT_EQ(drawn.size(), bare.size());
    TChangeContext context = live->Context();
    const TRect32 bounds = DrawerOf(pkFileName).bounds(DrawNameList().Item(0), context);
    const QRect box(bounds.Left, bounds.Top, bounds.Right - bounds.Left,
                    bounds.Bottom - bounds.Top);
    int inside = 0, outside = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != bare.pixel(x, y))
                ++(box.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    Find<QComboBox>(editor, "PositionCombo")->setCurrentIndex(4);
    EXPECT_NE(live->Picture(), drawn);
    // The pane shows it scaled, the picture's shape kept.
    editor.Pages()->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    live->repaint();
    ASSERT_FALSE(live->Shown().isNull());
    EXPECT_LE(live->Shown().width(), live->width());
    EXPECT_NEAR(double(live->Shown().width()) / live->Shown().height(),
                double(bare.width()) / bare.height(), 0.05);
    Look(editor, "filename-editor");
}

TEST_F(PatternEditorsTest, TheChooserGivesTheNameOpenedOrNothing) {
    const std::vector<std::string> names = {"朝", "昼", "夜"};
    TPattenDlg chooser(pkDate, names);
    Look(chooser, "pattern-chooser");
    chooser.hide();
    {
        OnModal<TPattenDlg> open([](TPattenDlg& d) {
            d.findChild<QListWidget*>("PatternList")->setCurrentRow(1);
            d.findChild<QPushButton*>("OpenButton")->click();
        });
        EXPECT_EQ(chooser.Execute(), std::optional<std::string>("昼"));
    }
    {
        OnModal<TPattenDlg> twice([](TPattenDlg& d) {
            auto* list = d.findChild<QListWidget*>("PatternList");
            const QPoint at = list->visualItemRect(list->item(2)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
        EXPECT_EQ(chooser.Execute(), std::optional<std::string>("夜"));
    }
    {
        OnModal<TPattenDlg> cancel(
            [](TPattenDlg& d) { d.findChild<QPushButton*>("CancelButton")->click(); });
        EXPECT_EQ(chooser.Execute(), std::nullopt);
    }
    TPattenDlg empty(pkEffect, {});
    EXPECT_FALSE(empty.findChild<QPushButton*>("OpenButton")->isEnabled());
}

// The editors as a user reaches them: the main window's menu and tool buttons, the
// registration window's tree menu and the properties dialog's "…", with the program's
// own services; what the editor made is saved when it closes.
TEST_F(PatternEditorsTest, TheEditorsOpenFromTheMainWindowTheRegistrationAndTheProperties) {
    SaveData();
    InstanceWindow instance;
    TMTOwner form(instance);
    QAction* dateItem = test::MenuAction(form.PopupMenu(), "パターン編集/西暦描画 ...");
    ASSERT_TRUE(dateItem && dateItem->isEnabled());
    {
        OnModal<TAnnoDlg> editor([](TAnnoDlg& d) {
            d.findChild<QPushButton*>("AddButton")->click();
            Look(d, "date-editor");
            d.accept();
        });
        dateItem->trigger();
        EXPECT_TRUE(editor.seen);
    }
    EXPECT_EQ(AnnoList().Count(), 1);
    EXPECT_TRUE(std::filesystem::exists(Setting().DataFolder() + kAnnoFileName)); // saved
    EXPECT_EQ(form.ModalDepth(), 0);

    // Tool button 11 "ファイル名描画パターン".
    Setting().ButtonsEx = {11, 10, 9, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    form.RebuildWindow();
    QToolButton* nameButton = form.findChild<QToolButton*>("ToolButton11");
    ASSERT_TRUE(nameButton && nameButton->isEnabled());
    {
        OnModal<TDrawNameDlg> editor([](TDrawNameDlg& d) { d.reject(); });
        nameButton->click();
        EXPECT_TRUE(editor.seen);
    }

    // The registration window's date tree: its menu item, then the tree shows the names.
    {
        TBufForm1 window(RegistrationServices());
        window.SetCurrentTab(3);
        QTreeWidget* tree = window.Tree(3);
        ASSERT_EQ(tree->actions().size(), 1);
        QAction* edit = tree->actions()[0];
        EXPECT_EQ(edit->text(), "西暦描画パターン編集");
        ASSERT_TRUE(edit->isEnabled());
        OnModal<TAnnoDlg> editor([](TAnnoDlg& d) {
            d.findChild<QPushButton*>("AddButton")->click();
            d.accept();
        });
        edit->trigger();
        EXPECT_TRUE(editor.seen);
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    }

    // The properties dialog's "…" beside the file-name pattern.
    {
        TFileInfoDlg properties(RegistrationServices(), sample);
        auto* edit = properties.findChild<QToolButton*>("FileNamePatternEdit");
        ASSERT_TRUE(edit && edit->isEnabled());
        OnModal<TDrawNameDlg> editor([](TDrawNameDlg& d) {
            d.findChild<QPushButton*>("AddButton")->click();
            d.accept();
        });
        edit->click();
        EXPECT_TRUE(editor.seen);
        EXPECT_EQ(properties.findChild<QComboBox*>("FileNamePatternCombo")->count(), 1);
    }
    form.FormCloseQuery();
}

} // namespace
} // namespace muralto
