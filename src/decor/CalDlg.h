#pragma once
// The calendar pattern editor ("カレンダー描画"): the shared look of a decoration, the
// calendar's type (the month grid or the strip of days, the position list relabelled to
// match), its spacing, and its colours (today, each weekday, holidays, outline, shadow)
// chosen in the colour dialog from a list.
#include "PatternEditor.h"

#include <memory>

namespace Ui {
class TCalenderDlg;
}

namespace muralto {

class TPatternStyle;

class TCalenderDlg : public TPatternEditor {
    Q_OBJECT
public:
    explicit TCalenderDlg(const TPatternEditorServices& services, QWidget* parent = nullptr);
    ~TCalenderDlg() override;

    // "色選択" and a double click: the colour dialog for a row of the colour list.
    void ChooseColour(int row);

protected:
    void LoadFields(TOptionItem* item) override;

private:
    // The position list's captions for the pattern's type, its index kept.
    void ShowPositions();
    void ShowColours();

    std::unique_ptr<Ui::TCalenderDlg> ui_;
    TPatternStyle* style_ = nullptr;
};

} // namespace muralto
