#pragma once
// The main form: it owns the run between the data start-up and the data shutdown. Its
// start-up sequence decides between the automatic exit and the resident run, and makes
// the start-up change.
#include "platform/SingleInstance.h"

#include <QWidget>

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

private:
    void RunFormCreate();
    bool AutoExitCountdown();
    void RefreshCalendarIfDateChanged();

    bool AutoExit() const;
    bool terminated_ = false;
    bool startFailed_ = false;
    bool destroyed_ = false;
};

} // namespace muralto
