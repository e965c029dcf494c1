#pragma once
// The date pattern editor ("西暦描画パターン編集ダイアログ"): the shared look of a
// decoration, the parts shown (year, month, day) with their separator, or a date format,
// whose field shows today's date formatted with it as it is typed.
#include "PatternEditor.h"

#include <memory>

namespace Ui {
class TAnnoDlg;
}

namespace muralto {

class TAnnoDlg : public TPatternEditor {
    Q_OBJECT
public:
    explicit TAnnoDlg(const TPatternEditorServices& services, QWidget* parent = nullptr);
    ~TAnnoDlg() override;

protected:
    void LoadFields(TOptionItem* item) override;

private:
    void ShowFormatSample();
    std::unique_ptr<Ui::TAnnoDlg> ui_;
};

} // namespace muralto
