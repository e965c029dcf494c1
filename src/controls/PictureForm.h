#pragma once
// The start-up windows: borderless, the size of their 320×240 picture from the resource
// bundle, centred on the screen. The slow-start and auto-exit windows also count down.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;

namespace muralto {

class TQXGaugeEx;

class TPictureForm : public QDialog {
    Q_OBJECT
public:
    TPictureForm(const char* pictureName, QWidget* parent = nullptr);
    // Shows the picture in the label and sizes and centres the window to it; false (an
    // empty label) when the picture is missing or damaged.
    bool ShowPicture(QLabel* image);

    // Counts down ms milliseconds modally: the status shows the time left through format
    // (one %1 for the milliseconds), the gauge the time gone. True when the time ran out,
    // false when Cancel was called. The clock is monotonic, so a jump of the wall clock
    // neither ends nor stretches the wait.
    bool RunCountdown(qint64 ms, QLabel* status, TQXGaugeEx* gauge, const QString& format);
    void Cancel() { cancelled_ = true; }
    // How often the countdown updates its status; tests read it to step past the end.
    static constexpr int kStepMs = 20;

private:
    const char* pictureName_;
    bool cancelled_ = false;
};

} // namespace muralto
