#pragma once
// The version window: the splash at start-up and the about box. It closes itself when it
// loses the focus, and frees itself when closed.
#include "controls/PictureForm.h"

#include <memory>

namespace Ui {
class TVersionInfo1;
}

namespace muralto {

class TVersionInfo1 : public TPictureForm {
    Q_OBJECT
public:
    explicit TVersionInfo1(QWidget* parent = nullptr);
    ~TVersionInfo1() override;
    // The about box: the version and the link labels shown, a click on the picture closes.
    void ShowAsAbout();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::TVersionInfo1> ui_;
    bool about_ = false;
};

} // namespace muralto
