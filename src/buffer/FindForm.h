#pragma once
// The find window ("検索") of the registration window: looks for a text in the names of
// the list shown, from the row after the last hit, and hands the hit to the window.
#include "MWBuf.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFindForm1;
}

namespace muralto {

// The first row from `from` on whose name holds the text (or is it, when whole), with or
// without regard to case; with wrap the search goes on from the top. -1 when none.
int FindRow(const TStringsEx& view, const QString& text, int from, bool caseSensitive, bool whole,
            bool wrap);

class TFindForm1 : public QDialog {
    Q_OBJECT
public:
    // view: the list searched; focused: the row a new search starts from.
    TFindForm1(const TStringsEx& view, std::function<int()> focused, QWidget* parent = nullptr);
    ~TFindForm1() override;
    // "検索開始(&S)" and "次を検索(&N)"; the hit is handed over, or the miss is told.
    void StartSearch();
    void NextSearch();

    std::function<void(int row)> OnFound;
    std::function<void(const QString& text)> Tell;

private:
    void Search(int from);
    std::unique_ptr<Ui::TFindForm1> ui_;
    const TStringsEx& view_;
    std::function<int()> focused_;
    int last_ = -1;
};

} // namespace muralto
