// The main form: the timers (the change period in ticks, turbo, the date hint, the
// calendar redraw after midnight), the tool bar built from the settings, the modal guard,
// the tray icon's clicks, the start-up path and the start-up windows; the windows its menu
// opens, with the program's own services behind them.
#include "core/Unit1.h"

#include "core/AutoExitUnit.h"
#include "core/CmdParam.h"
#include "core/SplashEx.h"
#include "core/SuspendUnit.h"
#include "core/TrayIcon.h"
#include "core/WavPlay.h"

#include "TestSupport.h"
#include "buffer/BufWin.h"
#include "buffer/MWBuf.h"
#include "compose/MWGraphic.h"
#include "compose/Resize32.h"
#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "decor/OptList.h"
#include "decor/PatternDrawing.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Services.h"
#include "platform/Signals.h"
#include "settings/DateFormat.h"
#include "settings/OptDlg.h"
#include "settings/Options.h"
#include "settings/Users.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace muralto {
namespace {

class MainFormTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        Platform().clock = std::make_unique<FixedClock>(EncodeDateTime({2026, 12, 12, 9, 0, 0}));
        picture = home / "a.bmp";
        test::WriteBitmap(picture, 4, 3, 0x336699);
        WallpaperBuffer().AddFileEx(picture, 0, true, false);
        SaveData(); // as the data start-up leaves it: on disk, known to this process
    }
    // Runs a command of the bar's menu ("ツール/ユーザー情報 ...") as a user would; act gets
    // the window it opens, which is closed after it unless act closed it.
    template <class Window>
    void WithMenuWindow(TMTOwner& form, const QString& path,
                        const std::function<void(Window&)>& act) {
        QAction* action = nullptr;
        QMenu* menu = form.PopupMenu();
        for (const QString& caption : path.split('/')) {
            action = nullptr;
            for (QAction* item : menu ? menu->actions() : QList<QAction*>())
                if (item->text() == caption)
                    action = item;
            menu = action ? action->menu() : nullptr;
        }
        ASSERT_TRUE(action && action->isEnabled()) << path.toStdString();
        bool opened = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* window = qobject_cast<Window*>(modal)) {
                poll.stop();
                opened = true;
                act(*window);
                if (window->isVisible())
                    window->close();
            } else if (modal && clock.elapsed() > 10000) {
                modal->close(); // another window than the one expected: the test ends
            }
        });
        poll.start(10);
        action->trigger();
        EXPECT_TRUE(opened) << path.toStdString();
    }
    // The names of a registration window's list, without their folders.
    static std::vector<std::string> Shown(const TBufForm1& window) {
        std::vector<std::string> names;
        for (const auto& item : window.View().items)
            names.push_back(item.name().substr(item.name().rfind('/') + 1));
        return names;
    }
    FakeDesktop& Desktop() { return static_cast<FakeDesktop&>(*Platform().desktop); }
    RecordingPrompt& Prompts() { return static_cast<RecordingPrompt&>(*Platform().prompt); }
    FixedClock& Clock() { return static_cast<FixedClock&>(*Platform().clock); }
    std::string picture;
    InstanceWindow window;
};

TEST_F(MainFormTest, TheChangeComesAtTheLastTickOfThePeriod) {
    const struct {
        uint8_t hour, minute;
        int ticks;
        size_t changes;
    } cases[] = {{0, 15, 14, 0}, {0, 15, 15, 1}, {0, 15, 30, 2}, {0, 0, 3, 3}, {1, 0, 60, 1}};
    for (const auto& c : cases) {
        Desktop().setCalls.clear();
        Setting().Hour = c.hour;
        Setting().Minute = c.minute;
        TMTOwner form(window);
        for (int i = 0; i < c.ticks; ++i)
            form.Timer1Timer();
        EXPECT_EQ(Desktop().setCalls.size(), c.changes)
            << int(c.hour) << ":" << int(c.minute) << " after " << c.ticks;
    }
}

