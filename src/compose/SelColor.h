#pragma once
// The transparent-colour picker ("透過色の選択"): a registered file's picture at full size;
// the colour under the pointer is shown as it moves, and a click picks it (the right
// button, or the left one with the dropper on; the left button otherwise drags the
// picture).
#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TSelColorDlg;
}

namespace muralto {

class TSelColorDlg : public QDialog {
    Q_OBJECT
public:
    // Throws "このファイルのデータは存在しません。" for a file the buffer does not hold and
    // "ファイルが無いか又は未対応のフォーマットです。" for one that cannot be read.
    explicit TSelColorDlg(const std::string& fileName, QWidget* parent = nullptr);
    ~TSelColorDlg() override;
    // The colour picked, as the records keep it (red in the low byte).
    uint32_t Colour() const { return colour_; }
    // Shows the colour at a pixel of the picture (as the pointer passes) or picks it.
    void Hover(QPoint pixel);
    void Pick(QPoint pixel);

    // Runs the picker: true and the colour when OK.
    static bool Choose(const std::string& fileName, uint32_t& colour, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TSelColorDlg> ui_;
    QImage image_;
    uint32_t colour_ = 0;
    bool dragging_ = false, picking_ = false;
    QPoint dragStart_, scrollStart_;
};

} // namespace muralto
