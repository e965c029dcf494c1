#pragma once
// The editor of the day and month names and the date and time formats every date text of
// the program uses. OK copies the grids and fields into the names in use; the resets act
// at once (the formats' reset is saved at once, so CANCEL afterwards keeps it).
#include "Options.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TGlobalEdit;
}

namespace muralto {

class TGlobalEdit : public QDialog {
    Q_OBJECT
public:
    // saveData runs after the formats' reset.
    explicit TGlobalEdit(std::function<void()> saveData, QWidget* parent = nullptr);
    ~TGlobalEdit() override;

    void DayResetClick();
    void MonthResetClick();
    void OtherResetClick();
    void OkClick();

private:
    void ShowNames(const TFormatNames& names);
    void ShowFormats(const TFormatNames& names);
    void SeparatorLeft(const char* which);
    std::unique_ptr<Ui::TGlobalEdit> ui_;
    std::function<void()> saveData_;
};

} // namespace muralto
