/*
 * A list model of thumbnail items with a parallel pixmap list and a set of file names that refuses
 * a file already shown; each item finds its pixmap by ImageIndex, which Remove keeps in step.
 * ShowAsIcons binds a view to the model and sizes its grid from the icon settings and the font.
 */
#include "ThumbList.h"

#include "controls/ShownNames.h"
#include "settings/Options.h"

#include <QFontMetrics>
#include <QListView>

#include <algorithm>

namespace muralto {

bool TThumbListModel::Add(TThumbItem item, const QImage& thumbnail) {
    // The name goes in first, so a duplicate is refused before any row signal is sent.
    if (!names_.insert(item.FileName).second)
        return false;
    const int row = Count();
    beginInsertRows({}, row, row);
    item.ImageIndex = int(images_.size());
    images_.push_back(QPixmap::fromImage(thumbnail));
    items_.push_back(std::move(item));
    endInsertRows();
    return true;
}

void TThumbListModel::Remove(int row) {
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows({}, row, row);
    const int image = items_[size_t(row)].ImageIndex;
    names_.erase(items_[size_t(row)].FileName);
    items_.erase(items_.begin() + row);
    // An item whose ImageIndex is -1 or out of range removes no image. Otherwise later indexes
    // shift: removing image 1 of 3 moves image 2 to 1, and the item that held index 2 now holds 1.
    if (image >= 0 && image < ImageCount()) {
        images_.erase(images_.begin() + image);
        for (TThumbItem& item : items_)
            if (item.ImageIndex > image)
                --item.ImageIndex;
    }
    endRemoveRows();
}

void TThumbListModel::Clear() {
    beginResetModel();
    items_.clear();
    images_.clear();
    names_.clear();
    endResetModel();
}

QString TThumbListModel::StatusText(int row) const {
    if (row < 0 || row >= Count())
        return {};
    const TThumbItem& item = Item(row);
    return QString("%1 [%2, %3]").arg(ShownName(item.FileName)).arg(item.Width).arg(item.Height);
}

int TThumbListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant TThumbListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TThumbItem& item = Item(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        const std::string& name = item.FileName;
        // With no '/' the rfind gives npos, and npos + 1 is 0, so the whole name shows; "/a/b.png"
        // shows "b.png".
        return ShownName(std::string_view(name).substr(name.rfind('/') + 1));
    }
    case Qt::ToolTipRole:
        return StatusText(index.row());
    case Qt::DecorationRole:
        if (item.ImageIndex >= 0 && item.ImageIndex < ImageCount())
            return images_[size_t(item.ImageIndex)];
        return {};
    default:
        return {};
    }
}

void ShowAsIcons(QListView* list, TThumbListModel& model) {
    list->setModel(&model);
    // At least 1 pixel, so a zero or negative setting still gives a valid icon size.
    const QSize icon(std::max(1, int(Setting().IconWidth)), std::max(1, int(Setting().IconHeight)));
    list->setIconSize(icon);
    const QFontMetrics metrics(list->font());
    // For 96 x 96 icons, a 7-pixel average character and 16-pixel lines: width max(112, 98) = 112,
    // height 96 + 32 + 8 = 136.
    list->setGridSize(QSize(std::max(icon.width() + 16, metrics.averageCharWidth() * 14),
                            icon.height() + 2 * metrics.height() + 8));
}

} // namespace muralto

#include "moc_ThumbList.cpp"
