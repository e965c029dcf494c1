// The option dialogs on Qt's offscreen platform: each control of the options and defaults
// dialogs set, OK pressed and the stored value read back as the registry export shows it;
// CANCEL storing nothing; the hours and minutes stepping; the resets; the global strings
// editor's separators and resets; the tool-button palette.
#include "settings/AllSetDlg.h"
#include "settings/ButonPal.h"
#include "settings/GlobalEditUnit.h"
#include "settings/OptDlg.h"
#include "settings/RegBackup.h"
#include "settings/UserEdit.h"
#include "settings/Users.h"

#include "TestSupport.h"
#include "core/DataFiles.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "settings/QXReg.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace muralto {
namespace {

// Each test starts on a fresh store; home and the program setup come from test::ProgramTest.
class OptionDialogsTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        Fresh();
    }
    // A first start's store, with nothing stored before.
    static void Fresh() {
        // Deletes the product key, resets the in-memory settings and format names, then loads and
        // saves. The store then holds the defaults, so a later export differs from a fresh one
        // only by what a test changed.
        SettingsRegistry().DeleteKey(RegistryRoot::CurrentUser, kProductKey);
        Setting() = TSetting();
        FormatNames() = TFormatNames();
        PrepareSettingsEvents(Setting());
        Setting().Load();
        Setting().Save();
    }
    // Every setting as the backup writes it.
    static std::string Export() {
        // Saves first, so values changed in memory since the last save show in the text.
        Setting().Save();
        return TQXRegistry::ExportText(RegistryRoot::CurrentUser, kProductKey);
    }
    // Each widget kind gets the value its own way: checked state for buttons, value for spin boxes
    // and sliders, index for combos, text for line edits. Other kinds are left untouched. A failed
    // ASSERT returns only from this helper, so the calling test goes on.
    static void Set(QWidget* control, const QVariant& value) {
        ASSERT_TRUE(control);
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setChecked(value.toBool());
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            spin->setValue(value.toInt());
        else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
            slider->setValue(value.toInt());
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setCurrentIndex(value.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(value.toString());
    }
    // Saves a window's look when MURALTO_SCREENSHOT_DIR names a folder: each page of its tabs.
    static void Look(QWidget& window, const QString& name) {
        const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        window.show();
        auto* tabs = window.findChild<QTabWidget*>();
        // A window without tabs is grabbed once, as page 1.
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            window.grab().save(QString("%1/%2-%3.png").arg(folder, name).arg(page + 1));
        }
    }
};

// Answers the coming message boxes in turn, each with its button, keeping their texts.
struct NextBox {
    // Consumed front first, one answer per box.
    std::vector<QMessageBox::StandardButton> answers;
    QStringList texts;
    QString text;  // the first box's
    QObject alive; // owns the pending timer: it ends with the helper, also when no box came
    explicit NextBox(QMessageBox::StandardButton answer) : NextBox(std::vector{answer}) {}
    explicit NextBox(std::vector<QMessageBox::StandardButton> all) : answers(std::move(all)) {
        // The first answer is queued at once, so the helper must be made before the call that
        // opens the box.
        Next();
    }
    void Next() {
        // The zero-delay timer runs once the box's modal loop is turning. With no modal box or no
        // answers left it does nothing.
        QTimer::singleShot(0, &alive, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || answers.empty())
                return;
            texts << box->text();
            text = texts.front();
            const auto answer = answers.front();
            answers.erase(answers.begin());
            // The next answer is queued before this click. The click closes the box, and the code
            // under test may open the next box before control returns here.
            if (!answers.empty())
                Next();
            box->button(answer)->click();
        });
    }
};