TEST_F(MainFormTest, TheTimerRunsInResidentModeAndTurboTicksEveryThreeSeconds) {
    TMTOwner form(window);
    Setting().SetSystemBool(sbTimerResident, false);
    form.ApplyTimerSettings();
    EXPECT_FALSE(form.TimerRunning());
    Setting().SetSystemBool(sbTimerResident, true);
    form.ApplyTimerSettings();
    EXPECT_TRUE(form.TimerRunning());
    EXPECT_EQ(form.TimerInterval(), 60000);
    Setting().SetSystemBool(sbTurbo, true);
    form.ApplyTimerSettings();
    EXPECT_EQ(form.TimerInterval(), 3000);
}

TEST_F(MainFormTest, TheDateHintNamesTheEraAndTheWeekday) {
    TMTOwner form(window);
    form.Timer2Timer();
    EXPECT_EQ(form.DateHint(), "令和8年12月12日 (土)");
    Clock().Set(EncodeDateTime({2019, 4, 30, 23, 0, 0}));
    form.Timer2Timer();
    EXPECT_EQ(form.DateHint(), "平成31年4月30日 (火)");
}

// A calendar wallpaper of yesterday is drawn again once today; one without a calendar is
// not; a redraw that fails is told once, then tried again the next day.
TEST_F(MainFormTest, ACalendarWallpaperIsRedrawnOnceAfterMidnight) {
    TPatternDrawing names(pkFileName), dates(pkDate), calendars(pkCalendar);
    Pipeline().Decorations = {&calendars, &names, &dates};
    CalenderList().AddItem();
    TDataInf& data = *WallpaperBuffer().Data(0);
    data.Data.CalenderType = 2; // a pattern at random: there is one
    WallpaperBuffer().CurrentFile = picture;
    Setting().SetSystemBool(sbCalendarDrawn, true);
    Setting().LastChangeTime = EncodeDateTime({2026, 12, 11, 18, 0, 0});
    TMTOwner form(window);

    form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(Setting().LastChangeTime, Clock().Now());
    form.RefreshCalendarIfDateChanged(); // once a day
    EXPECT_EQ(Desktop().setCalls.size(), 1u);

    Clock().Set(EncodeDateTime({2026, 12, 13, 0, 0, 3}));
    Desktop().result = SetResult::Failed("the desktop said no");
    for (int tick = 0; tick < 5; ++tick)
        form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 2u);
    EXPECT_EQ(Prompts().shown.size(), 1u);

    Clock().Set(EncodeDateTime({2026, 12, 14, 0, 0, 3}));
    Desktop().result = SetResult::Done();
    form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 3u);

    data.Data.CalenderType = 0; // no calendar for this picture: nothing to redraw
    Clock().Set(EncodeDateTime({2026, 12, 15, 0, 0, 3}));
    form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 3u);
}

