#include "PrevUnit.h"

#include "compose/MWGraphic.h"
#include "compose/PictureReader.h"
#include "controls/ShownNames.h"
#include "desktop/DeskTop.h"
#include "ui_PrevUnit.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace muralto {

namespace {

// What a window's frame takes of the desktop: the window manager draws it, so it is only
// known once the window is shown; the size is a fair guess for today's title bars.
constexpr int kFrameWidth = 10, kFrameHeight = 40;

} // namespace

TPreviewForm::TPreviewForm(std::string file, TDataInf* data, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TPreviewForm>()),
      file_(std::move(file)), data_(data) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    addActions({ui_->CloseAction, ui_->CloseAllAction, ui_->WallpaperAction, ui_->PropertyAction});
    connect(ui_->CloseAction, &QAction::triggered, this, &QWidget::close);
    connect(ui_->CloseAllAction, &QAction::triggered, this, &TPreviewForm::CloseAllRequested);
    connect(ui_->WallpaperAction, &QAction::triggered, this,
            [this] { emit WallpaperRequested(file_); });
    connect(ui_->PropertyAction, &QAction::triggered, this,
            [this] { emit PropertiesRequested(file_); });
    ui_->ScrollBox1->viewport()->installEventFilter(this);
    ui_->Image1->installEventFilter(this);
    Read();
}

TPreviewForm::~TPreviewForm() {
    if (reader_.joinable())
        reader_.join();
}

void TPreviewForm::Read() {
    // The context (desktop, settings) is taken here, on the window's thread; plug-ins too
    // are loaded here, never on the worker.
    PictureFormats().LoadPending();
    reader_ = std::thread([this, context = CurrentChangeContext(file_)]() mutable {
        const TGraphicServer server(std::move(context));
        BitmapPtr bitmap;
        const uint8_t result = server.LoadPicture(file_, bitmap);
        QImage image;
        QString why;
        if (result == 0) {
            image = ToImage(bitmap.get());
            bitmap.reset();
            if (image.isNull())
                why = ShownName(file_) + "\r" + "を表示するメモリがありません。";
        } else if (result == 1) {
            why = ShownName(file_) + "\r" + "は存在しません。";
        } else {
            why = ShownName(file_) + "\r" + "は破損ファイルか未対応の画像フォーマットです。";
            if (!server.LastError().empty())
                why += " (" + QString::fromStdString(server.LastError()) + ")";
        }
        // Queued to this object, which waits for this thread before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, image = std::move(image), why]() mutable {
                if (reader_.joinable())
                    reader_.join();
                if (discarded_)
                    return;
                if (image.isNull()) {
                    emit LoadFailed(this, why);
                    return;
                }
                const int width = image.width(), height = image.height();
                Show(std::move(image), width, height);
            },
            Qt::QueuedConnection);
    });
}

QSize TPreviewForm::ClientSizeFor(QSize picture, QSize desktop, int scrollBar) {
    int width = std::min(picture.width(), desktop.width());
    int height = std::min(picture.height(), desktop.height());
    // A picture that scrolls one way only keeps its whole other side beside the bar.
    if (picture.height() > desktop.height() && picture.width() < desktop.width())
        width = std::min(desktop.width(), width + scrollBar);
    if (picture.width() > desktop.width() && picture.height() < desktop.height())
        height = std::min(desktop.height(), height + scrollBar);
    return {std::max(1, width), std::max(1, height)};
}

void TPreviewForm::Show(QImage image, int width, int height) {
    picture_ = QSize(width, height);
    ui_->Image1->setPixmap(QPixmap::fromImage(std::move(image)));
    ui_->Image1->resize(picture_);
    setWindowTitle(QString("%1 [%2, %3]").arg(ShownName(file_)).arg(width).arg(height));

    // The desktop, as the change sees it, within the screen the window is on.
    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 800, 600);
    QSize desktop(DeskTop().DesktopSize(0), DeskTop().DesktopSize(3));
    if (desktop.width() <= 0 || desktop.height() <= 0)
        desktop = screen.size();
    desktop = desktop.boundedTo(screen.size()) - QSize(kFrameWidth, kFrameHeight);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize client = ClientSizeFor(picture_, desktop, bar);
    resize(client);
    move(screen.center() - QPoint(client.width() / 2, client.height() / 2));
    loaded_ = true;
    show();
    raise();
    activateWindow();
}

void TPreviewForm::Discard() {
    discarded_ = true;
    hide();
    // Later: it may be the sender of the signal that discarded it.
    deleteLater();
}

void TPreviewForm::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closed(this);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace muralto

#include "moc_PrevUnit.cpp"
