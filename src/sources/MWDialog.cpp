/*
 * Extends Qt's widget-based file dialog with a side panel. Each change of the current file asks a
 * TPreviewReader for a picture fitted to kPreviewBox, and the answer is shown only while it is
 * still for the file in shown_. The preview button opens TPicturePreview on that file. done
 * records the drop-down's item before the dialog closes, so ChooseFiles can hand it back through
 * index.
 */
#include "MWDialog.h"

#include "PreviewReader.h"
#include "platform/Paths.h"
#include "ui_MWDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace muralto {

namespace {

// The preview button's window: the picture at its own size, or fitted into the screen when
// larger; a double click closes it.
class TPicturePreview : public QDialog {
public:
    TPicturePreview(const QString& path, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QFileInfo(path).fileName());
        auto* scroll = new QScrollArea(this);
        auto* picture = new QLabel("(画像)", scroll);
        picture->setAlignment(Qt::AlignCenter);
        scroll->setWidget(picture);
        scroll->setWidgetResizable(true);
        scroll->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        picture->installEventFilter(this);
        // Nine tenths of the screen's free area: on a 1920 x 1040 area that is 1728 x 936, the
        // size the reader fits the picture into.
        const QSize room = (parent ? parent->screen() : QGuiApplication::primaryScreen())
                               ->availableGeometry()
                               .size() *
                           9 / 10;
        resize(320, 240);
        auto* reader = new TPreviewReader(this);
        // The file's own bytes, as the dialog had them.
        reader->Ready = [this, picture, room](const std::string&, TLoadResult result,
                                              const QImage& image, int, int) {
            if (result != lrLoaded) {
                picture->setText("(なし)");
                return;
            }
            picture->setPixmap(QPixmap::fromImage(image));
            // The window follows the picture, held between 160 x 120 and the room, plus 4 pixels
            // in each dimension: a 100 x 80 picture gives 164 x 124.
            resize(image.size().boundedTo(room).expandedTo(QSize(160, 120)) + QSize(4, 4));
        };
        reader->Request(QFile::encodeName(path).toStdString(), room.width(), room.height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            accept();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
};

} // namespace

TMW_OpenPictureDialog::TMW_OpenPictureDialog(QWidget* parent)
    : QFileDialog(parent), panel_(std::make_unique<Ui::TMWDialogPanel>()) {
    // The platform's own dialog takes no extra widgets.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle("画像ファイルを開く");
    setLabelText(QFileDialog::LookIn, "ファイルの場所:");
    setLabelText(QFileDialog::FileName, "ファイル名(&N):");
    setLabelText(QFileDialog::FileType, "ファイルの種類(&T):");
    setLabelText(QFileDialog::Accept, "開く(&O)");
    setLabelText(QFileDialog::Reject, "キャンセル");
    auto* extra = new QWidget(this);
    panel_->setupUi(extra);
    panel_->PaintPanel->setFixedSize(kPreviewBox + 4, kPreviewBox + 4);
    panel_->ExPanel->setVisible(false);
    auto showExPanel = [this] { panel_->ExPanel->setVisible(panel_->ExComboBox->count() > 0); };
    connect(panel_->ExComboBox->model(), &QAbstractItemModel::rowsInserted, this, showExPanel);
    connect(panel_->ExComboBox->model(), &QAbstractItemModel::rowsRemoved, this, showExPanel);
    connect(panel_->ExComboBox->model(), &QAbstractItemModel::modelReset, this, showExPanel);
    // The panel becomes a new column to the right of the dialog's grid, spanning all its rows.
    // Without a grid layout it is put into no layout.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(extra, 0, grid->columnCount(), grid->rowCount(), 1);
    resize(760, 460);
    reader_ = new TPreviewReader(this);
    reader_->Ready = [this](const std::string& fileName, TLoadResult result, const QImage& picture,
                            int width, int height) {
        // An answer for a file that is no longer current is dropped, so a slow picture cannot
        // replace a newer selection.
        if (fileName != shown_)
            return;
        if (result != lrLoaded) {
            panel_->PictureLabel->setText("(なし)");
            return;
        }
        panel_->PaintPanel->setPixmap(QPixmap::fromImage(picture));
        panel_->PictureLabel->setText(QString::asprintf(" (%dx%d)", width, height));
        // Only a loaded picture re-enables the preview button that SelectionChanged disabled.
        panel_->PreviewButton->setEnabled(true);
    };
    connect(this, &QFileDialog::currentChanged, this, &TMW_OpenPictureDialog::SelectionChanged);
    connect(panel_->PreviewButton, &QToolButton::clicked, this,
            &TMW_OpenPictureDialog::ShowPreview);
}

TMW_OpenPictureDialog::~TMW_OpenPictureDialog() = default;

QString TMW_OpenPictureDialog::ExCaption() const {
    return panel_->ExLabel->text();
}

void TMW_OpenPictureDialog::SetExCaption(const QString& caption) {
    panel_->ExLabel->setText(caption);
}

QComboBox* TMW_OpenPictureDialog::ExComboBox() const {
    return panel_->ExComboBox;
}

void TMW_OpenPictureDialog::SetExItemIndex(int index) {
    itemIndex_ = index;
    panel_->ExComboBox->setCurrentIndex(index);
}

QString TMW_OpenPictureDialog::PictureText() const {
    return panel_->PictureLabel->text();
}

QPixmap TMW_OpenPictureDialog::Picture() const {
    return panel_->PaintPanel->pixmap();
}

void TMW_OpenPictureDialog::SelectionChanged(const QString& path) {
    panel_->PaintPanel->clear();
    panel_->PreviewButton->setEnabled(false);
    // The name's own bytes, as the reader opens it.
    const std::string file = QFile::encodeName(path).toStdString();
    // With nothing to show, shown_ is cleared so any answer still coming is ignored, and an empty
    // request replaces any pending one.
    if (path.isEmpty() || !FileExists(file)) {
        shown_.clear();
        reader_->Request({}, 0, 0);
        panel_->PictureLabel->setText("(なし)");
        return;
    }
    shown_ = file;
    panel_->PictureLabel->setText("(画像)");
    reader_->Request(file, kPreviewBox, kPreviewBox);
}

void TMW_OpenPictureDialog::ShowPreview() {
    if (shown_.empty())
        return;
    // shown_ holds encoded bytes, so it is decoded back to a QString for the preview, which
    // encodes it again for its own reader.
    TPicturePreview preview(QFile::decodeName(QByteArray::fromStdString(shown_)), this);
    preview.exec();
}

void TMW_OpenPictureDialog::done(int result) {
    // Read here for accept and cancel alike, so ExItemIndex holds the drop-down's last choice.
    itemIndex_ = panel_->ExComboBox->currentIndex();
    QFileDialog::done(result);
}

QStringList TMW_OpenPictureDialog::ChooseFiles(QWidget* parent, const QString& filter,
                                               const QString& caption, const QStringList& items,
                                               int& index) {
    TMW_OpenPictureDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(filter);
    dialog.SetExCaption(caption);
    dialog.ExComboBox()->addItems(items);
    // Set after the items are added, since the drop-down can only select a row it already has.
    dialog.SetExItemIndex(index);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // index is changed only when the dialog is accepted.
    index = dialog.ExItemIndex();
    return dialog.selectedFiles();
}

} // namespace muralto

#include "moc_MWDialog.cpp"
