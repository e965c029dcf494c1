// The draw-position window on Qt's offscreen platform with the real rendering: a dragged
// sample moves exactly its pattern to where it was dropped, OK without a move leaves every
// pattern file as it was, a refused margin keeps the window open with nothing changed, the
// patterns a picture's run types choose, and the window as the main menu and the options
// dialog open it.
#include "decor/DrawDlg.h"

#include "TestSupport.h"
#include "buffer/BufDlg.h"
#include "buffer/MWBuf.h"
#include "core/DataFiles.h"
#include "core/Unit1.h"
#include "decor/DecorKinds.h"
#include "decor/DrawPosition.h"
#include "decor/EditorTestSupport.h"
#include "decor/OptListKeys.h"
#include "decor/PatDlg.h"
#include "decor/PatternDrawing.h"
#include "desktop/DeskTop.h"
#include "platform/Prompt.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "settings/OptDlg.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace muralto {
namespace {

using test::MenuAction;

class DrawDlgTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        picture = home / "a.bmp";
        test::WriteBitmap(picture, 64, 48, 0x336699);
        WallpaperBuffer().AddFileEx(picture, 0, true, false);
        Setting().DrawPosLastSelFile = picture;
        services = RegistrationServices();
    }
    // A pattern of the kind with these keys.
    static std::string AddPattern(TPatternKind kind,
                                  const std::vector<std::pair<std::string, std::string>>& keys) {
        TOptionItem& item = DecorKindOf(kind).list().Add();
        for (const auto& [key, value] : keys)
            SetPatternKey(kind, item, key, value);
        return item.Name();
    }
    static TOptionItem& Item(TPatternKind kind, const std::string& name) {
        return *DecorKindOf(kind).list().FindByName(name);
    }
    static QPoint Margins(TPatternKind kind, const std::string& name) {
        return {std::stoi(PatternKeyValue(kind, Item(kind, name), "marginx")),
                std::stoi(PatternKeyValue(kind, Item(kind, name), "marginy"))};
    }
    static QRect Bounds(TPatternKind kind, const std::string& name, const std::string& file) {
        const TRect32 r = DrawerOf(kind).bounds(Item(kind, name), CurrentChangeContext(file));
        return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    // Every pattern file's bytes, as the program saves them.
    std::string SavedPatterns() {
        std::string bytes;
        for (const TDecorKind& row : DecorKinds()) {
            const std::string file = home / row.fileName;
            row.list().SaveToFile(file);
            bytes += test::ReadFile(file) + "|";
        }
        return bytes;
    }
    // A press on a point of the panel no other panel covers, a move in two steps and the
    // release, as a user drags.
    static void Drag(TDrawPosDlg& dialog, QWidget* panel, QPoint by) {
        QPoint grip(-1, -1);
        for (int y = 2; y < panel->height() && grip.x() < 0; y += 2)
            for (int x = 2; x < panel->width() && grip.x() < 0; x += 2)
                if (dialog.childAt(panel->mapToParent(QPoint(x, y))) == panel)
                    grip = QPoint(x, y);
        ASSERT_GE(grip.x(), 0) << "the panel is covered";
        DragFrom(panel, grip, by);
    }
    // The press at grip and the moves, each to the pressed panel as Qt's grab sends them.
    static void DragFrom(QWidget* panel, QPoint grip, QPoint by) {
        const QPoint start = panel->mapToParent(grip);
        QTest::mousePress(panel, Qt::LeftButton, {}, grip);
        QTest::mouseMove(panel, panel->mapFromParent(start + by / 2));
        QTest::mouseMove(panel, panel->mapFromParent(start + by));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, panel->mapFromParent(start + by));
    }
    RecordingPrompt& Prompts() { return static_cast<RecordingPrompt&>(*Platform().prompt); }
    std::string picture;
    TBufFormServices services;
};

