#pragma once
// The form that creates or edits one user group: its name (a folder and a settings key),
// the user name and the comment. OK checks the name and keeps the form open with a message
// while it cannot be used.
#include "Options.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TUserDataFrom;
}

namespace muralto {

class TUserDataFrom : public QDialog {
    Q_OBJECT
public:
    // openedWith: the group name the form edits (empty when creating one).
    TUserDataFrom(const TUserList& users, const std::string& openedWith, QWidget* parent = nullptr);
    ~TUserDataFrom() override;

    void SetValues(const TUserItem& item);
    std::string GroupName() const;
    std::string UserName() const;
    std::string Comment() const;
    // Why the typed group name cannot be used, in the order the form checks; empty when it can.
    QString Problem() const;

private:
    void OkClick();
    std::unique_ptr<Ui::TUserDataFrom> ui_;
    const TUserList& users_;
    std::string openedWith_;
};

// Shows the form empty; on OK appends the group to the store's list and answers true.
bool CreateGroup(TSetting& setting, QWidget* parent = nullptr);
// Shows the form with the group's values; on OK moves its data folder (and settings) to
// the new name and takes the user name and the comment, and answers true.
bool EditGroup(TSetting& setting, int index, QWidget* parent = nullptr);

} // namespace muralto