TEST(ToolButtonIdsTest, TakeTheLowSevenBitsUpToTheFirstZeroAndSkipOthers) {
    const struct {
        std::array<uint8_t, 13> bytes;
        std::vector<int> ids;
    } cases[] = {
        {{1, 2, 5, 6, 7, 8, 3, 4}, {1, 2, 5, 6, 7, 8, 3, 4}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {{0, 1, 2}, {}},
        {{0x85, 0x80, 14, 127, 2, 0, 3}, {5, 2}}, // 0x80 is 0, 14 and 127 index past the table
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolButtonIds(c.bytes.data(), 13), c.ids);
}

TEST_F(MainFormTest, TheBarHoldsTheButtonsOfTheSettingsInEitherOrientation) {
    Setting().ButtonsEx = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    TMTOwner form(window);
    form.RebuildWindow();
    ASSERT_EQ(form.ToolButtons().size(), 13u);
    EXPECT_EQ(form.size(), QSize(31 * 13 + 15, 31));
    EXPECT_EQ(form.Grip()->geometry(), QRect(0, 0, 15, 31));
    EXPECT_EQ(form.ToolButtons()[12]->pos(), QPoint(31 * 12 + 15, 0));
    // Every command works (the pattern editors too); turbo waits for timer-resident mode.
    EXPECT_TRUE(form.ToolButtons()[8]->isEnabled()); // the calendar editor
    EXPECT_FALSE(form.ToolButtons()[3]->isEnabled());
    EXPECT_TRUE(form.ToolButtons()[6]->isEnabled());
    EXPECT_TRUE(form.ToolButtons()[4]->isEnabled());
    EXPECT_FALSE(form.ToolButtons()[4]->toolTip().isEmpty());

    Setting().SetSystemBool(sbVerticalBar, true);
    Setting().ButtonsEx = {5, 0};
    form.RebuildWindow();
    ASSERT_EQ(form.ToolButtons().size(), 1u);
    EXPECT_EQ(form.size(), QSize(31, 31 + 15));
    EXPECT_EQ(form.Grip()->geometry(), QRect(0, 0, 31, 15));
    EXPECT_EQ(form.ToolButtons()[0]->pos(), QPoint(0, 15));

    Setting().ButtonsEx = {0, 5};
    form.RebuildWindow();
    EXPECT_TRUE(form.ToolButtons().empty()); // only the grip
}

TEST_F(MainFormTest, TheTurboButtonFollowsTheTimerButton) {
    Setting().SetSystemBool(sbTimerResident, true);
    Setting().SetSystemBool(sbTurbo, true);
    Setting().ButtonsEx = {3, 4, 0};
    TMTOwner form(window);
    form.RebuildWindow();
    ASSERT_TRUE(form.TimerButton() && form.TruboButton());
    EXPECT_TRUE(form.TimerButton()->isChecked());
    EXPECT_TRUE(form.TruboButton()->isEnabled());
    EXPECT_EQ(form.TimerInterval(), 3000);

    form.TimerButton()->click(); // the timer off: the turbo button with it
    EXPECT_FALSE(Setting().SystemBool(sbTimerResident));
    EXPECT_FALSE(form.TimerRunning());
    EXPECT_FALSE(form.TruboButton()->isEnabled());
    form.TimerButton()->click();
    form.TruboButton()->click();
    EXPECT_FALSE(Setting().SystemBool(sbTurbo));
    EXPECT_EQ(form.TimerInterval(), 60000);

    Setting().ButtonsEx = {4, 0}; // a turbo button without a timer button is never enabled
    form.RebuildWindow();
    EXPECT_FALSE(form.TruboButton()->isEnabled());
    Setting().ButtonsEx = {3, 0}; // and a timer button alone works
    form.RebuildWindow();
    form.TimerButton()->click();
    EXPECT_FALSE(form.TimerRunning());
}

TEST_F(MainFormTest, AMissingResourceBundleStopsTheBarBeforeAnyButton) {
    test::TempDir empty;
    setenv("MURALTO_RESOURCE_DIR", empty.Path().c_str(), 1);
    TMTOwner form(window);
    try {
        form.RebuildWindow();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "MURALRES.DLLが見つかりません。");
    }
    unsetenv("MURALTO_RESOURCE_DIR");
    EXPECT_TRUE(form.ToolButtons().empty());
}

// Nested dialogs: the timers and the tray come back only when the outer one closes, and
// a command while a dialog is open changes nothing.
TEST_F(MainFormTest, TimersAndTrayRestWhileADialogIsOpen) {
    Setting().SetSystemBool(sbTimerResident, true);
    Setting().Minute = 0;
    TMTOwner form(window);
    form.ApplyTimerSettings();
    form.BeginModal();
    form.BeginModal();
    EXPECT_FALSE(form.TimerRunning());
    EXPECT_FALSE(form.HousekeepingRunning());
    EXPECT_FALSE(form.TrayIcon().Enabled());
    EXPECT_TRUE(WallpaperBuffer().Monitoring.Resting());
    QString answer;
    form.RunInstanceCommand("next", &answer);
    EXPECT_EQ(answer.toStdString(), "busy a window of Muralto is open");
    EXPECT_TRUE(Desktop().setCalls.empty());
    form.EndModal();
    EXPECT_FALSE(form.TimerRunning());
    form.EndModal();
    EXPECT_TRUE(form.TimerRunning());
    EXPECT_TRUE(form.HousekeepingRunning());
    EXPECT_TRUE(form.TrayIcon().Enabled());
    EXPECT_FALSE(WallpaperBuffer().Monitoring.Resting());
    form.EndModal(); // one too many is harmless
    EXPECT_EQ(form.ModalDepth(), 0);
    form.RunInstanceCommand("next", &answer);
    EXPECT_EQ(answer.toStdString(), "ok");
    EXPECT_EQ(Desktop().setCalls.size(), 1u);
}

