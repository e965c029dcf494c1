#pragma once
// The file-name pattern editor ("ファイル名描画パターン編集ダイアログ"): the shared look of
// a decoration, and whether the whole path or the name alone is shown, with or without its
// extension.
#include "PatternEditor.h"

#include <memory>

namespace Ui {
class TDrawNameDlg;
}

namespace muralto {

class TDrawNameDlg : public TPatternEditor {
    Q_OBJECT
public:
    explicit TDrawNameDlg(const TPatternEditorServices& services, QWidget* parent = nullptr);
    ~TDrawNameDlg() override;

private:
    std::unique_ptr<Ui::TDrawNameDlg> ui_;
};

} // namespace muralto
