#pragma once
// A preview: one picture at its own size in a scroll box, sized to the picture where it is
// smaller than the desktop and centred on the screen. The picture is read on a worker
// thread; the window shows itself once it is read, and one that cannot be read stays
// unshown and says why.
#include "buffer/DataInf.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <thread>

namespace Ui {
class TPreviewForm;
}

namespace muralto {

class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    // The record is only a key by which the catalogue finds the preview again.
    TPreviewForm(std::string file, TDataInf* data, QWidget* parent = nullptr);
    // Waits for the picture in reading (one picture, within the size limits).
    ~TPreviewForm() override;
    TPreviewForm(const TPreviewForm&) = delete;
    TPreviewForm& operator=(const TPreviewForm&) = delete;

    const std::string& FileName() const { return file_; }
    TDataInf* Data() const { return data_; }
    void SetData(TDataInf* data) { data_ = data; }
    bool Loaded() const { return loaded_; }
    // Hides it and lets it go; a picture still in reading is then never shown.
    void Discard();
    QSize PictureSize() const { return picture_; }
    // The client size the picture asks for within a desktop of that size.
    static QSize ClientSizeFor(QSize picture, QSize desktop, int scrollBar);

signals:
    // Closed: the catalogue forgets it ("閉じる", double click, the close box).
    void Closed(TPreviewForm* form);
    // "全て閉じる".
    void CloseAllRequested();
    void WallpaperRequested(const std::string& file);
    void PropertiesRequested(const std::string& file);
    // The picture could not be read: why; the window stays unshown.
    void LoadFailed(TPreviewForm* form, const QString& why);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Read();
    void Show(QImage image, int width, int height);

    std::unique_ptr<Ui::TPreviewForm> ui_;
    std::string file_;
    TDataInf* data_;
    bool loaded_ = false, discarded_ = false;
    QSize picture_;
    std::thread reader_;
};

} // namespace muralto