// A change made while the data is held (a watched folder's new pictures during a dialog or
// a start-up script) joins the change that holds it: no second lock, saved by the outer.
TEST_F(MainFormTest, AChangeInsideAnotherJoinsIt) {
    const std::string second = home / "b.bmp";
    test::WriteBitmap(second, 2, 2, 0x112233);
    ChangeData([&] {
        ChangeData([&] { WallpaperBuffer().AddFileEx(second, 0, true, false); });
        EXPECT_EQ(TDataLock::Depth(), 1);
    });
    EXPECT_EQ(TDataLock::Depth(), 0);
    ResetDataFileStates();
    LoadData();
    EXPECT_GE(WallpaperBuffer().IndexOf(second), 0);
}

// A termination signal that ends a start-up wait (the slow start, the auto-exit countdown)
// ends the run, as at a logout: no start-up change, no tray, no bar.
TEST_F(MainFormTest, ASignalDuringAStartUpWaitEndsTheRun) {
    Setting().SetSystemBool(sbChangeAtStartup, true);
    Setting().SetSystemBool(sbSlowStart, true);
    Setting().SuspendTime = 60;
    for (const bool autoExit : {false, true}) {
        Setting().SetSystemBool(sbAutoExit, autoExit);
        Desktop().setCalls.clear();
        TMTOwner form(window);
        // What the signal does: the flag, then the end of the wait's loop (the program ends
        // every loop, which a test cannot undo).
        QTimer::singleShot(100, [] {
            SetTerminationRequested(true);
            if (auto* wait = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                wait->reject();
        });
        form.FormCreate();
        SetTerminationRequested(false);
        EXPECT_TRUE(form.Terminated()) << "auto exit " << autoExit;
        EXPECT_TRUE(Desktop().setCalls.empty()) << "auto exit " << autoExit;
        EXPECT_FALSE(form.TrayIcon().Visible()) << "auto exit " << autoExit;
        form.FormCloseQuery();
    }
}

TEST_F(MainFormTest, TheMenuIsJapaneseWithItsShortCuts) {
    TMTOwner form(window);
    QStringList captions;
    for (QAction* action : form.PopupMenu()->actions())
        if (!action->isSeparator())
            captions << action->text() + "|" + action->shortcut().toString();
    EXPECT_EQ(captions.join(", ").toStdString(),
              "壁紙変更|Ctrl+W, デフォルト設定 ...|Ctrl+D, オプション ...|Ctrl+O, "
              "ファイル登録 ...|Ctrl+F, パターン編集|, ヘルプ|, ツール|, 終了(&X)|");
}

// A single click counts after the double-click time; a double click is never also a click.
TEST(TrayIconTest, ASingleClickWaitsForTheDoubleClickTime) {
    TTrayIcon tray;
    QSignalSpy clicks(&tray, &TTrayIcon::OnClick), doubles(&tray, &TTrayIcon::OnDblClick);
    tray.LeftButtonUp();
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_TRUE(clicks.wait(TTrayIcon::SingleClickDelay() + 1000));
    EXPECT_EQ(clicks.size(), 1);

    tray.LeftButtonUp();
    tray.DoubleClicked();
    QTest::qWait(TTrayIcon::SingleClickDelay() + 100);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(doubles.size(), 1);

    tray.SetEnabled(false); // a dialog is open
    tray.LeftButtonUp();
    tray.DoubleClicked();
    QTest::qWait(TTrayIcon::SingleClickDelay() + 100);
    EXPECT_EQ(clicks.size() + doubles.size(), 2);

    tray.SetTipHelp(QString(80, QChar(u'日')));
    EXPECT_EQ(tray.TipHelp().size(), TTrayIcon::kTipLength);
}

TEST(TrayIconTest, TheHundredAndFirstIconIsRefused) {
    std::vector<std::unique_ptr<TTrayIcon>> icons;
    for (int i = 0; i < TTrayIcon::kMaxIcons; ++i)
        icons.push_back(std::make_unique<TTrayIcon>());
    EXPECT_THROW(TTrayIcon extra, Exception);
    icons.pop_back();
    EXPECT_NO_THROW(TTrayIcon again);
}

TEST_F(MainFormTest, ADoubleClickShowsTheBarWithoutAChange) {
    TMTOwner form(window);
    form.TrayIcon().DoubleClicked();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Desktop().setCalls.empty());
}

