/*
 * Position is clamped into 0..maximum, and each change repaints. The filled width is width ×
 * position / maximum: on a 200-pixel gauge with maximum 1000 and position 250, the bar is 50
 * pixels wide.
 */
#include "QXGaugeEx.h"

#include <QPainter>

#include <algorithm>

namespace muralto {

TQXGaugeEx::TQXGaugeEx(QWidget* parent) : QWidget(parent) {}

void TQXGaugeEx::SetMaximum(qint64 maximum) {
    maximum_ = std::max<qint64>(maximum, 0);
    update();
}

void TQXGaugeEx::SetPosition(qint64 position) {
    position_ = std::clamp<qint64>(position, 0, maximum_);
    update();
}

void TQXGaugeEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), back_);
    if (maximum_ <= 0)
        return;
    const int filled = static_cast<int>(width() * position_ / maximum_);
    painter.fillRect(QRect(0, 0, filled, height()), fore_);
}

} // namespace muralto

#include "moc_QXGaugeEx.cpp"
