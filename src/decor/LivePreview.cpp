/*
 * Shows a scaled sample of a pattern drawn over a background. SetBackground keeps a 24-bit copy of
 * the wallpaper, or a plain one, with the change context sized to it, and SetDrawing keeps the
 * function that draws the pattern. Either call marks the view dirty; the next paint clones the
 * background, runs the drawing on the clone and scales the result to the widget.
 */
#include "LivePreview.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace muralto {

namespace {

// Where no sample could be drawn: the pattern is still seen, on a plain screen.
constexpr TColor kPlainScreen = 0x00403830;

// A view of the bitmap's rows, without a copy; valid while the bitmap lives.
QImage ImageView(const MTBitmap* bitmap) {
    const QImage::Format format =
        mtgdi_format(bitmap) == MT_PF32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    return QImage(mtgdi_scanline_const(bitmap, 0), mtgdi_width(bitmap), mtgdi_height(bitmap),
                  mtgdi_stride(bitmap), format);
}

} // namespace

BitmapPtr BitmapFromImage(const QImage& image) {
    const QImage rows = image.convertToFormat(QImage::Format_BGR888);
    BitmapPtr bitmap(mtgdi_create(rows.width(), rows.height(), MT_PF24));
    if (!bitmap)
        return nullptr;
    // Only the pixels of each row are copied, since the QImage's rows and the bitmap's may be
    // padded to different strides.
    const size_t bytes = size_t(rows.width()) * 3;
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(mtgdi_scanline(bitmap.get(), y), rows.constScanLine(y), bytes);
    return bitmap;
}

TLivePreview::TLivePreview(QWidget* parent) : QWidget(parent) {
    setObjectName("LivePreview");
    setMinimumSize(192, 108);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TLivePreview::SetBackground(const QImage& wallpaper, const TChangeContext& context) {
    context_ = context;
    if (!wallpaper.isNull()) {
        background_ = BitmapFromImage(wallpaper);
        // The decorations are placed on the picture as it is.
        context_.geometry.screen = {wallpaper.width(), wallpaper.height()};
    } else {
        const ScreenSize screen = context.Screen();
        // Uses the context's screen size, or 1280 by 720 when it gives none, so the pattern still
        // has somewhere to be drawn.
        background_ = SolidBitmap(screen.width > 0 ? screen.width : 1280,
                                  screen.height > 0 ? screen.height : 720, MT_PF24, kPlainScreen);
        context_.geometry.screen = {mtgdi_width(background_.get()),
                                    mtgdi_height(background_.get())};
    }
    Changed();
}

void TLivePreview::SetDrawing(Drawing drawing) {
    drawing_ = std::move(drawing);
    Changed();
}

void TLivePreview::Changed() {
    dirty_ = true;
    update();
}

BitmapPtr TLivePreview::Compose() const {
    if (!background_)
        return nullptr;
    // The drawing works on a clone, so the background stays untouched for the next compose.
    BitmapPtr bitmap(mtgdi_clone(background_.get()));
    if (bitmap && drawing_)
        drawing_(bitmap, context_);
    return bitmap;
}

QImage TLivePreview::Picture() {
    const BitmapPtr bitmap = Compose();
    // Copied because the view points into the bitmap, which is freed on return.
    return bitmap ? ImageView(bitmap.get()).copy() : QImage();
}

void TLivePreview::ComposeShown() {
    dirty_ = false;
    const BitmapPtr bitmap = Compose();
    // In device pixels; the ratio set below makes the image draw back at the widget's logical
    // size.
    const QSize box = size() * devicePixelRatioF();
    if (!bitmap || box.isEmpty()) {
        shown_ = QImage();
        return;
    }
    // Scaled while the bitmap lives: the view shares its rows.
    shown_ = ImageView(bitmap.get()).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown_.setDevicePixelRatio(devicePixelRatioF());
}

void TLivePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only marked dirty: the next paint scales again to the new size.
    dirty_ = true;
}

void TLivePreview::paintEvent(QPaintEvent*) {
    if (dirty_)
        ComposeShown();
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (shown_.isNull())
        return;
    const QSizeF size = shown_.deviceIndependentSize();
    // Centred, with the space the kept aspect ratio leaves showing the dark fill.
    painter.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                      shown_);
}

} // namespace muralto

#include "moc_LivePreview.cpp"
