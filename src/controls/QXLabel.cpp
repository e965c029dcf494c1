/*
 * Paints the grip as a strip in the palette's highlight colour with six dots, flat and paler while
 * inactive. A left-button drag moves the top-level window. A press first asks the window system to
 * move the window; only if that does not start do the press, move and release handlers move it by
 * hand, keeping the offset from the press.
 */
#include "QXLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace muralto {

TQXLabel::TQXLabel(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeAllCursor);
}

void TQXLabel::SetActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    update();
}

void TQXLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette::ColorGroup group = active_ ? QPalette::Active : QPalette::Inactive;
    const QColor base = palette().color(group, QPalette::Highlight);
    // A strip at least as wide as tall gets a top-to-bottom gradient and its dots spread along x;
    // a taller one swaps both.
    const bool vertical = width() >= height(); // a grip across the top of a vertical bar
    QLinearGradient gradient(0, 0, vertical ? 0 : width(), vertical ? height() : 0);
    gradient.setColorAt(0, base.lighter(125));
    gradient.setColorAt(1, base.darker(115));
    painter.fillRect(rect(), active_ ? QBrush(gradient) : QBrush(base.lighter(150)));
    // Six dots in two rows: the usual sign of a handle.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, active_ ? 220 : 170));
    const QPointF centre = QRectF(rect()).center();
    for (int i = -1; i <= 1; ++i)
        for (int j = 0; j < 2; ++j) {
            const qreal along = i * 6, across = j * 4 - 2;
            const QPointF dot =
                vertical ? centre + QPointF(along, across) : centre + QPointF(across, along);
            painter.drawEllipse(dot, 1.3, 1.3);
        }
}

void TQXLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event); // the right button opens the bar's menu
    QWindow* handle = window()->windowHandle();
    // When the system move starts, dragging_ stays false, so the move handler below leaves the
    // window alone.
    if (handle && handle->startSystemMove())
        return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void TQXLabel::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void TQXLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

} // namespace muralto

#include "moc_QXLabel.cpp"
