/*
 * Presents a TStringsEx view of buffer records as a table. Column 0 is the file name and column 1
 * its folder; the rest depend on the column set and name each record's run type, pattern, flags or
 * file. Rows read view_ by reference, so callers change the view and then call Reset, or Refresh
 * when only text changed. SetShown hides every row without touching the view.
 */
#include "BufViewModel.h"

#include <QMimeData>

namespace muralto {

namespace {

struct ColumnSet {
    std::vector<const char*> headers;
};

// The sets are indexed by the enumerator's value, so they follow TBufColumns' order; each set's
// header count is the model's column count.
const ColumnSet& ColumnsOf(TBufColumns columns) {
    static const ColumnSet kSets[] = {
        {{"ファイル名", "フォルダ", "拡縮"}},
        {{"ファイル名", "フォルダ", "実行タイプ", "描画パターン"}},
        {{"ファイル名", "フォルダ", "実行タイプ", "描画パターン"}},
        {{"ファイル名", "フォルダ", "実行タイプ", "描画パターン"}},
        {{"ファイル名", "フォルダ", "実行タイプ", "描画パターン"}},
        {{"ファイル名", "フォルダ", "透過", "ランダム", "テクスチャ"}},
        {{"ファイル名", "フォルダ", "再生", "ランダム", "サウンド"}},
    };
    return kSets[static_cast<int>(columns)];
}

QString FlagText(bool on) {
    return on ? QStringLiteral("有効") : QStringLiteral("無効");
}

// Keeps what follows the last '/': "pics/a.jpg" gives "a.jpg", and a path without a slash is kept
// whole.
QString LastElement(std::string_view path) {
    const size_t slash = path.rfind('/');
    return ShownName(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

const char* ResizeStyleName(int code) {
    static const char* const kNames[] = {"デフォルト", "スクリーンサイズ", "縦横比維持",
                                         "大きい画像だけ縮小", "ランダム"};
    return code >= 0 && code <= 4 ? kNames[code] : "";
}

// The effect list has an extra type at 1, so one code names different types: code 1 is a pattern
// for drawing but a function for effects. Out-of-range codes fall back to the first name.
const char* RunTypeName(int code, bool effect) {
    static const char* const kDrawing[] = {"実行しない", "パターン", "ランダム", "デフォルト"};
    static const char* const kEffect[] = {"実行しない", "関数", "パターン", "ランダム",
                                          "デフォルト"};
    if (effect)
        return code >= 0 && code <= 4 ? kEffect[code] : kEffect[0];
    return code >= 0 && code <= 3 ? kDrawing[code] : kDrawing[0];
}

TBufViewModel::TBufViewModel(const TStringsEx& view, TBufColumns columns, QObject* parent)
    : QAbstractTableModel(parent), view_(view), columns_(columns) {}

// Nothing changes between the calls; the reset only makes the views drop their rows and reread
// view_ after it changed underneath them.
void TBufViewModel::Reset() {
    beginResetModel();
    endResetModel();
}

// Hidden, the model reports no rows and no data while view_ stays intact. The reset happens only
// when the state actually flips.
void TBufViewModel::SetShown(bool shown) {
    if (shown == shown_)
        return;
    beginResetModel();
    shown_ = shown;
    endResetModel();
}

// Repaints every cell without changing the row count. An empty model emits nothing, since its last
// index would be invalid.
void TBufViewModel::Refresh() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TBufViewModel::SetColumns(TBufColumns columns) {
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

// Only the texture and sound file columns depend on this, so a data refresh is enough and no reset
// is needed.
void TBufViewModel::SetNamesOnly(bool on) {
    namesOnly_ = on;
    Refresh();
}

int TBufViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !shown_ ? 0 : view_.Count();
}

int TBufViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnsOf(columns_).headers.size());
}

QString TBufViewModel::Text(int row, int column) const {
    if (row < 0 || row >= view_.Count())
        return {};
    const TStringsEx::Item& item = view_.items[size_t(row)];
    const std::string_view path = item.path;
    // Columns 0 and 1 come from the path alone, so they show even for a row without a record.
    // Example: "pics/a.jpg" gives "a.jpg" and "pics"; a path with no slash has an empty folder.
    if (column == 0)
        return LastElement(path);
    if (column == 1) {
        const size_t slash = path.rfind('/');
        return ShownName(slash == std::string::npos ? "" : path.substr(0, slash));
    }
    const TDataInf* data = item.data;
    if (!data)
        return {};
    const TDataInfRec& d = data->Data;
    auto fileText = [&](const std::string& file) {
        return namesOnly_ ? LastElement(file) : ShownName(file);
    };
    switch (columns_) {
    case TBufColumns::ShowStyle:
        return ResizeStyleName(d.ResizeStyle);
    case TBufColumns::Calendar:
        return column == 2 ? RunTypeName(d.CalenderType, false)
                           : ShownName(data->Names().CalenderPattern);
    case TBufColumns::FileName:
        return column == 2 ? RunTypeName(d.DrawFileNameType, false)
                           : ShownName(data->Names().DrawFileNamePattern);
    case TBufColumns::Date:
        return column == 2 ? RunTypeName(d.AnnoDominiType, false)
                           : ShownName(data->Names().AnnoDominiPattern);
    case TBufColumns::Effect:
        return column == 2 ? RunTypeName(d.EffectType, true)
                           : ShownName(data->Names().EffectPattern);
    case TBufColumns::Texture:
        return column == 2   ? FlagText(data->Flag(difTransColor))
               : column == 3 ? FlagText(data->Flag(difTexRandom))
                             : fileText(data->Names().TextuerFile);
    case TBufColumns::Sound:
        return column == 2   ? FlagText(d.PlaySound != 0)
               : column == 3 ? FlagText(data->Flag(difSndRandom))
                             : fileText(data->Names().WaveFile);
    }
    return {};
}

QVariant TBufViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !shown_ || index.row() >= view_.Count())
        return {};
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    if (role == Qt::ToolTipRole && index.column() <= 1)
        return ShownName(view_.items[size_t(index.row())].path);
    if (role == Qt::DecorationRole && index.column() == 0) {
        const TDataInf* data = view_.items[size_t(index.row())].data;
        if (!data)
            return {};
        // Stocked records use picture slot 5 whatever their show style, and show styles outside 0
        // to 5 get no picture.
        const int style = data->InStock ? 5 : data->Data.ShowStyle;
        return style >= 0 && style <= 5 ? QVariant(icons_[size_t(style)]) : QVariant();
    }
    return {};
}

QVariant TBufViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto& headers = ColumnsOf(columns_).headers;
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < int(headers.size()))
        return QString(headers[size_t(section)]);
    return {};
}

Qt::ItemFlags TBufViewModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                           : Qt::NoItemFlags;
}

QStringList TBufViewModel::mimeTypes() const {
    return {kRowsMime};
}

// A drag carries only that it comes from a list: the drop acts on the list's selection.
QMimeData* TBufViewModel::mimeData(const QModelIndexList&) const {
    // The indexes are ignored. Qt's drag takes over the returned object.
    auto* data = new QMimeData;
    data->setData(kRowsMime, QByteArray());
    return data;
}

} // namespace muralto

#include "moc_BufViewModel.cpp"
