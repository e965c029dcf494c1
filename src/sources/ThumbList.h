#pragma once
// The item list of a catalogue window with its image list: one record per picture (its
// image, file, registered record and the picture's own size), shown by an icon view that
// asks for what it draws, so thousands of pictures cost one record each.
#include "buffer/DataInf.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class QListView;

namespace muralto {

struct TThumbItem {
    int ImageIndex = -1;
    std::string FileName;
    // Only a key: the record is never read through it, so an item of a record that went
    // meanwhile is harmless until it is dropped.
    TDataInf* Data = nullptr;
    uint16_t Width = 0, Height = 0;
};

class TThumbListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Appends the item with its thumbnail; false (nothing added) for a file shown already.
    bool Add(TThumbItem item, const QImage& thumbnail);
    // Removes the item and its image; the images after it move down one.
    void Remove(int row);
    void Clear();
    int Count() const { return int(items_.size()); }
    const TThumbItem& Item(int row) const { return items_[size_t(row)]; }
    void SetData(int row, TDataInf* data) { items_[size_t(row)].Data = data; }
    bool Contains(const std::string& file) const { return names_.count(file) > 0; }
    int ImageCount() const { return int(images_.size()); }
    // "file [width, height]", as the status bars show an item.
    QString StatusText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<TThumbItem> items_;
    std::vector<QPixmap> images_; // the image list, by ImageIndex
    std::unordered_set<std::string> names_;
};

// The list shows the model as icons of the catalogue's size ("IconWidth" x "IconHeight"),
// each with room for two lines of its name below.
void ShowAsIcons(QListView* list, TThumbListModel& model);

} // namespace muralto