// Each control is set on a fresh store and the whole export is searched for one line, so that line
// shows the control's own bit or value over the defaults. SystemBools starts as 01,04,00,00:
// ChangeAtStartCheck giving 05 sets 0x04 in the first byte, and NoScreenSaverCheck off clears
// 0x01.
TEST_F(OptionDialogsTest, EachOptionControlReachesItsStoredValue) {
    const struct {
        const char* control;
        QVariant value;
        const char* stored; // the export's line
    } cases[] = {
        {"ChangeAtStartCheck", true, "\"SystemBools\"=hex:05,04,00,00"},
        {"FileOnlyAtExitCheck", true, "\"SystemBools\"=hex:09,04,00,00"},
        {"NoMaximizedCheck", true, "\"SystemBools\"=hex:03,04,00,00"},
        {"NoScreenSaverCheck", false, "\"SystemBools\"=hex:00,04,00,00"},
        {"Reduce256Check", true, "\"SystemBools\"=hex:01,05,00,00"},
        {"PlaySoundCheck", true, "\"SystemBools\"=hex:01,0c,00,00"},
        {"AutoExitCheck", true, "\"SystemBools\"=hex:01,04,04,00"},
        {"WorkAreaRadio", true, "\"Calculation\"=dword:00000001"},
        {"SlowStartCheck", true, "\"SystemBools\"=hex:41,04,00,00"},
        {"SuspendSpin", 120, "\"SuspendTime\"=dword:00000078"},
        {"SlowOnlyAutoExitCheck", true, "\"SystemBools\"=hex:81,04,00,00"},
        {"TimerCheck", true, "\"SystemBools\"=hex:11,04,00,00"},
        {"TurboCheck", true, "\"SystemBools\"=hex:21,04,00,00"},
        {"HourSpin", 2, "\"Hour\"=dword:00000002"},
        {"MinuteSpin", 45, "\"Minute\"=dword:0000002D"},
        {"SpeedRadio", true, "\"Resize32Settiing\"=hex:00"},
        {"SusieHomeCheck", false, "\"SusiePluginLoad\"=hex:0a"},
        {"MuraltoHomeCheck", false, "\"SusiePluginLoad\"=hex:09"},
        {"ChosenFolderCheck", true, "\"SusiePluginLoad\"=hex:1b"},
        {"PluginFolderEdit", "/opt/spi", "\"PluginFolder\"=\"/opt/spi\""},
        {"ShowProgressCheck", false, "\"FileWindowBools\"=hex:04"},
        {"FolderScanCheck", true, "\"FolderScan\"=dword:00000001"},
        {"DoubleBufferCheck", true, "\"FileWindowBools\"=hex:0d"},
        {"NoDeleteConfirmCheck", true, "\"FileWindowBools\"=hex:45"},
        {"PropertyRadio", true, "\"ItemClick\"=dword:00000002"},
        {"IconWidthSpin", 128, "\"IconWidth\"=dword:00000080"},
        {"IconHeightSpin", 32, "\"IconHeight\"=dword:00000020"},
        {"ProcLevelSlider", 10, "\"ProcLevel\"=dword:0000000A"},
        {"CacheCheck", true, "\"SystemBools\"=hex:01,04,08,00"},
        {"CCacheCombo", 3, "\"CCache\"=hex:5a"},
        {"VCacheCombo", 0, "\"VCache\"=hex:00"},
        {"QualitySlider", 55, "\"Quality\"=dword:00000037"},
        {"VerticalRadio", true, "\"SystemBools\"=hex:01,06,00,00"},
    };
    TOptionServices services;
    services.ScalerPresent = true;
    // SusiePluginLoad starts as 0x0B and FileWindowBools as 0x05: clearing 0x01 gives 0a and 04,
    // and setting 0x10 gives 1b. Spin values show as hex dwords, 120 as 00000078. CCacheCombo's
    // index 3 stores 0x5a, that is 90.
    for (const auto& c : cases) {
        Fresh(); // a fresh store for each control
        TOptionDlg dialog(Setting(), services);
        // Only one pass of the loop takes screenshots.
        if (std::string(c.control) == "SpeedRadio")
            Look(dialog, "options");
        Set(dialog.findChild<QWidget*>(c.control), c.value);
        dialog.findChild<QPushButton*>("OKButton")->click();
        EXPECT_NE(Export().find(c.stored), std::string::npos) << c.control << ": " << c.stored;
    }
}

TEST_F(OptionDialogsTest, CancelStoresNothingAndValuesTypedOutOfRangeAreClamped) {
    const std::string before = Export();
    {
        TOptionDlg dialog(Setting(), {});
        Set(dialog.findChild<QWidget*>("HourSpin"), 5);
        Set(dialog.findChild<QWidget*>("VerticalRadio"), true);
        Set(dialog.findChild<QWidget*>("PluginFolderEdit"), "/x");
        dialog.findChild<QPushButton*>("CancelButton")->click();
    }
    // The dialog is destroyed before this comparison; CANCEL has left every exported line as it
    // was.
    EXPECT_EQ(Export(), before);

    TOptionDlg dialog(Setting(), {});
    // Pasted past the validator, as a paste can be.
    dialog.findChild<QSpinBox*>("IconWidthSpin")->findChild<QLineEdit*>()->setText("999");
    dialog.findChild<QSpinBox*>("SuspendSpin")->findChild<QLineEdit*>()->setText("5");
    dialog.findChild<QPushButton*>("OKButton")->click();
    const std::string after = Export();
    EXPECT_NE(after.find("\"IconWidth\"=dword:000000FF"), std::string::npos);
    EXPECT_NE(after.find("\"SuspendTime\"=dword:00000014"), std::string::npos);
}

