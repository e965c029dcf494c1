#pragma once
// The slow-start window: counts down the wait before the program starts; its button skips it.
#include "controls/PictureForm.h"

#include <memory>

namespace Ui {
class TSuspend1;
}

namespace muralto {

class TSuspend1 : public TPictureForm {
    Q_OBJECT
public:
    explicit TSuspend1(QWidget* parent = nullptr);
    ~TSuspend1() override;
    // Waits ms milliseconds, or until skipped.
    void RunWait(qint64 ms);
    void Skip() { Cancel(); }

private:
    std::unique_ptr<Ui::TSuspend1> ui_;
};

} // namespace muralto
