#pragma once
// The texture preview ("テクスチャプレビュー"): the thumbnails of chosen textures in an icon
// list; the status bar names the selected one with its size. Textures shown stay when more
// are added, and when the window is closed and opened again.
#include "CatProg.h"
#include "ThumbList.h"

#include <QMainWindow>

#include <memory>

class QListView;

namespace Ui {
class TTextuerPreview;
}

namespace muralto {

class TTextuerPreview : public QMainWindow {
    Q_OBJECT
public:
    explicit TTextuerPreview(QWidget* parent = nullptr);
    // Stores the bounds.
    ~TTextuerPreview() override;

    TThumbListModel& Model() { return model_; }
    QListView* List() const;
    // False for a texture shown already.
    bool AddItem(const TCatalogEntry& entry);
    bool Contains(const std::string& file) const { return model_.Contains(file); }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void StoreBounds();

    std::unique_ptr<Ui::TTextuerPreview> ui_;
    TThumbListModel model_;
};

} // namespace muralto
