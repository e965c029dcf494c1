/*
 * Builds the slow-start window from its designer form and the "SLOWSTART" picture, then runs the
 * wait through RunCountdown; the skip button ends it early through Cancel.
 */
#include "SuspendUnit.h"

#include "ui_SuspendUnit.h"

namespace muralto {

TSuspend1::TSuspend1(QWidget* parent)
    : TPictureForm("SLOWSTART", parent), ui_(std::make_unique<Ui::TSuspend1>()) {
    ui_->setupUi(this);
    ShowPicture(ui_->Image1);
    connect(ui_->SlowStartSkip1, &QPushButton::clicked, this, &TSuspend1::Skip);
}

TSuspend1::~TSuspend1() = default;

void TSuspend1::RunWait(qint64 ms) {
    ui_->SlowStartSkip1->show();
    RunCountdown(ms, ui_->State1, ui_->QXGaugeEx1, QStringLiteral("起動まであと%1/msec"));
}

} // namespace muralto

#include "moc_SuspendUnit.cpp"