TEST_F(OptionDialogsTest, MinutesStepAcrossTheHoursAndNeverReachZeroAlone) {
    const struct {
        int hours, minutes, steps, wantHours, wantMinutes;
    } cases[] = {
        {0, 1, -1, 0, 1},  // 0 hours: the minutes stop at 1
        {1, 0, -1, 0, 59}, // below 0 borrows an hour
        {0, 59, 1, 1, 0},  // 60 carries into the hours
        {1, 1, -1, 1, 0},  // 0 minutes with an hour is fine
    };
    for (const auto& c : cases) {
        TOptionDlg dialog(Setting(), {});
        auto* hours = dialog.findChild<QSpinBox*>("HourSpin");
        auto* minutes = dialog.findChild<QSpinBox*>("MinuteSpin");
        hours->setValue(c.hours);
        minutes->setValue(c.minutes);
        // stepBy takes the path of the arrows, where the carrying between hours and minutes and
        // the one-minute floor at zero hours apply.
        minutes->stepBy(c.steps);
        EXPECT_EQ(hours->value(), c.wantHours) << c.hours << ":" << c.minutes;
        EXPECT_EQ(minutes->value(), c.wantMinutes) << c.hours << ":" << c.minutes;
    }
}

TEST_F(OptionDialogsTest, ResetsSetTheControlsOnlyAndCacheDaysComeBackAsShown) {
    Setting().CCache = 90;
    {
        TOptionDlg dialog(Setting(), {});
        // A stored CCache of 90 is shown as the combo entry "90日".
        EXPECT_EQ(dialog.findChild<QComboBox*>("CCacheCombo")->currentText(), "90日");
        Set(dialog.findChild<QWidget*>("SuspendSpin"), 100);
        Set(dialog.findChild<QWidget*>("ChosenFolderCheck"), true);
        // Page resets change only the controls: the suspend time goes back to 20, the
        // chosen-folder check goes off, the system-folder check goes on and the cache goes to 30
        // days.
        dialog.ResetPage("SlowPage");
        dialog.ResetPage("SusiePage");
        dialog.ResetPage("CachePage");
        EXPECT_EQ(dialog.findChild<QSpinBox*>("SuspendSpin")->value(), 20);
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("ChosenFolderCheck")->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("SystemFolderCheck")->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>("CCacheCombo")->currentText(), "30日");
        EXPECT_EQ(Setting().CCache, 90); // the store waits for OK
        dialog.findChild<QPushButton*>("OKButton")->click();
    }
    EXPECT_EQ(Setting().CCache, 30);
    EXPECT_EQ(Setting().SuspendTime, 20);
    // After OK the reset values are stored; 0x0B is the SusiePluginLoad a fresh store holds.
    EXPECT_EQ(Setting().SusiePluginLoad, 0x0B);
}

TEST_F(OptionDialogsTest, TheSoundListRegistersRemovesAndClearsThroughItsBuffer) {
    std::vector<std::string> buffer = {"/s/a.wav", "/s/b.wav"};
    TOptionServices services;
    // The list reads and changes the buffer only through these callbacks; Files is read when the
    // dialog is made.
    services.Sounds.Files = [&] { return buffer; };
    services.Sounds.Add = [&](QWidget*, const std::vector<std::string>& paths) {
        buffer.insert(buffer.end(), paths.begin(), paths.end());
    };
    services.Sounds.Remove = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names)
            std::erase(buffer, name);
    };
    services.Sounds.Clear = [&] { buffer.clear(); };
    TOptionDlg dialog(Setting(), services);
    QListWidget* list = dialog.FileList(false);
    ASSERT_EQ(list->count(), 2);
    dialog.AddFiles(false, {"/s/c.wav"});
    EXPECT_EQ(list->count(), 3);
    list->item(0)->setSelected(true);
    // Items 0 and 2 are a.wav and c.wav, so the Yes answer leaves b.wav alone in the buffer, and
    // the question counts two files.
    list->item(2)->setSelected(true);
    {
        NextBox box(QMessageBox::Yes);
        dialog.DeleteSelected(false);
        EXPECT_EQ(box.text, "2個のファイルをバッファから削除してよろしいですか？");
    }
    EXPECT_EQ(buffer, std::vector<std::string>{"/s/b.wav"});
    {
        NextBox box(QMessageBox::No);
        // Answering No to the clear question leaves the list and the buffer as they were.
        dialog.ClearList(false);
    }
    EXPECT_EQ(list->count(), 1);
    // The texture list has no buffer here: its commands are disabled, not silent.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("TextureAddButton")->isEnabled());
}