// The screen changed: the last wallpaper is drawn again; with nothing to redraw only
// "/DC" makes a new one.
TEST_F(MainFormTest, ADisplayChangeRedrawsTheLastWallpaper) {
    TMTOwner form(window);
    form.DisplayChanged();
    EXPECT_TRUE(Desktop().setCalls.empty());
    CommandOptions().ChangeOnDisplayChange = true;
    form.DisplayChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 1u);
    CommandOptions().ChangeOnDisplayChange = false;
    ASSERT_EQ(WallpaperBuffer().CurrentFile, picture);
    form.DisplayChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 2u);
    EXPECT_EQ(Desktop().setCalls.back(), Desktop().setCalls.front());
}

TEST_F(MainFormTest, ShiftHeldAtStartSuppressesTheStartUpChange) {
    Setting().SetSystemBool(sbChangeAtStartup, true);
    CommandOptions().NoStartupWindows = true;
    for (bool shift : {true, false}) {
        static_cast<FakeKeyboard&>(*Platform().keyboard).shift = shift;
        Desktop().setCalls.clear();
        TMTOwner form(window);
        form.FormCreate();
        EXPECT_EQ(Desktop().setCalls.size(), shift ? 0u : 1u) << "shift " << shift;
        EXPECT_TRUE(form.TrayIcon().Visible());
        EXPECT_TRUE(form.TrayIcon().AutoPopup());
        form.FormCloseQuery();
    }
}

// The countdown windows: running out, cancelled by the button or the status, and the
// silent paths of "/NS".
TEST(StartUpWindowsTest, CountdownsRunOutOrAreCancelled) {
    {
        TAutoExit1 window;
        EXPECT_TRUE(window.RunCountdown(100));
    }
    {
        TAutoExit1 window;
        QTimer::singleShot(50, &window, [&] {
            QPushButton* cancel = window.findChild<QPushButton*>("AutoExitCancel1");
            ASSERT_TRUE(cancel && cancel->isVisible());
            cancel->click();
        });
        EXPECT_FALSE(window.RunCountdown(60000));
    }
    {
        TAutoExit1 window;
        QTimer::singleShot(50, &window, [&] {
            QTest::mouseClick(window.findChild<QLabel*>("State1"), Qt::LeftButton);
        });
        EXPECT_FALSE(window.RunCountdown(60000));
    }
    {
        TSuspend1 window;
        QTimer::singleShot(50, &window, [&] {
            auto* state = window.findChild<QLabel*>("State1");
            EXPECT_TRUE(state->text().startsWith("起動まであと")) << state->text().toStdString();
            window.findChild<QPushButton*>("SlowStartSkip1")->click();
        });
        window.RunWait(60000); // skipped at once, or the test times out
    }
    EXPECT_TRUE(TSplashEx::RunAutoExitCountdown(60000, false)); // silent: no wait at all
}

TEST(StartUpWindowsTest, ThePicturesComeFromTheBundleOrNotAtAll) {
    {
        TAutoExit1 window;
        EXPECT_FALSE(window.findChild<QLabel*>("Image1")->pixmap().isNull());
        EXPECT_EQ(window.size(), QSize(320, 240));
    }
    test::TempDir empty;
    setenv("MURALTO_RESOURCE_DIR", empty.Path().c_str(), 1);
    TAutoExit1 window; // an empty picture, no crash
    EXPECT_TRUE(window.findChild<QLabel*>("Image1")->pixmap().isNull());
    unsetenv("MURALTO_RESOURCE_DIR");
}

