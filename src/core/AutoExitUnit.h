#pragma once
// The auto-exit window: counts down to the change-and-exit; its button, or a click on its
// status, cancels it and the program starts normally.
#include "controls/PictureForm.h"

#include <memory>

namespace Ui {
class TAutoExit1;
}

namespace muralto {

class TAutoExit1 : public TPictureForm {
    Q_OBJECT
public:
    explicit TAutoExit1(QWidget* parent = nullptr);
    ~TAutoExit1() override;
    // True when the time ran out, false when cancelled.
    bool RunCountdown(qint64 ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TAutoExit1> ui_;
};

} // namespace muralto