// ResizeStyleCombo's index 3 stores 4, so its entries are not in the order of the stored numbers.
// BrightnessSpin -40 is stored as the byte d8, since 256 - 40 = 216. CalendarPatternCombo stores
// the name at index 1, "Week", from PatternNames.
TEST_F(OptionDialogsTest, EachDefaultsControlReachesItsStoredValue) {
    const struct {
        const char* control;
        QVariant value;
        const char* stored;
    } cases[] = {
        {"ShowStyleCombo", 3, "\"DefaultShowStyle\"=hex:03"},
        {"ResizeStyleCombo", 3, "\"DefaultResizeStyle\"=hex:04"},
        {"SoundCheck", true, "\"SystemBools\"=hex:01,44,00,00"},
        {"SoundRandomCheck", true, "\"SystemBools\"=hex:01,84,00,00"},
        {"WaveFileEdit", "/s/a.wav", "\"DefaultWaveFile\"=\"/s/a.wav\""},
        {"CalendarTypeCombo", 1, "\"DefaultCalenderType\"=hex:01"},
        {"CalendarPatternCombo", 1, "\"DefaultCalenderPattern\"=\"Week\""},
        {"DateTypeCombo", 2, "\"DefaultAnnoDominiType\"=hex:02"},
        {"FileNameTypeCombo", 2, "\"DefaultDrawFileNameType\"=hex:02"},
        {"EffectTypeCombo", 3, "\"DefaultEffectType\"=hex:03"},
        {"BrightnessSpin", -40, "\"DefaultBrightness\"=hex:d8"},
        {"ContrastSpin", 100, "\"DefaultContrast\"=hex:64"},
        {"TextureEdit", "/t/w.bmp", "\"DefaultTextuerFile\"=\"/t/w.bmp\""},
        {"TextureRandomCheck", true, "\"SystemBools\"=hex:01,04,01,00"},
        {"TransColorCheck", true, "\"SystemBools\"=hex:01,04,02,00"},
        {"TransPosCombo", 4, "\"DefaultTransPos\"=hex:04"},
        {"BackColorCheck", true, "\"SystemBools\"=hex:01,04,10,00"},
    };
    TOptionServices services;
    // Gives the calendar names for pkCalendar and one name for every other kind.
    services.PatternNames = [](TPatternKind kind) {
        return kind == pkCalendar ? std::vector<std::string>{"Month", "Week"}
                                  : std::vector<std::string>{"Default Pattern"};
    };
    for (const auto& c : cases) {
        Fresh();
        TAllSettingDlg dialog(Setting(), services);
        Set(dialog.findChild<QWidget*>(c.control), c.value);
        dialog.findChild<QPushButton*>("OKButton")->click();
        EXPECT_NE(Export().find(c.stored), std::string::npos) << c.control << ": " << c.stored;
    }
    // Then CANCEL is checked once: a changed show style leaves the export as it was.
    Fresh();
    const std::string before = Export();
    TAllSettingDlg dialog(Setting(), services);
    Set(dialog.findChild<QWidget*>("ShowStyleCombo"), 4);
    dialog.findChild<QPushButton*>("CancelButton")->click();
    EXPECT_EQ(Export(), before);
}

