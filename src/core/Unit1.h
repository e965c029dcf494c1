#pragma once
// The main form: it owns the run between the data start-up and the data shutdown. Its
// start-up sequence decides between the automatic exit and the resident run, and makes
// the start-up change.
#include "platform/SingleInstance.h"

#include <QTimer>
#include <QWidget>

#include <string>

namespace muralto {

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
    // True when the start-up sequence ended the run (the automatic exit).
    bool Terminated() const { return terminated_; }
    // The start-up, or the save at the end, failed: the program's status is a failure.
    bool StartFailed() const { return startFailed_; }

    // The change timer's tick: counted in minutes (3-second steps in turbo mode) up to the
    // settings' period, then a guarded change; the count starts again after it.
    void Timer1Timer();
    // The housekeeping tick, every 3 s: the date hint, the calendar redraw after midnight.
    void Timer2Timer();
    // A calendar wallpaper of an earlier day is drawn again for today (with "/CH", a new
    // picture when the last one is gone); a redraw that fails is told once, then tried
    // again the next day or after the next change.
    void RefreshCalendarIfDateChanged();
    // Timer1 as the settings say: running in timer-resident mode, 3 s ticks in turbo mode.
    void ApplyTimerSettings();
    const std::string& DateHint() const { return dateHint_; }
    bool TimerRunning() const { return timer1_.isActive(); }
    int TimerInterval() const { return timer1_.interval(); }

private:
    void RunFormCreate();
    bool AutoExitCountdown();

    bool AutoExit() const;
    bool terminated_ = false;
    bool startFailed_ = false;
    bool destroyed_ = false;
    QTimer timer1_, timer2_;
    int ticks_ = 0;
    std::string dateHint_;
    // The day and the last change of a calendar redraw that failed, so it is not retried
    // (nor reported) every three seconds.
    double failedRedrawDay_ = -1, failedRedrawAfter_ = -1;
};

} // namespace muralto
