#pragma once
// The pattern editors' live preview: a pattern drawn over a copy of the sample's wallpaper,
// as a change would draw it, and shown scaled into the pane. The wallpaper is rendered once
// by the editor; each change of a control only copies it, draws the pattern and scales, at
// the next paint (so a burst of changes during a slider drag draws once).
#include "compose/Bitmaps.h"
#include "compose/ChangeContext.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace muralto {

class TLivePreview : public QWidget {
    Q_OBJECT
public:
    explicit TLivePreview(QWidget* parent = nullptr);

    // The picture the pattern is drawn over (at the context's screen size) and the change
    // it is drawn for. A null wallpaper gives a plain dark screen of that size.
    void SetBackground(const QImage& wallpaper, const TChangeContext& context);
    const TChangeContext& Context() const { return context_; }
    bool HasBackground() const { return bool(background_); }

    // How the pattern is drawn over the copy; empty: the background alone.
    using Drawing = std::function<void(BitmapPtr& bitmap, const TChangeContext& context)>;
    void SetDrawing(Drawing drawing);
    // The pattern changed: it is drawn again at the next paint.
    void Changed();
    // The picture at full size, drawn now (for tests and the benchmark).
    QImage Picture();
    // What the pane shows: the picture scaled into it.
    const QImage& Shown() const { return shown_; }

    QSize sizeHint() const override { return {384, 216}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The drawn picture: a copy of the background with the pattern on it.
    BitmapPtr Compose() const;
    void ComposeShown();

    BitmapPtr background_;
    TChangeContext context_;
    Drawing drawing_;
    QImage shown_;
    bool dirty_ = true;
};

// A Qt image as a 24-bit bitmap.
BitmapPtr BitmapFromImage(const QImage& image);

} // namespace muralto