TEST_F(OptionDialogsTest, DefaultsReachTheStoreAndADeletedPatternBecomesEmpty) {
    // "Gone" is not among the calendar names, so that combo opens with no selection (-1), and OK
    // stores an empty name.
    Setting().DefaultCalenderPattern = "Gone";
    Setting().DefaultEffectType = 1;
    Setting().DefaultEffectPattern = "Sepia";
    TOptionServices services;
    services.PatternNames = [](TPatternKind kind) {
        return kind == pkCalendar ? std::vector<std::string>{"Month", "Week"}
                                  : std::vector<std::string>{"Default Pattern"};
    };
    // With effect type 1 and the pattern "Sepia", the effect combo shows "Sepia" from
    // EffectFunctions and the pattern combo is disabled.
    services.EffectFunctions = [] { return std::vector<std::string>{"Mono", "Sepia"}; };
    TAllSettingDlg dialog(Setting(), services);
    Look(dialog, "defaults");
    EXPECT_EQ(dialog.findChild<QComboBox*>("CalendarPatternCombo")->currentIndex(), -1);
    EXPECT_EQ(dialog.findChild<QComboBox*>("EffectCombo")->currentText(), "Sepia");
    EXPECT_FALSE(dialog.findChild<QComboBox*>("EffectPatternCombo")->isEnabled());
    Set(dialog.findChild<QWidget*>("ShowStyleCombo"), 3);
    Set(dialog.findChild<QWidget*>("ResizeStyleCombo"), 1);
    Set(dialog.findChild<QWidget*>("DateTypeCombo"), 2);
    Set(dialog.findChild<QWidget*>("BrightnessSpin"), -40);
    Set(dialog.findChild<QWidget*>("TransColorCheck"), true);
    Set(dialog.findChild<QWidget*>("TransPosCombo"), 4);
    Set(dialog.findChild<QWidget*>("TextureEdit"), "/t/wood.bmp");
    // The colour's low byte is red: 0x99 = 153 red, 0x66 = 102 green, 0x33 = 51 blue. The dword is
    // stored unchanged.
    dialog.SetBackColour(0x00336699);
    EXPECT_EQ(dialog.findChild<QPushButton*>("BackColorButton")->text(), "R:153, G:102, B:51");
    dialog.findChild<QPushButton*>("OKButton")->click();

    const std::string stored = Export();
    // ResizeStyleCombo's index 1 stores 2, the calendar pattern is stored as an empty name, and
    // the chosen effect pattern is kept.
    for (const char* line :
         {"\"DefaultShowStyle\"=hex:03", "\"DefaultWallpeperStyle\"=hex:03",
          "\"DefaultResizeStyle\"=hex:02", "\"DefaultAnnoDominiType\"=hex:02",
          "\"DefaultBrightness\"=hex:d8", "\"DefaultTransPos\"=hex:04",
          "\"DefaultCalenderPattern\"=\"\"", "\"DefaultEffectPattern\"=\"Sepia\"",
          "\"DefaultTextuerFile\"=\"/t/wood.bmp\"", "\"DefaultBackColor\"=dword:00336699",
          "\"SystemBools\"=hex:01,04,02,00"})
        EXPECT_NE(stored.find(line), std::string::npos) << line;
}