// Each position of each kind: the dragged pattern's margins change by the drag, so a change
// draws it where it was dropped, also with the task bar taking room; the others stay. For
// the calendar, whose panel is exactly its picture, that is the inverse placement table.
TEST_F(DrawDlgTest, ADraggedPanelMovesExactlyItsPatternWhereItWasDropped) {
    struct Case {
        TPatternKind kind;
        const char* type; // the calendar's
        int position;
        bool taskBar;
    };
    std::vector<Case> cases;
    for (int p = 0; p < 5; ++p) {
        cases.push_back({pkDate, "", p, false});
        cases.push_back({pkCalendar, "grid", p, false});
    }
    for (int p = 0; p < 4; ++p)
        cases.push_back({pkCalendar, "strip", p, false});
    cases.push_back({pkFileName, "", 4, false});
    cases.push_back({pkDate, "", 4, true});
    cases.push_back({pkCalendar, "strip", 3, true});
    cases.push_back({pkCalendar, "grid", 2, true});
    const QPoint by(100, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(DecorKindOf(c.kind).name) + " " + c.type + " position " +
                     std::to_string(c.position) + (c.taskBar ? " with the task bar" : ""));
        for (const TDecorKind& row : DecorKinds())
            row.list().Clear();
        DeskTop().SetCalculation(c.taskBar ? ctWorkArea : ctScreen);
        TDrawPosDlg::TPatternNames names = {
            AddPattern(pkCalendar, {{"type", "strip"}, {"position", "2"}, {"marginy", "300"}}),
            AddPattern(pkFileName, {{"position", "4"}, {"marginx", "-20"}}),
            AddPattern(pkDate, {{"position", "0"}, {"marginx", "30"}, {"marginy", "40"}})};
        std::vector<std::pair<std::string, std::string>> keys = {
            {"position", std::to_string(c.position)}, {"marginx", "7"}, {"marginy", "-9"}};
        if (*c.type)
            keys.push_back({"type", c.type});
        const std::string tested = names[c.kind] = AddPattern(c.kind, keys);
        QPoint before[kDecorationKindCount];
        for (const TPatternKind kind : kDecorationKinds)
            before[kind] = Margins(kind, names[kind]);

        TDrawPosDlg dialog(services);
        dialog.ShowPatterns(names);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QWidget* panel = dialog.Panel(c.kind);
        ASSERT_TRUE(panel->isVisible());
        const QRect start = panel->geometry();
        EXPECT_EQ(start, Bounds(c.kind, tested, picture));
        Drag(dialog, panel, by);
        EXPECT_EQ(panel->geometry(), start.translated(by));
        MenuAction(dialog.PopupMenu(), "OK(&O)")->trigger();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);

        for (const TPatternKind kind : kDecorationKinds)
            EXPECT_EQ(Margins(kind, names[kind]), before[kind] + (kind == c.kind ? by : QPoint()))
                << DecorKindOf(kind).name;
        EXPECT_EQ(Bounds(c.kind, tested, picture), start.translated(by));
        if (c.kind == pkCalendar && !c.taskBar) {
            // The table: (W, H) the screen, (l, t) the dropped corner, (cw, ch) the panel.
            const int W = 1024, H = 768, l = start.x() + by.x(), t = start.y() + by.y();
            const int cw = start.width(), ch = start.height();
            const bool strip = std::string(c.type) == "strip";
            QPoint table(l, t);
            if (strip) {
                table = c.position == 1   ? QPoint(l + cw - W, t)
                        : c.position == 3 ? QPoint(l, t + ch - H)
                                          : QPoint(l, t);
            } else {
                const QPoint rows[] = {{l, t},
                                       {l, t + ch - H},
                                       {l - (W / 2 - cw / 2), t - (H / 2 - ch / 2)},
                                       {l + cw - W, t},
                                       {l - (W - cw), t - (H - ch)}};
                table = rows[c.position];
            }
            // The centre row rounds each half apart: a pixel off for odd sizes.
            if (strip || c.position != 2 || (cw % 2 == 0 && ch % 2 == 0)) {
                EXPECT_EQ(Margins(pkCalendar, tested), table);
            }
        }
    }
}

