#pragma once
// The registered-file picker ("開く"): the wallpaper buffer's files by show style, with the
// focused file's thumbnail, from which the pattern editors take sample pictures. The
// chosen rows' records come back in list order.
#include "BufServices.h"
#include "MWBuf.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QAbstractItemView;

namespace Ui {
class TBufDlg1;
}

namespace muralto {

class TThumbnailPane;

class TBufViewModel;

class TBufDlg1 : public QDialog {
    Q_OBJECT
public:
    // The show-style items of "表示属性(&S)", in order: "全ての属性", "Normal", "Center",
    // "Tile", "Resize", "Center", "Tile", "Random", "Stock".
    static constexpr int kStyleItems = 9;

    explicit TBufDlg1(const TBufFormServices& services, QWidget* parent = nullptr);
    ~TBufDlg1() override;

    void SetMultiSelect(bool on);
    // The records chosen by "開く(&O)" or a double click: the first, and all in list order.
    TDataInf* Data() const { return data_; }
    const std::vector<TDataInf*>& Datas() const { return datas_; }

    // What the dialog shows, for its commands and for tests.
    const TStringsEx& View() const { return view_; }
    // The list of the style shown (list or report).
    QAbstractItemView* List() const;
    // A row's caption: the full path, or the file name when "FileWindowBools" bit 4 is set.
    QString Caption(int row) const;
    // Chooses a show-style item: the list is filtered again.
    void SetStyleItem(int item);
    void SetReportStyle(bool report);
    void SelectRows(const std::vector<int>& rows);

    // "開く(&O)" and the double click: nothing without a focused row.
    void OpenClick();
    // Enter in "ファイル名(&N):": the row of exactly that path becomes the selected one.
    void FileNameEnter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillStyles();
    void FitListColumns();
    void SelectionChanged();
    // The focused row changed, or a key or button came up: its thumbnail.
    void FocusChanged(bool now);

    std::unique_ptr<Ui::TBufDlg1> ui_;
    std::unique_ptr<TThumbnailPane> thumbnail_;
    TStringsEx view_;
    TBufViewModel* model_ = nullptr;
    TDataInf* data_ = nullptr;
    std::vector<TDataInf*> datas_;
    QElapsedTimer focusClock_;
    QTimer thumbnailDelay_;
};

} // namespace muralto