TEST_F(OptionDialogsTest, GlobalStringsKeepOneCharacterSeparatorsAndTheirResetsActAtOnce) {
    // Counts the calls of the save callback handed to each editor.
    int saves = 0;
    {
        TGlobalEdit editor([&] { ++saves; });
        Look(editor, "globals");
        auto* date = editor.findChild<QLineEdit*>("DateSeparatorEdit");
        // An empty separator is refused with a message naming it, and the editor stays open.
        date->setText("");
        {
            NextBox box(QMessageBox::Ok);
            editor.OkClick();
            EXPECT_EQ(box.text, "DateSeparatorが正しく設定されていません。");
        }
        // Of "-." only the first character is kept. OK stores the strings without calling the save
        // callback.
        date->setText("-.");
        editor.findChild<QLineEdit*>("LongTimeFormatEdit")->setText("hh:nn");
        editor.OkClick();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    EXPECT_EQ(FormatNames().DateSeparator, "-");
    EXPECT_EQ(FormatNames().LongTimeFormat, "hh:nn");
    EXPECT_EQ(saves, 0);

    {
        TGlobalEdit editor([&] { ++saves; });
        // The reset goes through the save callback at once. The date separator goes back to "/"
        // and the short date format to "yy/MM/dd".
        editor.OtherResetClick();
        editor.reject(); // CANCEL keeps the reset, which is saved already
    }
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(FormatNames().DateSeparator, "/");
    EXPECT_EQ(FormatNames().ShortDateFormat, "yy/MM/dd");
    EXPECT_EQ(FormatNames().LongTimeFormat, "hh:nn"); // the time formats are left alone
}

TEST_F(OptionDialogsTest, ThePaletteOrdersTheBarsButtonsAndStoresThem) {
    {
        TButtonPalette palette(Setting());
        Look(palette, "palette");
        // Adds buttons 1 to 13 once each; adding 5 again changes nothing.
        for (int number = 1; number <= 13; ++number)
            palette.AddButton(number);
        palette.AddButton(5); // already shown
        palette.OkClick();
    }
    // 0x3FFE has bits 1 to 13 set, one per button number, with bit 0 clear. ButtonsEx keeps the
    // order the palette shows, which is not the order of adding.
    EXPECT_EQ(Setting().Buttons, 0x3FFE);
    EXPECT_EQ(Setting().ButtonsEx,
              (std::array<uint8_t, 13>{1, 2, 5, 6, 7, 8, 3, 4, 9, 10, 11, 12, 13}));
    TButtonPalette palette(Setting());
    // MoveShown and RemoveShown work on positions. 13 goes from the last position to the front,
    // giving 13, 1, 2, 5 and so on. A move to its own place or past the end changes nothing.
    // RemoveShown(1) drops the 1 at position 1, and AddButton(1, 0) puts it back at position 0.
    palette.MoveShown(12, 0); // 13 to the top
    palette.MoveShown(1, 1);  // its own place
    palette.MoveShown(0, 99); // outside
    palette.RemoveShown(1);   // 1
    palette.AddButton(1, 0);  // back, before the first
    EXPECT_EQ(palette.Shown(), (std::vector<int>{1, 13, 2, 5, 6, 7, 8, 3, 4, 9, 10, 11, 12}));
    palette.findChild<QPushButton*>("CancelButton")->click();
    EXPECT_EQ(Setting().ButtonsEx[0], 1);
}

// A backup restored into a fresh registry gives the same settings, byte for byte.
TEST_F(OptionDialogsTest, ABackupRestoredIntoAFreshRegistryIsTheSame) {
    // A value with a blank and quotes, and a group, go through the export and back.
    Setting().Hour = 3;
    Setting().PluginFolder = "/opt/spi \"q\"";
    Setting().AddUser("Work", "Ann", "at work");
    Setting().Save();
    const std::string file = home / "backup.reg";
    Setting().BackupRegistry(file);
    const std::string backup = test::ReadFile(file);

    // Closing the registry and deleting registry.db under home makes SettingsRegistry start on an
    // empty store, which the assertion checks.
    CloseSettingsRegistry();
    std::filesystem::remove(home / "registry.db");
    ASSERT_FALSE(SettingsRegistry().KeyExists(RegistryRoot::CurrentUser, kProductKey));
    // The backup, read back through FromStored, must give some change lines before it is restored.
    EXPECT_FALSE(RestoreChangeLines(FromStored(backup)).empty());
    RestoreRegistryText(FromStored(backup));
    Setting().BackupRegistry(file);
    // Backing up the restored store gives the first file again, byte for byte.
    EXPECT_EQ(test::ReadFile(file), backup);
    Setting() = TSetting();
    Setting().Load();
    EXPECT_EQ(Setting().Hour, 3);
    EXPECT_GE(Setting().Users.IndexOf("Work"), 0);
}

// Acts on the modal windows that come up, one step for each, in turn.
struct ModalSteps {
    // Each step runs once, front first, one per new modal window.
    std::vector<std::function<void(QWidget*)>> steps;
    QPointer<QWidget> last; // null once gone: a new window may take its address
    QTimer timer;
    explicit ModalSteps(std::vector<std::function<void(QWidget*)>> all) : steps(std::move(all)) {
        // Polls the active modal window every 10 ms. The next step runs only on a window not
        // handled yet, so a window still closing is not answered twice.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last || steps.empty())
                return;
            last = modal;
            auto step = steps.front();
            steps.erase(steps.begin());
            step(modal);
        });
        timer.start(10);
    }
};

void Press(QWidget* box, QMessageBox::StandardButton button) {
    // Precondition: box is a QMessageBox showing that button.
    qobject_cast<QMessageBox*>(box)->button(button)->click();
}

TEST_F(OptionDialogsTest, TheBackupAsksBeforeOverwritingAFile) {
    const std::string file = home / "old.reg";
    test::WriteFile(file, "mine");
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        // The first modal box is pressed OK; the second is the overwrite question, answered No and
        // then Yes.
        ModalSteps steps({[](QWidget* box) { Press(box, QMessageBox::Ok); },
                          [&](QWidget* box) {
                              question = qobject_cast<QMessageBox*>(box)->text();
                              Press(box, answer);
                          }});
        // The file chooser is replaced by a function returning the existing file's path.
        BackupRegistryDialog(nullptr, [&](QWidget*) { return QString::fromStdString(file); });
        EXPECT_EQ(question.toStdString(),
                  file + "\rこのファイルは既に存在しています。\r\r上書きしますか？");
        // Only Yes replaces "mine" with an export, which begins with "REGEDIT4".
        EXPECT_EQ(test::ReadFile(file).rfind("REGEDIT4", 0) == 0, answer == QMessageBox::Yes);
    }
}

