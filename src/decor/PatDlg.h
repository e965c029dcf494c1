#pragma once
// The pattern chooser: the names of one pattern list; "開く(&O)" or a double click gives
// the selected name, "キャンセル" nothing.
#include "base/PatternKind.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class TPattenDlg;
}

namespace muralto {

class TPattenDlg : public QDialog {
    Q_OBJECT
public:
    // names: the list of that kind, in its order (the effect list is above the decorations,
    // so the caller hands them in).
    TPattenDlg(TPatternKind kind, const std::vector<std::string>& names, QWidget* parent = nullptr);
    ~TPattenDlg() override;

    TPatternKind Kind() const { return kind_; }
    // Shows the chooser modally: the chosen name, or none.
    std::optional<std::string> Execute();
    // The name of the selected row; none without one.
    std::optional<std::string> Selected() const;

private:
    std::unique_ptr<Ui::TPattenDlg> ui_;
    TPatternKind kind_;
};

} // namespace muralto
