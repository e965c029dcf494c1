#pragma once
// The drag grip of the tool bar: a strip in the title-bar colour, active or inactive as
// its window is; dragging it with the left button moves the window.
#include <QWidget>

namespace muralto {

class TQXLabel : public QWidget {
    Q_OBJECT
public:
    explicit TQXLabel(QWidget* parent = nullptr);
    void SetActive(bool active);
    bool Active() const { return active_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool active_ = true;
    // Where the window manager cannot move the window, the grip moves it itself.
    bool dragging_ = false;
    QPoint dragOffset_;
};

} // namespace muralto