TEST_F(OptionDialogsTest, UninstallRemovesTheSettingsAndEndsTheProgram) {
    int ends = 0;
    TOptionServices services;
    // EndProgram only counts its calls here.
    services.EndProgram = [&] { ++ends; };
    TOptionDlg dialog(Setting(), services);
    NextBox box(QMessageBox::Ok);
    dialog.findChild<QPushButton*>("UninstallButton")->click();
    EXPECT_TRUE(box.text.startsWith("レジストリキーの削除が完了しました。"));
    EXPECT_FALSE(SettingsRegistry().KeyExists(RegistryRoot::CurrentUser, kProductKey));
    // NoSave is set once the key is deleted.
    EXPECT_TRUE(Setting().NoSave);
    EXPECT_EQ(ends, 1);
}

// The group form's checks, in their order, with the form left open on each.
TEST_F(OptionDialogsTest, TheGroupFormRefusesNamesThatCannotBeFolders) {
    Setting().AddUser("Other", "", "");
    // The refusal message starts with the forbidden characters themselves.
    const std::string forbidden =
        std::string(kForbiddenGroupCharacters) +
        "\r\nはグループ名に使用できません。\r\n別の名前を設定して下さい。";
    const struct {
        const char* typed;
        const char* openedWith;
        std::string problem;
    } cases[] = {
        {"Wo/rk", "", forbidden},
        {"Work:", "", forbidden},
        {"\x83\x5C", "", forbidden}, // a double-byte letter whose second byte is a backslash
        {"Other", "", "グループ名「Other」は既に存在します。\r\n別の名前を設定して下さい。"},
        {"  ", "", "グループ名に空白文字は使用できません。\r\n名前を設定して下さい。"},
        {" Work ", "", ""},         // trimmed
        {"Default", "Default", ""}, // an edit keeping its name
    };
    // Problem() is computed when editing finishes. When it is not empty, OK shows the same text
    // and the form is not accepted.
    for (const auto& c : cases) {
        // openedWith names the group being edited, and is empty for a new one; "Default" kept
        // unchanged is not taken as a duplicate of itself.
        TUserDataFrom form(Setting().Users, c.openedWith);
        auto* name = form.findChild<QLineEdit*>("GroupEdit");
        name->setText(QString::fromStdString(c.typed));
        emit name->editingFinished();
        EXPECT_EQ(form.Problem().toStdString(), c.problem) << c.typed;
        if (!c.problem.empty()) {
            NextBox box(QMessageBox::Ok);
            form.findChild<QPushButton*>("OKButton")->click();
            EXPECT_EQ(box.text.toStdString(), c.problem);
            EXPECT_NE(form.result(), QDialog::Accepted);
        }
    }
    TUserDataFrom form(Setting().Users, "");
    Look(form, "groupform");
    auto* name = form.findChild<QLineEdit*>("GroupEdit");
    name->setText(" Work ");
    emit name->editingFinished();
    // The end of editing trims the typed name in the field itself.
    EXPECT_EQ(name->text(), "Work");
}

class GroupDialogTest : public OptionDialogsTest {
protected:
    // Each of the three groups gets a list entry, a registry subkey under the product key, and a
    // Data/<group> folder whose BUFFERS.MWF holds the group's name.
    void SetUp() override {
        OptionDialogsTest::SetUp();
        for (const char* group : {"Default", "Old", "Keep"}) {
            if (Setting().Users.IndexOf(group) < 0)
                Setting().AddUser(group, "", "");
            std::filesystem::create_directories(home / (std::string("Data/") + group));
            test::WriteFile(home / (std::string("Data/") + group + "/BUFFERS.MWF"), group);
            TQXRegistry(RegistryRoot::CurrentUser, std::string(kProductKey) + "\\" + group)
                .WriteInteger("Setting", "Hour", 1);
        }
        Setting().Save();
    }
    // Fills the group form that is about to open, and presses OK.
    static void FillNextForm(const char* group, const char* user) {
        // Queued before the call that shows the form modally. It runs inside the form's loop,
        // fills in group and user, and presses OK.
        QTimer::singleShot(0, [group, user] {
            auto* form = qobject_cast<TUserDataFrom*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            form->findChild<QLineEdit*>("GroupEdit")->setText(group);
            form->findChild<QLineEdit*>("UserEdit")->setText(user);
            form->findChild<QPushButton*>("OKButton")->click();
        });
    }
    bool KeyExists(const std::string& group) {
        return SettingsRegistry().KeyExists(RegistryRoot::CurrentUser,
                                            std::string(kProductKey) + "\\" + group);
    }
    bool FolderExists(const std::string& group) {
        return std::filesystem::exists(home / ("Data/" + group + "/BUFFERS.MWF"));
    }
};