// OK with nothing moved leaves every pattern byte for byte, also the bottom- and
// right-anchored ones beside a task bar; so do CANCEL and a double click after a move.
TEST_F(DrawDlgTest, OkWithoutAMoveAndCancelChangeNothing) {
    DeskTop().SetCalculation(ctWorkArea);
    TDrawPosDlg::TPatternNames names = {
        AddPattern(pkCalendar, {{"type", "strip"}, {"position", "1"}}),
        AddPattern(pkFileName, {{"position", "3"}, {"marginx", "-5"}}),
        AddPattern(pkDate, {{"position", "4"}, {"marginy", "-12"}})};
    const std::string saved = SavedPatterns();
    for (const char* close : {"OK(&O)", "CANCEL(&C)", "double click"}) {
        SCOPED_TRACE(close);
        TDrawPosDlg dialog(services);
        dialog.ShowPatterns(names);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (const TPatternKind kind : kDecorationKinds)
            ASSERT_TRUE(dialog.Panel(kind)->isVisible()) << DecorKindOf(kind).name;
        if (std::string(close) == "OK(&O)") {
            MenuAction(dialog.PopupMenu(), close)->trigger();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        } else {
            Drag(dialog, dialog.Panel(pkDate), {-30, -30});
            if (std::string(close) == "double click")
                QTest::mouseDClick(dialog.Panel(pkDate), Qt::LeftButton, {}, QPoint(3, 3));
            else
                MenuAction(dialog.PopupMenu(), close)->trigger();
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(SavedPatterns(), saved);
    }
}

// A margin the pattern keys refuse (past 32767) is said; the window stays open and neither
// the refused pattern nor another moved one changes. Moved back, OK goes through.
TEST_F(DrawDlgTest, ARefusedMarginKeepsTheWindowOpenWithNothingChanged) {
    TDrawPosDlg::TPatternNames names = {
        AddPattern(pkCalendar, {}),
        {},
        AddPattern(pkDate, {{"marginx", "32700"}})}; // far right, off the screen
    const std::string saved = SavedPatterns();
    TDrawPosDlg dialog(services);
    dialog.ShowPatterns(names);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Drag(dialog, dialog.Panel(pkCalendar), {100, 50});
    QWidget* date = dialog.Panel(pkDate);
    date->move(date->pos() + QPoint(100, 0)); // where no mouse reaches
    dialog.OkClick();
    ASSERT_EQ(Prompts().shown.size(), 1u);
    EXPECT_NE(Prompts().shown[0].text.find("32767"), std::string::npos) << Prompts().shown[0].text;
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(SavedPatterns(), saved);

    date->move(date->pos() - QPoint(100, 0));
    dialog.OkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Margins(pkCalendar, names[pkCalendar]), QPoint(100, 50));
    EXPECT_EQ(Margins(pkDate, names[pkDate]), QPoint(32700, 0));
}

// The pattern a change of a picture would draw: named, random, default (named or random),
// none; a name the list lacks draws none.
TEST_F(DrawDlgTest, ThePatternsARecordChoosesAreTheChangesChoice) {
    const std::string first = AddPattern(pkDate, {}), second = AddPattern(pkDate, {});
    Setting().DefaultAnnoDominiPattern = second;
    struct Case {
        uint8_t type, defaultType;
        std::string stored, expected;
    } cases[] = {{0, 1, first, ""},    {1, 0, first, first}, {1, 0, "gone", ""},
                 {3, 1, "", second},   {3, 1, first, first}, {3, 0, first, ""},
                 {2, 0, "", "random"}, {3, 2, "", "random"}};
    for (const Case& c : cases) {
        TDataInf data;
        data.Data.AnnoDominiType = c.type;
        data.SetName(&TRecordNames::AnnoDominiPattern, c.stored);
        Setting().DefaultAnnoDominiType = c.defaultType;
        std::string expected = c.expected;
        if (expected == "random") {
            SeedRandom(99);
            expected = DecorKindOf(pkDate).list().Items(Random(2)).Name();
            SeedRandom(99);
        }
        EXPECT_EQ(ChosenPattern(pkDate, data), expected)
            << int(c.type) << "/" << int(c.defaultType) << " " << c.stored;
    }
}

