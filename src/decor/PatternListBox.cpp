#include "PatternListBox.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace muralto {

namespace {

const char* const kRowType = "application/x-muralto-pattern-row";

// Which list the row is of: the drag ends within the run, so the address tells.
QByteArray Owner(const TPatternListBox* list) {
    return QByteArray::number(quintptr(list), 16);
}

} // namespace

TPatternListBox::TPatternListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QStringList TPatternListBox::mimeTypes() const {
    return {kRowType};
}

QMimeData* TPatternListBox::RowData(int row) const {
    auto* data = new QMimeData;
    data->setData(kRowType, Owner(this) + ":" + QByteArray::number(row));
    return data;
}

QMimeData* TPatternListBox::mimeData(const QList<QListWidgetItem*>& items) const {
    return items.isEmpty() ? nullptr : RowData(row(items.front()));
}

int TPatternListBox::DraggedRow(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRowType))
        return -1;
    const QList<QByteArray> parts = data->data(kRowType).split(':');
    bool ok = false;
    const int row = parts.size() == 2 && parts[0] == Owner(this) ? parts[1].toInt(&ok) : -1;
    return ok && row >= 0 && row < count() ? row : -1;
}

int TPatternListBox::DropRow(const QPoint& at) const {
    const QModelIndex index = indexAt(at);
    return index.isValid() ? index.row() : count() - 1;
}

// The list is rebuilt from the patterns when the drop moved one: nothing of the view is
// taken away after the drag, as the item view would for a move.
void TPatternListBox::startDrag(Qt::DropActions) {
    const int row = currentRow();
    if (row < 0)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(RowData(row));
    drag->exec(Qt::MoveAction);
}

void TPatternListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (DraggedRow(event->mimeData()) < 0)
        return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TPatternListBox::dragMoveEvent(QDragMoveEvent* event) {
    QListWidget::dragMoveEvent(event); // the drop indicator
    if (DraggedRow(event->mimeData()) < 0)
        return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TPatternListBox::dropEvent(QDropEvent* event) {
    const int from = DraggedRow(event->mimeData());
    if (from < 0)
        return event->ignore();
    // The item view's own handling would copy the row: the pattern moves instead.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setState(NoState);
    viewport()->update();
    const int to = DropRow(event->position().toPoint());
    if (to >= 0 && to != from)
        emit RowMoved(from, to);
}

} // namespace muralto

#include "moc_PatternListBox.cpp"