TEST_F(GroupDialogTest, CreateRenameSwitchAndDeleteMoveExactlyTheirFolders) {
    int saves = 0;
    TUserSelect dialog(Setting(), [&] { ++saves; });
    Look(dialog, "groups");
    FillNextForm("Work", "Ann");
    dialog.NewClick();
    // The new group is selected, with its user shown.
    EXPECT_EQ(dialog.SelectedGroup(), "Work");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("UserNameEdit")->text(), "Ann");

    dialog.SelectGroup("Keep");
    FillNextForm("Kept", "");
    // Renaming moves the group's folder to the new name.
    dialog.EditClick();
    EXPECT_EQ(dialog.SelectedGroup(), "Kept");
    EXPECT_TRUE(FolderExists("Kept"));
    EXPECT_FALSE(FolderExists("Keep"));

    dialog.SelectGroup("Old");
    {
        NextBox box(QMessageBox::Yes);
        dialog.DeleteClick();
        EXPECT_TRUE(box.text.contains("このユーザーグループを削除してよろしいですか？"));
    }
    // Deleting removes both the folder and the key, and the selection goes back to the group the
    // dialog opened with.
    EXPECT_FALSE(FolderExists("Old"));
    EXPECT_FALSE(KeyExists("Old"));
    EXPECT_EQ(dialog.SelectedGroup(), "Default"); // the opening group again
    EXPECT_TRUE(FolderExists("Default"));
    EXPECT_TRUE(FolderExists("Kept"));

    dialog.SelectGroup("Work");
    {
        // Switching groups asks one Yes/No question and then reports the change. The save callback
        // runs once, and CurrentUser becomes Work.
        NextBox boxes({QMessageBox::Yes, QMessageBox::Ok});
        dialog.OkClick();
        EXPECT_EQ(boxes.texts.value(1), "ユーザーグループが変更されました。");
    }
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Setting().CurrentUser, "Work");
}

TEST_F(GroupDialogTest, DeletingTheGroupInUseThenCancelTouchesNoOtherGroup) {
    {
        TUserSelect dialog(Setting(), {});
        NextBox box(QMessageBox::Yes);
        // Deleting the group in use takes effect at once. CANCEL does not bring it back, and
        // CurrentUser still names it.
        dialog.DeleteClick(); // "Default", the group in use
        dialog.findChild<QPushButton*>("CancelButton")->click();
    }
    EXPECT_EQ(Setting().CurrentUser, "Default");
    EXPECT_FALSE(FolderExists("Default"));
    EXPECT_FALSE(KeyExists("Default"));
    for (const char* other : {"Old", "Keep"}) {
        EXPECT_TRUE(FolderExists(other)) << other;
        EXPECT_TRUE(KeyExists(other)) << other;
    }
    // At exit the group in use is written again, whole and listed.
    Setting().Save();
    // The export shows a SuspendTime of 0x1E, that is 30, and the group is listed again.
    EXPECT_NE(Export().find("\"SuspendTime\"=dword:0000001E"), std::string::npos);
    EXPECT_GE(Setting().Users.IndexOf("Default"), 0);
}

TEST_F(GroupDialogTest, WithoutGroupsTheDialogStaysOpenUntilOneIsMade) {
    TUserSelect dialog(Setting(), {});
    dialog.show();
    // All three groups are deleted, each with Yes.
    for (const char* group : {"Default", "Old", "Keep"}) {
        dialog.SelectGroup(group);
        NextBox box(QMessageBox::Yes);
        dialog.DeleteClick();
    }
    ASSERT_EQ(Setting().Users.Count(), 0);
    {
        NextBox box(QMessageBox::Ok);
        // With no group left, OK and CANCEL each show a message and leave the dialog open.
        dialog.OkClick();
        EXPECT_EQ(box.text, "ユーザーグループを選択して下さい。");
    }
    {
        NextBox box(QMessageBox::Ok);
        dialog.reject();
        EXPECT_TRUE(box.text.startsWith("ユーザーグループがありません。"));
    }
    EXPECT_TRUE(dialog.isVisible());
    FillNextForm("Fresh", "");
    dialog.NewClick();
    NextBox box(QMessageBox::Ok);
    dialog.OkClick(); // the opening group is gone: no save question
    EXPECT_EQ(box.text, "ユーザーグループが変更されました。");
    EXPECT_EQ(Setting().CurrentUser, "Fresh");
    // OK with a group selected closes the dialog.
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace muralto
