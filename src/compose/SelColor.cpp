/*
 * Shows a wallpaper picture in a dialog and lets the user take a colour from it with the mouse.
 * The constructor loads the picture into a QImage shown at its own size in a scroll box. An event
 * filter on that image turns presses, moves and releases into either dragging the view or picking
 * the colour under the pointer. Hover shows the colour under the pointer, and Pick stores and
 * displays the chosen one. Choose runs the dialog modally with a starting colour and hands back
 * the picked one only when the dialog is accepted.
 */
#include "SelColor.h"

#include "MWGraphic.h"
#include "base/Errors.h"
#include "buffer/MWBuf.h"
#include "controls/ResourceLibrary.h"
#include "ui_SelColor.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace muralto {

TSelColorDlg::TSelColorDlg(const std::string& fileName, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TSelColorDlg>()) {
    TFileBuffer& buffer = WallpaperBuffer();
    // The file must be known to the wallpaper buffer, in its list or its stock. Otherwise, and
    // also when loading fails, the constructor throws and no dialog is made.
    if (buffer.IndexOf(fileName) < 0 && buffer.Stock.IndexOf(fileName) < 0)
        throw Exception("このファイルのデータは存在しません。");
    BitmapPtr bitmap;
    if (TGraphicServer().LoadPicture(fileName, bitmap) != 0 || !bitmap)
        throw Exception("ファイルが無いか又は未対応のフォーマットです。");
    image_ = ToImage(bitmap.get());
    ui_->setupUi(this);
    ui_->Image1->setPixmap(QPixmap::fromImage(image_));
    ui_->Image1->resize(image_.size());
    ui_->Image1->setMouseTracking(true);
    // With mouse tracking on, moves arrive even with no button held, which Hover needs. The filter
    // sends the label's events to eventFilter.
    ui_->Image1->installEventFilter(this);
    ui_->Image1->setCursor(ResourceCursor(TResourceCursor::HandOpen));
    ui_->Spoit1->setIcon(QIcon(ResourceCursor(TResourceCursor::Dropper).pixmap()));
    connect(ui_->Spoit1, &QToolButton::toggled, this, [this](bool on) {
        ui_->Image1->setCursor(
            ResourceCursor(on ? TResourceCursor::Dropper : TResourceCursor::HandOpen));
    });
    connect(ui_->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Pick({-1, -1}); // the panel shows the colour as it stands: none yet
}

TSelColorDlg::~TSelColorDlg() = default;

void TSelColorDlg::Hover(QPoint pixel) {
    if (!image_.rect().contains(pixel))
        return;
    const QColor c = image_.pixelColor(pixel);
    ui_->PointerLabel->setText(QString::asprintf("R:%d, G:%d, B:%d", c.red(), c.green(), c.blue()));
}

void TSelColorDlg::Pick(QPoint pixel) {
    if (image_.rect().contains(pixel)) {
        const QColor c = image_.pixelColor(pixel);
        // Red goes in the low byte, with green and then blue above it: red 0x12, green 0x34 and
        // blue 0x56 give 0x563412. A point outside the picture keeps the stored colour, so
        // Pick({-1, -1}) only refreshes the panel and labels.
        colour_ = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    }
    const int r = int(colour_ & 0xff), g = int((colour_ >> 8) & 0xff), b = int(colour_ >> 16);
    QPalette palette = ui_->ColorPanel->palette();
    palette.setColor(QPalette::Window, QColor(r, g, b));
    ui_->ColorPanel->setPalette(palette);
    ui_->RLabel->setText(QString("R: %1").arg(r));
    ui_->GLabel->setText(QString("G: %1").arg(g));
    ui_->BLabel->setText(QString("B: %1").arg(b));
}

bool TSelColorDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only the image label's events are handled here; all others go to the dialog's own filter.
    if (watched != ui_->Image1)
        return QDialog::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // Events on the label that are not mouse events are passed on unhandled.
    if (!mouse)
        return false;
    // The label is sized to the image, so its local position is taken as the pixel.
    const QPoint pixel = mouse->position().toPoint();
    const bool dropper = ui_->Spoit1->isChecked();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The right button always picks, and the left one only with the dropper on. A right press
        // without the dropper shows the dropper cursor but takes the colour only on release.
        if (mouse->button() == Qt::RightButton || (mouse->button() == Qt::LeftButton && dropper)) {
            picking_ = true;
            ui_->Image1->setCursor(ResourceCursor(TResourceCursor::Dropper));
            if (dropper)
                Pick(pixel);
        } else if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            dragStart_ = mouse->globalPosition().toPoint();
            // A drag records the pointer's screen position and the scroll position at its start.
            // Each move then scrolls against the distance moved, so the picture follows the
            // pointer; screen coordinates stay steady while the label itself moves.
            scrollStart_ = {ui_->ScrollBox1->horizontalScrollBar()->value(),
                            ui_->ScrollBox1->verticalScrollBar()->value()};
            ui_->Image1->setCursor(ResourceCursor(TResourceCursor::HandClose));
        }
        return true;
    case QEvent::MouseMove:
        Hover(pixel);
        if (dragging_) {
            const QPoint moved = mouse->globalPosition().toPoint() - dragStart_;
            ui_->ScrollBox1->horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
            ui_->ScrollBox1->verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
        } else if (picking_ && dropper) {
            Pick(pixel);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (picking_ && (mouse->button() == Qt::RightButton || dropper))
            Pick(pixel); // the right button takes the colour where it is let go
        picking_ = dragging_ = false;
        // The cursor goes back to the one for the current tool once any press ends.
        ui_->Image1->setCursor(
            ResourceCursor(dropper ? TResourceCursor::Dropper : TResourceCursor::HandOpen));
        return true;
    default:
        return false;
    }
}

bool TSelColorDlg::Choose(const std::string& fileName, uint32_t& colour, QWidget* parent) {
    TSelColorDlg dialog(fileName, parent);
    // The starting colour is cut to 24 bits and shown before the dialog opens.
    dialog.colour_ = colour & 0xffffff;
    dialog.Pick({-1, -1});
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only an accepted dialog changes the caller's colour; a cancel leaves it untouched.
    colour = dialog.Colour();
    return true;
}

} // namespace muralto

#include "moc_SelColor.cpp"