TEST(ResourceBundleTest, TheCategoryPicturesFollowTheDisplayDepth) {
    const TImageResource full(24), few(8);
    EXPECT_EQ(full.Name(0), "IMG_NC8");
    EXPECT_EQ(few.Name(8), "IMG_RANDOM4");
    // The set for displays of few colours keeps to the 16 colours of such displays.
    const QImage picture = few.Picture(5).pixmap(32, 32).toImage();
    ASSERT_FALSE(picture.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                colours.insert(picture.pixel(x, y));
    EXPECT_LE(colours.size(), 16);
    EXPECT_FALSE(TButtonResource().Picture(12).isNull());
}

// The sound list plays in order and shows each name; a label freed while it plays is
// never touched, and the owner's wait ends the thread.
TEST_F(MainFormTest, TheSoundListPlaysInOrderAndEndsWithItsOwner) {
    auto& sound = static_cast<RecordingSoundPlayer&>(*Platform().sound);
    QLabel label;
    TWavePlay player(&label, "/s/a.wav\r\n\n/s/b.wav\n");
    QSignalSpy done(&player, &TWavePlay::Done);
    player.start();
    ASSERT_TRUE(done.wait(5000));
    ASSERT_EQ(sound.played.size(), 2u);
    EXPECT_EQ(sound.played[1].path, "/s/b.wav");
    EXPECT_TRUE(sound.played[1].wait);
    QCoreApplication::processEvents();
    EXPECT_EQ(label.text(), "再生中：/s/b.wav");

    auto freed = std::make_unique<QLabel>();
    TWavePlay other(freed.get(), "/s/c.wav\n/s/d.wav");
    other.start();
    freed.reset();
    other.StopAndWait();
    QCoreApplication::processEvents(); // a queued label update finds no label
}

// The properties dialog's image page gets the wallpaper the file would make, drawn by the
// change itself, and the change's run is left as it was: no desktop, no record, no flag.
TEST_F(MainFormTest, ThePropertiesPreviewIsTheWallpaperTheFileWouldMake) {
    TDataInf& data = *WallpaperBuffer().Data(0);
    data.Data.ShowStyle = 1; // tiled
    data.SetName(&TRecordNames::TextuerFile, home / "gone.bmp");
    Setting().SetSystemBool(sbCalendarDrawn, true);
    const TWallpaperPreview preview = RegistrationServices().PreviewWallpaper(picture, data);
    ASSERT_FALSE(preview.wallpaper.isNull());
    EXPECT_EQ(preview.wallpaper.size(), QSize(1024, 768)); // the fake desktop's
    EXPECT_EQ(preview.picture, QSize(4, 3));
    EXPECT_EQ(preview.wallpaper.pixel(1023, 767) & 0xffffff, 0x336699u);
    EXPECT_EQ(data.Names().TextuerFile, home / "gone.bmp"); // only a real change forgets it
    EXPECT_TRUE(Setting().SystemBool(sbCalendarDrawn));
    EXPECT_TRUE(Desktop().setCalls.empty());
    EXPECT_TRUE(
        RegistrationServices().PreviewWallpaper(home / "missing.bmp", data).wallpaper.isNull());
}

// One player serves the registration window and every properties dialog: a new play stops
// the one before, and its window hears that it ended, so it offers to play again.
TEST_F(MainFormTest, ASecondPlayEndsTheFirstForItsWindow) {
    const TBufFormServices services = RegistrationServices();
    int firstEnded = 0;
    bool secondEnded = false;
    services.PlaySounds({"/s/a.wav"}, [&] { ++firstEnded; });
    services.PlaySounds({"/s/b.wav"}, [&] { secondEnded = true; });
    EXPECT_EQ(firstEnded, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondEnded; }, 5000));
    EXPECT_EQ(firstEnded, 1);
    services.StopSounds();
}

