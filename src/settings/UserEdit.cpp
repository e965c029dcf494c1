/*
 * Runs the group form. The constructor wires the name field and the buttons, and OK validates
 * through Problem, closing the form only when Problem answers empty. CreateGroup and EditGroup
 * show the form modally and copy its fields into the store only when it is accepted. The form
 * keeps the group list and the name it was opened with for the duplicate check.
 */
#include "UserEdit.h"

#include "controls/ShownNames.h"
#include "ui_UserEdit.h"

#include <QMessageBox>

namespace muralto {

TUserDataFrom::TUserDataFrom(const TUserList& users, const std::string& openedWith, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TUserDataFrom>()), users_(users),
      openedWith_(openedWith) {
    ui_->setupUi(this);
    // A group name is a folder name: no input method composing into it.
    ui_->GroupEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui_->GroupEdit->setFocus();
    // Leaving the field trims the name, so spaces around it do not become part of a folder name.
    connect(ui_->GroupEdit, &QLineEdit::editingFinished, this,
            [this] { ui_->GroupEdit->setText(ui_->GroupEdit->text().trimmed()); });
    connect(ui_->OKButton, &QPushButton::clicked, this, &TUserDataFrom::OkClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TUserDataFrom::~TUserDataFrom() = default;

void TUserDataFrom::SetValues(const TUserItem& item) {
    ShowName(ui_->GroupEdit, item.GroupName());
    ui_->UserEdit->setText(QString::fromStdString(item.UserName));
    ui_->CommentEdit->setText(QString::fromStdString(item.Comment));
}

std::string TUserDataFrom::GroupName() const {
    return NameIn(ui_->GroupEdit);
}

std::string TUserDataFrom::UserName() const {
    return ui_->UserEdit->text().toStdString();
}

std::string TUserDataFrom::Comment() const {
    return ui_->CommentEdit->text().toStdString();
}

QString TUserDataFrom::Problem() const {
    const std::string name = GroupName();
    const std::string problem = GroupNameProblem(name);
    // A non-empty name with a forbidden character, a reserved name or too many bytes is reported
    // before any duplicate check.
    if (!name.empty() && !problem.empty())
        return QString::fromStdString(problem);
    // The name the form was opened with is exempt, so editing a group without renaming it passes;
    // IndexOf ignores ASCII letter case, so "Foo" clashes with "foo".
    if (name != openedWith_ && users_.IndexOf(name) >= 0)
        return QString::fromStdString("グループ名「" + name +
                                      "」は既に存在します。\r\n別の名前を設定して下さい。");
    // An empty name reaches this line and returns GroupNameProblem's message for an empty name.
    return QString::fromStdString(problem); // empty, or the message for an empty name
}

void TUserDataFrom::OkClick() {
    // Trimmed again so the check sees the text as GroupName() will return it, whether or not
    // editingFinished has run.
    ui_->GroupEdit->setText(ui_->GroupEdit->text().trimmed());
    if (const QString problem = Problem(); !problem.isEmpty()) {
        QMessageBox::critical(this, "Muralto", problem);
        ui_->GroupEdit->setFocus();
        return;
    }
    accept();
}

bool CreateGroup(TSetting& setting, QWidget* parent) {
    // An empty openedWith exempts no name, so every existing group name is refused.
    TUserDataFrom form(setting.Users, "", parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    setting.AddUser(form.GroupName(), form.UserName(), form.Comment());
    return true;
}

bool EditGroup(TSetting& setting, int index, QWidget* parent) {
    TUserItem& item = setting.Users.Item(index);
    TUserDataFrom form(setting.Users, item.GroupName(), parent);
    form.SetValues(item);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The rename runs first; the user name and comment then go to the item found at index after
    // it.
    setting.RenameUser(index, form.GroupName());
    TUserItem& renamed = setting.Users.Item(index);
    renamed.UserName = form.UserName();
    renamed.Comment = form.Comment();
    return true;
}

} // namespace muralto

#include "moc_UserEdit.cpp"
