#pragma once
// The group dialog: the user groups in a drop-down list, with "新規", "削除" and "編集",
// and OK to switch to the selected group (asking whether to save the one in use first).
// Deleting removes a group's settings and data folder at once; the rest stays in memory
// until the store is saved.
#include "Options.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TUserSelect;
}

namespace muralto {

class TUserSelect : public QDialog {
    Q_OBJECT
public:
    // saveData writes the data files and settings of the group in use before a switch.
    TUserSelect(TSetting& setting, std::function<void()> saveData, QWidget* parent = nullptr);
    ~TUserSelect() override;

    void NewClick();
    void EditClick();
    void DeleteClick();
    void OkClick();
    std::string SelectedGroup() const;
    void SelectGroup(const std::string& name);

protected:
    void done(int result) override;

private:
    void AddGroupItem(const std::string& name);
    void ShowSelected();
    std::unique_ptr<Ui::TUserSelect> ui_;
    TSetting& setting_;
    std::function<void()> saveData_;
    std::string opening_; // the group in use when the dialog opened; empty once deleted
};

} // namespace muralto
