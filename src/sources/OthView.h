#pragma once
// The catalogue ("カタログ"): the thumbnails of chosen registered pictures in an icon list,
// with a preview window per picture opened from it. The registration window that owns it
// tells it of records about to go; it asks that window for the wallpaper and the
// properties.
#include "CatProg.h"
#include "ThumbList.h"

#include <QMainWindow>
#include <QPointer>

#include <string>
#include <vector>

class QListView;

namespace Ui {
class TOtherView;
}

namespace muralto {

class TPreviewForm;

class TOtherView : public QMainWindow {
    Q_OBJECT
public:
    explicit TOtherView(QWidget* parent = nullptr);
    // Stores the bounds.
    ~TOtherView() override;

    TThumbListModel& Model() { return model_; }
    QListView* List() const;
    // An item for a picture the builder made; false for a file shown already or no longer
    // registered.
    bool AddItem(const TCatalogEntry& entry);
    // The preview of a picture, brought to the front when open; it shows itself once read.
    TPreviewForm* OpenPreview(const std::string& file, TDataInf* data);
    // The previews open or being read.
    std::vector<TPreviewForm*> Previews() const;
    // Items and previews of files no longer registered go; moved records are followed.
    void Revalidate();

    // The menu's commands.
    void OpenSelected();
    void CloseSelected();
    void SelectedProperties();
    void SetStayOnTop(bool on);

public slots:
    // Releases every preview, empties the catalogue and hides it.
    void ReleaseAll();
    // A preview closed: it is forgotten.
    void PreviewClosed(TPreviewForm* form);
    void CloseAllPreviews();
    // The registration window is about to remove this record.
    void RemoveRecord(const TDataInf* data);

signals:
    // Emptied and hidden: the work for it stops.
    void Released();
    void WallpaperRequested(const std::string& file);
    void PropertiesRequested(const std::vector<std::string>& files);
    // A picture could not be shown: why (also in the status bar).
    void PreviewFailed(const QString& why);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Release(TPreviewForm* form);
    void RemoveRow(int row);
    void StoreBounds();
    std::vector<int> SelectedRows() const;
    void SelectionChanged();

    std::unique_ptr<Ui::TOtherView> ui_;
    TThumbListModel model_;
    std::vector<QPointer<TPreviewForm>> previews_;
};

} // namespace muralto