// "サンプルデータの選択": the picked file becomes the background and its run types choose
// the patterns (its date at random); "サンプル画像の選択" keeps the patterns, remembers the
// file; "None" drops a panel and "パターン選択" shows another pattern where it belongs.
TEST_F(DrawDlgTest, TheMenuChoosesBackgroundsAndPatterns) {
    const std::string other = home / "b.bmp";
    test::WriteBitmap(other, 80, 60, 0xCC3300);
    WallpaperBuffer().AddFileEx(other, 0, true, false);
    const std::string calendar = AddPattern(pkCalendar, {});
    const std::string dates[] = {AddPattern(pkDate, {}), AddPattern(pkDate, {{"position", "2"}}),
                                 AddPattern(pkDate, {{"position", "4"}})};
    TDataInf& record = *WallpaperBuffer().Data(WallpaperBuffer().IndexOf(other));
    record.Data.CalenderType = 1;
    record.SetName(&TRecordNames::CalenderPattern, calendar);
    record.Data.AnnoDominiType = 2;
    record.Data.DrawFileNameType = 0;

    TDrawPosDlg dialog(services);
    dialog.ShowPatterns({});
    dialog.show();
    // The picker's answer: that file.
    auto pick = [](const std::string& file) {
        return std::make_unique<test::OnModal<TBufDlg1>>([file](TBufDlg1& picker) {
            for (int row = 0; row < int(picker.View().items.size()); ++row)
                if (picker.View().items[size_t(row)].name() == file)
                    picker.SelectRows({row});
            picker.OpenClick();
        });
    };
    SeedRandom(5);
    const std::string expected = dates[Random(3)];
    SeedRandom(5);
    auto picker = pick(other);
    MenuAction(dialog.PopupMenu(), "サンプルデータの選択")->trigger();
    EXPECT_TRUE(picker->seen);
    EXPECT_EQ(dialog.BackgroundFile(), other);
    EXPECT_EQ(dialog.Pattern(pkCalendar), calendar);
    EXPECT_EQ(dialog.Pattern(pkDate), expected);
    EXPECT_EQ(dialog.Pattern(pkFileName), "");
    EXPECT_EQ(Setting().DrawPosLastSelFile, picture);

    picker = pick(picture);
    MenuAction(dialog.PopupMenu(), "サンプル画像の選択")->trigger();
    EXPECT_TRUE(picker->seen);
    EXPECT_EQ(dialog.BackgroundFile(), picture);
    EXPECT_EQ(Setting().DrawPosLastSelFile, picture);
    EXPECT_EQ(dialog.Pattern(pkDate), expected);

    MenuAction(dialog.PopupMenu(), "カレンダー描画/None")->trigger();
    EXPECT_FALSE(dialog.Panel(pkCalendar)->isVisible());
    const std::string centred = dates[1];
    test::OnModal<TPattenDlg> chooser([centred](TPattenDlg& d) {
        auto* list = d.findChild<QListWidget*>("PatternList");
        list->setCurrentItem(list->findItems(QString::fromStdString(centred), Qt::MatchExactly)[0]);
        d.findChild<QPushButton*>("OpenButton")->click();
    });
    MenuAction(dialog.PopupMenu(), "西暦描画/パターン選択")->trigger();
    EXPECT_TRUE(chooser.seen);
    EXPECT_EQ(dialog.Pattern(pkDate), centred);
    EXPECT_EQ(dialog.Panel(pkDate)->geometry(), Bounds(pkDate, centred, picture));

    MenuAction(dialog.PopupMenu(), "西暦描画/アクティブ")->trigger(); // off: it stays put
    const QRect fixed = dialog.Panel(pkDate)->geometry();
    DragFrom(dialog.Panel(pkDate), QPoint(4, 4), QPoint(60, 60));
    EXPECT_EQ(dialog.Panel(pkDate)->geometry(), fixed);
}