// "/FME" turns the stock rule around: without it pictures added or dropped in the
// registration window come back from the stock and the scans of watched folders leave them;
// with it the scans bring them back and the window leaves them.
TEST_F(MainFormTest, StockedPicturesComeBackFromTheWindowOrTheScansAsFmeSays) {
    const std::string folder = home / "stocked/", stocked = folder + "s.bmp";
    std::filesystem::create_directories(folder);
    test::WriteBitmap(stocked, 4, 3, 0x123456);
    test::WriteFile(home / "scan.txt", "#\r\n#MURALTO\r\n#\r\n!W_FOLDERSCAN " + folder + "\r\n");
    CommandOptions().NoStartupWindows = true;
    enum How { kAddDialog, kDropFiles, kDropFolder, kFolderChange, kScriptScan };
    const char* const names[] = {"add dialog", "drop of files", "drop of a folder",
                                 "watched folder change", "FOLDERSCAN"};
    for (const How how : {kAddDialog, kDropFiles, kDropFolder, kFolderChange, kScriptScan}) {
        for (const bool fme : {false, true}) {
            WallpaperBuffer().Remove(stocked);
            WallpaperBuffer().AddStock(stocked);
            SaveData();
            CommandOptions().FromStock = fme;
            CommandOptions().ScriptFile = how == kScriptScan ? home / "scan.txt" : "";
            TMTOwner form(window);
            form.FormCreate();
            if (how == kFolderChange)
                WallpaperBuffer().FolderChanged(folder); // as the monitor reports it
            if (how <= kDropFolder)
                WithMenuWindow<TBufForm1>(form, "ファイル登録 ...", [&](TBufForm1& registration) {
                    if (how == kAddDialog) {
                        registration.ChoosePictures = [&](int&) {
                            return QStringList{QString::fromStdString(stocked)};
                        };
                        registration.AddClick();
                    } else {
                        registration.DropFiles({how == kDropFiles ? stocked : folder}, nullptr);
                    }
                });
            const bool back = how <= kDropFolder ? !fme : fme;
            EXPECT_EQ(WallpaperBuffer().IndexOf(stocked) >= 0, back)
                << names[how] << (fme ? " with" : " without") << " /FME";
            EXPECT_EQ(WallpaperBuffer().Stock.IndexOf(stocked) >= 0, !back) << names[how];
            form.FormCloseQuery();
        }
    }
}

// A picture arriving in a watched folder while the registration window is open is shown
// there at the next poll of the monitor, and the user's selection stays on its files.
TEST_F(MainFormTest, TheOpenRegistrationWindowShowsWhatTheMonitorRegisters) {
    const std::string folder = home / "watched/";
    std::filesystem::create_directories(folder);
    for (const char* name : {"b.bmp", "d.bmp"}) {
        test::WriteBitmap(folder + name, 4, 3, 0x654321);
        WallpaperBuffer().AddFileEx(folder + name, 0, true, false);
    }
    WallpaperBuffer().AddFolder(folder);
    SaveData();
    CommandOptions().NoStartupWindows = true;
    TMTOwner form(window);
    form.FormCreate(); // the monitor on, its handler the program's
    WithMenuWindow<TBufForm1>(form, "ファイル登録 ...", [&](TBufForm1& registration) {
        registration.SelectNode(0, "All Files");
        ASSERT_EQ(Shown(registration), (std::vector<std::string>{"a.bmp", "b.bmp", "d.bmp"}));
        registration.SelectRows({1, 2});
        test::WriteBitmap(folder + "c.bmp", 4, 3, 0x654321);
        EXPECT_TRUE(QTest::qWaitFor([&] { return registration.View().Count() == 4; }, 10000));
        EXPECT_EQ(Shown(registration),
                  (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));
        EXPECT_EQ(registration.SelectedRows(), (std::vector<int>{1, 3})); // b and d still
    });
    form.FormCloseQuery();
    EXPECT_GE(WallpaperBuffer().IndexOf(folder + "c.bmp"), 0);
}

