/*
 * Draws a picture as a change would, through the renderer the caller hands in, and shows it in a
 * modal dialog. Render looks up the file's registered attributes in the wallpaper buffer or its
 * stock, or starts from a new record's. It lets adjust change a copy, strips the unwanted parts
 * with KeepPreviewParts and sizes the window to the result. Execute turns a failure into a message
 * box. A double click on the picture or its viewport closes the view.
 */
#include "ImgView.h"

#include "base/Errors.h"
#include "buffer/MWBuf.h"
#include "controls/ShownNames.h"
#include "desktop/DeskTop.h"
#include "platform/Paths.h"
#include "ui_ImgView.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace muralto {

// Each part whose bit is clear in parts has its attributes zeroed. For parts = ppDate | ppFileName
// (12), effects and calendar are cleared, while date and file-name drawing stay.
void KeepPreviewParts(TDataInf& data, int parts) {
    TDataInfRec& d = data.Data;
    if (!(parts & ppEffects)) {
        d.EffectType = 0;
        d.Brightness = 0;
        d.Contrast = 0;
    }
    if (!(parts & ppCalendar))
        d.CalenderType = 0;
    if (!(parts & ppDate))
        d.AnnoDominiType = 0;
    if (!(parts & ppFileName))
        d.DrawFileNameType = 0;
}

TImageView1::TImageView1(TPreviewRenderer render, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TImageView1>()), render_(std::move(render)) {
    ui_->setupUi(this);
    connect(ui_->CloseAction, &QAction::triggered, this, &QDialog::accept);
    ui_->Image1->installEventFilter(this);
    ui_->ScrollBox1->viewport()->installEventFilter(this);
}

TImageView1::~TImageView1() = default;

void TImageView1::Render(const std::string& path, int parts,
                         const std::function<void(TDataInf&)>& adjust) {
    TFileBuffer& buffer = WallpaperBuffer();
    const int index = buffer.IndexOf(path);
    // The stock is searched only when the list has no such file, so a file found in both takes its
    // list record.
    const int stock = index < 0 ? buffer.Stock.IndexOf(path) : -1;
    const TDataInf* registered = index >= 0   ? buffer.Data(index)
                                 : stock >= 0 ? buffer.StockData(stock)
                                              : nullptr;
    TDataInf data;
    if (registered)
        data.Assign(*registered);
    else
        data.Data = InitialDataInfRec();
    if (adjust)
        adjust(data);
    Render(path, data, parts);
}

void TImageView1::Render(const std::string& path, const TDataInf& data, int parts) {
    const std::string shown = ShownName(path).toStdString();
    if (!FileExists(path))
        throw Exception(shown + "\rは存在しません。");
    // A copy is trimmed, so the caller's data is left as given.
    TDataInf copy;
    copy.Assign(data);
    KeepPreviewParts(copy, parts);
    const TWallpaperPreview drawn = render_ ? render_(path, copy) : TWallpaperPreview();
    if (drawn.wallpaper.isNull())
        throw Exception(shown + "\rは破損ファイルか未対応の画像フォーマットです。");
    image_ = drawn.wallpaper;
    ui_->Image1->setPixmap(QPixmap::fromImage(image_));
    setWindowTitle(QString("%1 [%2, %3]")
                       .arg(ShownName(path))
                       .arg(drawn.picture.width())
                       .arg(drawn.picture.height()));
    SizeToPicture();
}

// As the preview window: the desktop's size at most, each side down to the picture's where
// it is smaller, and room for the scroll bar a side that does not fit needs.
void TImageView1::SizeToPicture() {
    const int frameWidth = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int frameHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight) + frameWidth;
    // The box the window may fill: the desktop's sizes less the frame and title bar, but never
    // under 160 x 120.
    const QSize first(std::max(DeskTop().DesktopSize(0) - frameWidth, 160),
                      std::max(DeskTop().DesktopSize(3) - frameHeight, 120));
    const QSize picture = image_.size();
    QSize client = first.boundedTo(picture);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A picture taller than the box but narrower than it needs a vertical bar, so the width grows
    // by the bar's extent, but not past the box. With a box of 1000 x 700, a picture of 600 x 900
    // and a bar of 16, the client of 600 x 700 becomes 616 x 700.
    if (picture.height() > first.height() && picture.width() < first.width())
        client.rwidth() = std::min(client.width() + bar, first.width());
    if (picture.width() > first.width() && picture.height() < first.height())
        client.rheight() = std::min(client.height() + bar, first.height());
    resize(client);
    const QRect screen =
        (parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())->geometry();
    // Centred on the parent's screen, or on the primary screen when there is no parent.
    move(screen.center() - QPoint(width() / 2, height() / 2));
}

bool TImageView1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TImageView1::Execute(const std::string& path, int parts, TPreviewRenderer render,
                          QWidget* parent, const std::function<void(TDataInf&)>& adjust) {
    TImageView1 view(std::move(render), parent);
    try {
        view.Render(path, parts, adjust);
    } catch (const std::exception& e) {
        QMessageBox::critical(parent, "Muralto",
                              QString::fromStdString(e.what()).replace('\r', '\n'));
        return;
    }
    view.exec();
}

} // namespace muralto

#include "moc_ImgView.cpp"