// As the user reaches it: the main menu's "描画位置変更" over the current wallpaper with its
// stored patterns, full-screen and borderless; the options dialog's button over the first
// registered file.
TEST_F(DrawDlgTest, OpensFromTheMainMenuAndTheOptions) {
    const std::string date = AddPattern(pkDate, {{"position", "3"}});
    const std::string other = home / "b.bmp";
    test::WriteBitmap(other, 80, 60, 0xCC3300);
    WallpaperBuffer().AddFileEx(other, 0, true, false);
    WallpaperBuffer()
        .Data(WallpaperBuffer().IndexOf(other))
        ->SetName(&TRecordNames::AnnoDominiPattern, date);
    WallpaperBuffer().CurrentFile = other;
    SaveData(); // the window's change starts from the data on disk

    InstanceWindow window;
    TMTOwner form(window);
    test::OnModal<TDrawPosDlg> fromMenu([&](TDrawPosDlg& dialog) {
        EXPECT_EQ(dialog.BackgroundFile(), other);
        EXPECT_EQ(dialog.geometry(), QRect(0, 0, 1024, 768));
        EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog.Pattern(pkDate), date);
        EXPECT_TRUE(dialog.Panel(pkDate)->isVisible());
        EXPECT_FALSE(dialog.Panel(pkCalendar)->isVisible());
    });
    QAction* action = MenuAction(form.PopupMenu(), "パターン編集/描画位置変更");
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    EXPECT_TRUE(fromMenu.seen);

    bool fromOptions = false;
    test::OnModal<TOptionDlg> options([&](TOptionDlg& dialog) {
        test::OnModal<TDrawPosDlg> positions([&](TDrawPosDlg& window) {
            EXPECT_EQ(window.BackgroundFile(), picture); // the first registered
        });
        auto* button = dialog.findChild<QPushButton*>("DrawPositionButton");
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
        fromOptions = positions.seen;
    });
    MenuAction(form.PopupMenu(), "オプション ...")->trigger();
    EXPECT_TRUE(options.seen);
    EXPECT_TRUE(fromOptions);
}

// What the window looks like with all three panels (kept when MURALTO_SCREENSHOT_DIR names a
// folder): the date and the name movable, framed; the calendar fixed.
TEST_F(DrawDlgTest, Screenshot) {
    const std::string big = home / "big.bmp";
    test::WriteBitmap(big, 1024, 768, 0x4477AA);
    WallpaperBuffer().AddFileEx(big, 0, true, false);
    Setting().DrawPosLastSelFile = big;
    TDrawPosDlg::TPatternNames names = {AddPattern(pkCalendar, {{"position", "3"},
                                                                {"marginx", "-40"},
                                                                {"marginy", "40"},
                                                                {"size", "16"},
                                                                {"hspace", "6"},
                                                                {"vspace", "4"},
                                                                {"frame", "1"}}),
                                        AddPattern(pkFileName, {{"position", "4"},
                                                                {"marginx", "-20"},
                                                                {"marginy", "-20"},
                                                                {"size", "18"},
                                                                {"shadow", "1"}}),
                                        AddPattern(pkDate, {{"position", "0"},
                                                            {"marginx", "40"},
                                                            {"marginy", "40"},
                                                            {"size", "36"},
                                                            {"frame", "1"},
                                                            {"framecolor", "0x000080"}})};
    TDrawPosDlg dialog(services);
    dialog.ShowPatterns(names);
    dialog.SetActive(pkCalendar, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    // The movable date panel's frame inverts the blue of what it covers.
    const QPoint corner = dialog.Panel(pkDate)->geometry().topLeft();
    EXPECT_EQ(shot.pixelColor(corner), QColor(0x44, 0x77, 0xAA ^ 0xFF));
    if (!qEnvironmentVariableIsEmpty("MURALTO_SCREENSHOT_DIR")) {
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        shot.save(folder + "/draw-position.png");
        dialog.PopupMenu()->popup(QPoint(200, 200));
        QTest::qWait(50);
        dialog.PopupMenu()->grab().save(folder + "/draw-position-menu.png");
        dialog.PopupMenu()->hide();
    }
}

} // namespace
} // namespace muralto
