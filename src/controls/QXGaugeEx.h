#pragma once
// The gauge of the start-up windows: a bar of the fore colour growing over the back
// colour as the position nears the maximum.
#include <QColor>
#include <QWidget>

namespace muralto {

class TQXGaugeEx : public QWidget {
    Q_OBJECT
public:
    explicit TQXGaugeEx(QWidget* parent = nullptr);
    void SetMaximum(qint64 maximum);
    void SetPosition(qint64 position);
    qint64 Maximum() const { return maximum_; }
    qint64 Position() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 maximum_ = 100, position_ = 0;
    QColor fore_ = QColor(0, 255, 0), back_ = Qt::black;
};

} // namespace muralto
