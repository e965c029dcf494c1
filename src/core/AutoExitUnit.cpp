/*
 * Builds the auto-exit picture window from its form and counts down through the base class,
 * showing the milliseconds left. Both the Cancel button and a mouse press on the status label call
 * Cancel, which ends the wait at the next timer tick.
 */
#include "AutoExitUnit.h"

#include "ui_AutoExitUnit.h"

#include <QMouseEvent>

namespace muralto {

TAutoExit1::TAutoExit1(QWidget* parent)
    : TPictureForm("AUTOEXIT", parent), ui_(std::make_unique<Ui::TAutoExit1>()) {
    ui_->setupUi(this);
    ShowPicture(ui_->Image1);
    connect(ui_->AutoExitCancel1, &QPushButton::clicked, this, &TAutoExit1::Cancel);
    ui_->State1->setCursor(Qt::PointingHandCursor);
    ui_->State1->installEventFilter(this);
}

TAutoExit1::~TAutoExit1() = default;

bool TAutoExit1::RunCountdown(qint64 ms) {
    ui_->AutoExitCancel1->show();
    return TPictureForm::RunCountdown(ms, ui_->State1, ui_->QXGaugeEx1,
                                      QStringLiteral("終了まであと%1/msec"));
}

bool TAutoExit1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->State1 && event->type() == QEvent::MouseButtonPress)
        Cancel();
    return TPictureForm::eventFilter(watched, event);
}

} // namespace muralto

#include "moc_AutoExitUnit.cpp"
