#pragma once
// The main form: a small borderless bar of tool buttons with a drag grip, its pop-up menu
// (also the tray icon's menu) and the tray icon. It owns the run between the data start-up
// and the data shutdown: the start-up sequence (slow start, splash, auto exit, the
// start-up change), the two timers and the commands of the buttons and the menu.
#include "TrayIcon.h"
#include "buffer/BufServices.h"
#include "controls/QXLabel.h"
#include "controls/ResourceLibrary.h"
#include "decor/EditorServices.h"
#include "platform/SingleInstance.h"

#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class QAction;

namespace muralto {

class TBufForm1;

// The tool buttons a "ButtonsEx" list makes: identifiers 1..13 up to the first 0, the
// low 7 bits of each byte; bytes outside 1..13 are skipped.
std::vector<int> ToolButtonIds(const uint8_t* buttonsEx, int count);

// What the registration window and its properties dialogs get of the decorations, the
// effects, the change and the sound player of the run.
TBufFormServices RegistrationServices();

// What the pattern editors get of the image view, the change and the draw positions.
TPatternEditorServices PatternEditorServices();
// The pattern editor of a kind, modally over parent.
void OpenPatternEditor(TPatternKind kind, QWidget* parent);

class TMTOwner : public QWidget {
    Q_OBJECT
public:
    // The instance window is opened before the data start-up, so a second start during a
    // long load finds it; the form answers it from then on.
    explicit TMTOwner(InstanceWindow& window, QWidget* parent = nullptr);
    ~TMTOwner() override;

    void FormCreate();
    void FormCloseQuery();
    void FormDestroy();
    // The end when the display is already gone (the X server died): the bar's place and
    // the data are saved without touching any window.
    void SaveWithoutDisplay();
    // True when the start-up sequence ended the run (the automatic exit).
    bool Terminated() const { return terminated_; }
    // The start-up, or the save at the end, failed: the program's status is a failure.
    bool StartFailed() const { return startFailed_; }

    // The change timer's tick: counted in minutes (3-second steps in turbo mode) up to the
    // settings' period, then a guarded change; the count starts again after it.
    void Timer1Timer();
    // The housekeeping tick, every 3 s: the date hint, the calendar redraw after midnight.
    void Timer2Timer();
    // Settings, buffers and patterns another process (muraltoctl) saved are taken in.
    void TakeOutsideChanges();
    // A calendar wallpaper of an earlier day is drawn again for today (with "/CH", a new
    // picture when the last one is gone); a redraw that fails is told once, then tried
    // again the next day or after the next change.
    void RefreshCalendarIfDateChanged();
    // Timer1 as the settings say: running in timer-resident mode, 3 s ticks in turbo mode.
    void ApplyTimerSettings();
    const std::string& DateHint() const { return dateHint_; }
    bool TimerRunning() const { return timer1_.isActive(); }
    bool HousekeepingRunning() const { return timer2_.isActive(); }
    int TimerInterval() const { return timer1_.interval(); }

    // The bar, rebuilt from the settings: glyphs, buttons, their layout, the timer state.
    void RebuildWindow();
    void CreateToolButtons();
    void ArrangeToolButtons();
    void ClearToolButtons();
    const std::vector<std::unique_ptr<QToolButton>>& ToolButtons() const { return buttons_; }
    QToolButton* TimerButton() const { return timerButton_; }
    QToolButton* TruboButton() const { return truboButton_; }
    TQXLabel* Grip() const { return grip_; }
    QMenu* PopupMenu() const { return popupMenu_; }
    TTrayIcon& TrayIcon() { return *tray_; }

    // A dialog of the bar is open: the timers and the tray rest until the outermost closes.
    void BeginModal();
    void EndModal();
    void SetBackgroundActive(bool active);
    int ModalDepth() const { return modalDepth_; }

    // Handlers of the buttons, the menu and the tray.
    void ChangeButtonClick();
    void HideButtonClick();
    void ExitButtonClick();
    void TimerButtonClick();
    void TruboButtonClick();
    void MonitorButtonClick();
    void OptionButtonClick();
    void DefaultButtonClick();
    void N10Click(); // global strings
    void N5Click();  // draw positions
    void N11Click(); // user groups
    void N7Click();  // registry backup
    void RestoreClick();
    void CompilerClick();
    void BufWinButtonClick();
    // The pattern editors, modally.
    void CalenderButtonClick();
    void AnnoButtonClick();
    void DrawNameButtonClick();
    void EffectButtonClick();
    void About2Click();
    void EffectLibrarys1Click();
    void SusiePlugins1Click();
    void TrayIcon1DblClick();
    // The screen changed size or a monitor came or went: the last wallpaper is drawn again
    // for the new size ("/DC": a new picture when there is no last one).
    void DisplayChanged();
    // A command line from another process ("next", "show", "quit"); answer is told what
    // came of it ("ok", "busy WHY", "failed WHY").
    void RunInstanceCommand(const QString& command, QString* answer = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RunFormCreate();
    // A watched wallpaper folder changed: its new pictures are registered, and an open
    // registration window shows them.
    void WallpaperFolderChanged(const std::string& folder);
    // The second pass of a start-up script: every command but "LOGINUSER" acts.
    void RunStartupScript();
    void SlowStart();
    bool AutoExitCountdown();
    void BuildPopupMenu();
    void ShowTrayOrBar();
    QAction* AddMenuItem(QMenu* menu, const QString& caption, void (TMTOwner::*handler)(),
                         const QKeySequence& shortcut = {});
    // Runs a command that opens a dialog: timers and tray rest meanwhile, and come back
    // also when the dialog fails.
    template <class Dialog> void RunModal(Dialog&& dialog);

    void EditPatterns(TPatternKind kind);
    bool AutoExit() const;
    // A termination signal or "quit" arrived during the start-up: the run ends (saved)
    // instead of going on. True when it did.
    bool EndRequested();
    bool terminated_ = false;
    bool startFailed_ = false;
    bool destroyed_ = false;
    TResourceLibrary resources_;
    QTimer timer1_, timer2_, displayChange_;
    int ticks_ = 0;
    int modalDepth_ = 0;
    std::string dateHint_;
    // The day and the last change of a calendar redraw that failed, so it is not retried
    // (nor reported) every three seconds.
    double failedRedrawDay_ = -1, failedRedrawAfter_ = -1;
    TQXLabel* grip_ = nullptr;
    std::vector<QIcon> glyphs_;
    std::vector<std::unique_ptr<QToolButton>> buttons_;
    QToolButton* timerButton_ = nullptr;
    QToolButton* truboButton_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    std::unique_ptr<TTrayIcon> tray_;
    bool toldNoTray_ = false;
    // The registration window while it is open.
    QPointer<TBufForm1> registration_;
};

} // namespace muralto