// The scaler module ships beside the program: the options opened from the menu show its
// page.
TEST_F(MainFormTest, TheOptionsShowTheScalerPageWhenItsModuleShips) {
    ASSERT_TRUE(FileExists(ProgramFolder() + kScalerModule));
    TMTOwner form(window);
    WithMenuWindow<TOptionDlg>(form, "オプション ...", [](TOptionDlg& options) {
        const auto* pages = options.findChild<QTabWidget*>("PageControl1");
        EXPECT_GE(pages->indexOf(options.findChild<QWidget*>("ResizePage")), 0);
    });
}

// The plug-in page takes effect at its OK: unticking the program folder drops the formats
// of its plug-ins, a chosen folder brings its own, and what the program reads follows.
TEST_F(MainFormTest, ThePluginFoldersOfTheOptionsTakeEffectAtOnce) {
    const std::string chosen = home / "spi/", png = home / "p.png";
    std::filesystem::create_directories(chosen);
    std::filesystem::copy_file(MURALTO_TEST_PLUGIN, chosen + "test.spi");
    ASSERT_TRUE(QImage(QSize(3, 2), QImage::Format_RGB32).save(QString::fromStdString(png)));
    Setting().ResetDefaults(); // as a first start leaves them
    CommandOptions().NoStartupWindows = true;
    TMTOwner form(window);
    form.FormCreate();
    const auto readable = [&] {
        BitmapPtr bitmap;
        return TGraphicServer().LoadPicture(png, bitmap) == 0;
    };
    EXPECT_TRUE(readable()); // the plug-ins of the program folder, loaded for it
    EXPECT_EQ(WallpaperBuffer().Mask().find("*.mag"), std::string::npos);
    WithMenuWindow<TOptionDlg>(form, "オプション ...", [&](TOptionDlg& options) {
        options.findChild<QCheckBox*>("MuraltoHomeCheck")->setChecked(false);
        options.findChild<QCheckBox*>("ChosenFolderCheck")->setChecked(true);
        options.findChild<QLineEdit*>("PluginFolderEdit")->setText(QString::fromStdString(chosen));
        options.findChild<QPushButton*>("OKButton")->click();
    });
    EXPECT_TRUE(readable()); // the program's own formats stay whatever the folders
    EXPECT_NE(WallpaperBuffer().Mask().find("*.png"), std::string::npos);
    EXPECT_NE(WallpaperBuffer().Mask().find("*.mag"), std::string::npos);
    WithMenuWindow<TOptionDlg>(form, "オプション ...", [&](TOptionDlg& options) {
        options.findChild<QCheckBox*>("ChosenFolderCheck")->setChecked(false);
        options.findChild<QPushButton*>("OKButton")->click();
    });
    EXPECT_EQ(WallpaperBuffer().Mask().find("*.mag"), std::string::npos);
}

// A group switch from the menu brings the plug-in folders of the new group's settings.
TEST_F(MainFormTest, AGroupSwitchLoadsThePluginsOfTheNewGroup) {
    const std::string chosen = home / "spi/";
    std::filesystem::create_directories(chosen);
    std::filesystem::copy_file(MURALTO_TEST_PLUGIN, chosen + "test.spi");
    Setting().ResetDefaults(); // as a first start leaves them
    SaveData();
    DataStartup();
    TSetting& s = Setting();
    s.AddUser("Work", "", "");
    s.SelectUser("Work");
    s.SetSusiePluginLoadBit(4, true); // a folder of its own
    s.PluginFolder = chosen;
    SaveData();
    s.SelectUser("Default");
    CommandOptions().NoStartupWindows = true;
    TMTOwner form(window);
    form.FormCreate();
    const auto hasTestFormat = [] {
        return WallpaperBuffer().Mask().find("*.mag") != std::string::npos;
    };
    ASSERT_FALSE(hasTestFormat());
    QTimer answer; // "save first?" and "changed": yes and OK
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            (box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)
                                           : box->button(QMessageBox::Ok))
                ->click();
    });
    WithMenuWindow<TUserSelect>(form, "ツール/ユーザー情報 ...", [&](TUserSelect& users) {
        users.SelectGroup("Work");
        answer.start(10);
        users.OkClick();
    });
    EXPECT_EQ(s.CurrentUser, "Work");
    EXPECT_TRUE(hasTestFormat());
}

} // namespace
} // namespace muralto
