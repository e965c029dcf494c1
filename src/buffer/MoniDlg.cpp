/*
 * Keeps three list widgets (wall, sound, texture pages) in step with the watched folders of three
 * file buffers: the constructor fills each list from its buffer, and the Add and Delete buttons
 * change buffer and list together, so row i of a list is always folder i of its buffer. Folder
 * drops are taken only on the wall list and its viewport; an event filter accepts drags that carry
 * URLs and passes the dropped paths through Drop and DropFolders to AddFolder on page 0. AddFolder
 * refuses a folder whose text matches a row already listed.
 */
#include "MoniDlg.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "ui_MoniDlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

namespace muralto {

TFolderMoniter1::TFolderMoniter1(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFolderMoniter1>()) {
    ui_->setupUi(this);
    // Held as a replaceable callable; QFileDialog returns an empty string when the user cancels,
    // which the Add handlers treat as nothing chosen.
    ChooseFolder = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, "フォルダの選択");
    };
    // Pages 0, 1 and 2 are the wall, sound and texture pages throughout, through List and
    // BufferOf; the rows are added in buffer order so that row indices match folder indices.
    for (int page = 0; page < 3; ++page) {
        TCustomFileBuffer& buffer = BufferOf(page);
        for (int i = 0; i < buffer.FolderCount(); ++i)
            List(page)->addItem(QString::fromStdString(buffer.Folders(i)));
    }
    const std::array<QPushButton*, 3> adds{ui_->WallAdd, ui_->SoundAdd, ui_->TextureAdd};
    const std::array<QPushButton*, 3> deletes{ui_->WallDelete, ui_->SoundDelete,
                                              ui_->TextureDelete};
    for (int page = 0; page < 3; ++page) {
        // The page is captured by value, so each button's handler keeps its own page after the
        // loop ends.
        connect(adds[size_t(page)], &QPushButton::clicked, this, [this, page] {
            const QString folder = ChooseFolder(this);
            if (!folder.isEmpty())
                AddFolder(page, folder.toStdString());
        });
        connect(deletes[size_t(page)], &QPushButton::clicked, this,
                [this, page] { DeleteSelected(page); });
    }
    // Drops reach the list or its viewport, whichever Qt hands them to.
    for (QWidget* target : {static_cast<QWidget*>(ui_->WallList), ui_->WallList->viewport()}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

TFolderMoniter1::~TFolderMoniter1() = default;

QListWidget* TFolderMoniter1::List(int page) const {
    // Page 0 gives the wall list, page 1 the sound list and any other value the texture list.
    return page == 0 ? ui_->WallList : page == 1 ? ui_->SoundList : ui_->TextureList;
}

TCustomFileBuffer& TFolderMoniter1::BufferOf(int page) const {
    if (page == 1)
        return WaveBuffer();
    if (page == 2)
        return TextuerBuffer();
    return WallpaperBuffer();
}

void TFolderMoniter1::AddFolder(int page, const std::string& folder) {
    QListWidget* list = List(page);
    // Duplicates are looked for among the list's rows rather than in the buffer, which holds
    // because the two are kept in the same order and size.
    for (int i = 0; i < list->count(); ++i)
        if (SameTextAscii(list->item(i)->text().toStdString(), folder))
            return;
    // The buffer is given the folder before the list, so the new folder and the new row both come
    // last and stay at the same index.
    BufferOf(page).AddFolder(folder);
    list->addItem(QString::fromStdString(folder));
}

void TFolderMoniter1::DeleteSelected(int page) {
    QListWidget* list = List(page);
    TCustomFileBuffer& buffer = BufferOf(page);
    // From the last to the first, so the positions of the others stay right.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (!list->item(i)->isSelected())
            continue;
        // Row i and folder i are the same folder, so the buffer loses it by the row's index.
        buffer.Monitoring.RemoveFolder(i);
        // takeItem detaches the row and hands it to the caller, so it is deleted here.
        delete list->takeItem(i);
    }
}

void TFolderMoniter1::DropFolders(const QStringList& paths) {
    TMonitoring& monitoring = WallpaperBuffer().Monitoring;
    const bool wasActive = monitoring.Active();
    // Monitoring is paused while the folders go in and is then set back to what it was, so a
    // monitoring that was off stays off. For example, with monitoring active and two folders
    // dropped, it is off for both additions and active again afterwards.
    monitoring.SetActive(false);
    // Dropped paths that are not existing folders, such as plain files, are skipped.
    for (const QString& path : paths)
        if (FolderExists(path.toStdString()))
            AddFolder(0, path.toStdString());
    monitoring.SetActive(wasActive);
}

void TFolderMoniter1::Drop(const QMimeData& data) {
    QStringList paths;
    // URLs that are not local files are dropped here.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    DropFolders(paths);
}

bool TFolderMoniter1::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui_->WallList && watched != ui_->WallList->viewport())
        return QDialog::eventFilter(watched, event);
    // Drags are accepted only when they carry URLs; other drags fall through to the base filter,
    // which refuses nothing on our behalf.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop is accepted whatever it held, because DropFolders already ignores anything that
        // is not a folder.
        Drop(*drop->mimeData());
        drop->acceptProposedAction();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace muralto

#include "moc_MoniDlg.cpp"
