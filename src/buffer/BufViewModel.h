#pragma once
// The registration window's lists: one table model over the window's shared view, with
// the columns of a tab. It holds no row of its own: texts and icons are made on request
// from the view's names and records, so 100,000 files show without delay.
#include "MWBuf.h"
#include "controls/ShownNames.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <string_view>

namespace muralto {

// The tabs' column sets, in tab order; the last tab shows textures or sounds.
enum class TBufColumns { ShowStyle, Calendar, FileName, Date, Effect, Texture, Sound };

class TBufViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kRowsMime = "application/x-muralto-rows";
    TBufViewModel(const TStringsEx& view, TBufColumns columns, QObject* parent = nullptr);

    // The view changed (a filter, a command): the row count and every row are new.
    void Reset();
    // The records' attributes changed, the rows did not: texts again, selection kept.
    void Refresh();
    void SetColumns(TBufColumns columns);
    // Only the shown tab's list has rows: the others would lay out every file for nothing.
    void SetShown(bool shown);
    TBufColumns Columns() const { return columns_; }
    // Texture and sound columns show only the file name when set.
    void SetNamesOnly(bool on);
    // The icons of the show styles 0..4 and of the stock.
    void SetStyleIcons(const std::array<QIcon, 6>& icons) { icons_ = icons; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    // The texts of a row, as the list shows them.
    QString Text(int row, int column) const;

private:
    const TStringsEx& view_;
    TBufColumns columns_;
    bool namesOnly_ = false;
    bool shown_ = true;
    std::array<QIcon, 6> icons_;
};

// The names the lists show for codes of the records.
const char* ResizeStyleName(int code);
const char* RunTypeName(int code, bool effect);

} // namespace muralto
