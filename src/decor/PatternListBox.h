#pragma once
// The pattern editors' list of pattern names: a row dragged within it moves that pattern
// to the row it is dropped on (or to the end, below the last row). A drag carries the row
// and its list, so nothing from elsewhere is taken; a delete button may take the drag too.
#include <QListWidget>

class QMimeData;

namespace muralto {

class TPatternListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TPatternListBox(QWidget* parent = nullptr);

    // The row a drag of this list carries; -1 for any other data.
    int DraggedRow(const QMimeData* data) const;
    // The data a drag of the row carries, as a drag started on it would.
    QMimeData* RowData(int row) const;
    // The row a drop at this point of the viewport moves to.
    int DropRow(const QPoint& at) const;

signals:
    void RowMoved(int from, int to);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

} // namespace muralto
