#pragma once
// The picture open dialog: the file dialog with a preview of the picture selected (read on a
// worker thread, so a slow picture never holds the dialog up) and an extra panel of a label
// and a drop-down, whose chosen item is kept when the dialog closes. The registration
// window's add command uses it with the show styles.
#include <QFileDialog>

#include <memory>
#include <string>

namespace Ui {
class TMWDialogPanel;
}

class QComboBox;

namespace muralto {

class TPreviewReader;

class TMW_OpenPictureDialog : public QFileDialog {
    Q_OBJECT
    Q_PROPERTY(QString ExCaption READ ExCaption WRITE SetExCaption)
public:
    explicit TMW_OpenPictureDialog(QWidget* parent = nullptr);
    ~TMW_OpenPictureDialog() override;

    // The extra panel: its label, its drop-down and the item chosen when the dialog closed
    // (or set before it opens). The panel is hidden while the drop-down has no items.
    QString ExCaption() const;
    void SetExCaption(const QString& caption);
    QComboBox* ExComboBox() const;
    int ExItemIndex() const { return itemIndex_; }
    void SetExItemIndex(int index);

    // The preview pane as it is now: its label ("(画像)", " (%dx%d)" or "(なし)") and its
    // picture (null while none is shown).
    QString PictureText() const;
    QPixmap Picture() const;
    // The box the pane fits pictures into.
    static constexpr int kPreviewBox = 160;

    // The dialog as the add command opens it: existing files, several at once, the filter,
    // the drop-down captioned caption with its items starting at index. The files chosen,
    // none when cancelled; index becomes the drop-down's item.
    static QStringList ChooseFiles(QWidget* parent, const QString& filter, const QString& caption,
                                   const QStringList& items, int& index);

protected:
    void done(int result) override;

private:
    void SelectionChanged(const QString& path);
    void ShowPreview();

    std::unique_ptr<Ui::TMWDialogPanel> panel_;
    TPreviewReader* reader_ = nullptr;
    std::string shown_; // the file the pane shows or waits for
    int itemIndex_ = -1;
};

} // namespace muralto
