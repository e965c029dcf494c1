/*
 * Runs the group dialog over the store's user list. The combo box holds each group's stored name
 * as item data, and every button looks the selected group up in the list again by that name.
 * opening_ follows the group in use through renames and deletions, so OK knows whether to ask
 * about saving. New, edit and delete change the store at once; only the switch waits for OK, and
 * done refuses to close while no group exists.
 */
#include "Users.h"

#include "UserEdit.h"
#include "controls/ShownNames.h"
#include "platform/Paths.h"
#include "ui_Users.h"

#include <QMessageBox>

namespace muralto {

TUserSelect::TUserSelect(TSetting& setting, std::function<void()> saveData, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TUserSelect>()), setting_(setting),
      saveData_(std::move(saveData)), opening_(setting.CurrentUser) {
    ui_->setupUi(this);
    for (const std::string& name : setting_.Users.GetNames())
        AddGroupItem(name);
    // A group in use that is not in the list leaves the combo box with no selection.
    SelectGroup(opening_);
    // Connected after the first selection, so ShowSelected is called by hand at the end of the
    // constructor.
    connect(ui_->UserCombo, &QComboBox::currentIndexChanged, this, &TUserSelect::ShowSelected);
    connect(ui_->NewButton, &QPushButton::clicked, this, &TUserSelect::NewClick);
    connect(ui_->EditButton, &QPushButton::clicked, this, &TUserSelect::EditClick);
    connect(ui_->DeleteButton, &QPushButton::clicked, this, &TUserSelect::DeleteClick);
    connect(ui_->OKButton, &QPushButton::clicked, this, &TUserSelect::OkClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ShowSelected();
}

TUserSelect::~TUserSelect() = default;

// An item shows its name readably and keeps the bytes it is stored under: a name in
// another encoding would not survive a trip through the shown text.
void TUserSelect::AddGroupItem(const std::string& name) {
    ui_->UserCombo->addItem(ShownName(name), QByteArray::fromStdString(name));
}

std::string TUserSelect::SelectedGroup() const {
    return ui_->UserCombo->currentData().toByteArray().toStdString();
}

void TUserSelect::SelectGroup(const std::string& name) {
    ui_->UserCombo->setCurrentIndex(ui_->UserCombo->findData(QByteArray::fromStdString(name)));
}

void TUserSelect::ShowSelected() {
    const int index = setting_.Users.IndexOf(SelectedGroup());
    // No selection, or a selected name no longer in the list, clears the three fields.
    if (ui_->UserCombo->currentIndex() < 0 || index < 0) {
        ui_->UserNameEdit->clear();
        ui_->CommentEdit->clear();
        ui_->FolderEdit->clear();
        return;
    }
    const TUserItem& item = setting_.Users.Item(index);
    ui_->UserNameEdit->setText(QString::fromStdString(item.UserName));
    ui_->CommentEdit->setText(QString::fromStdString(item.Comment));
    // As the group's folder is spelled on disk: lower-casing it, as the original did for a
    // file system without case, would show a folder that does not exist here.
    ui_->FolderEdit->setText(ShownName(WritableProgramFolder() + "Data/" + item.GroupName()));
}

void TUserSelect::NewClick() {
    if (!CreateGroup(setting_, this))
        return;
    // CreateGroup appends, so the new group is the last item of the list.
    const std::string name = setting_.Users.Item(setting_.Users.Count() - 1).GroupName();
    AddGroupItem(name);
    SelectGroup(name);
}

void TUserSelect::EditClick() {
    const int row = ui_->UserCombo->currentIndex();
    const int index = setting_.Users.IndexOf(SelectedGroup());
    if (row < 0 || index < 0)
        return;
    const std::string before = setting_.Users.Item(index).GroupName();
    if (!EditGroup(setting_, index, this))
        return;
    const std::string after = setting_.Users.Item(index).GroupName();
    // opening_ follows a rename of the group in use, so reselecting it after a later delete finds
    // it under its new name.
    if (opening_ == before)
        opening_ = after;
    ui_->UserCombo->setItemText(row, ShownName(after));
    // The item data is replaced too, because lookups go by the stored bytes, not by the shown
    // text.
    ui_->UserCombo->setItemData(row, QByteArray::fromStdString(after));
    ShowSelected();
}

void TUserSelect::DeleteClick() {
    const int row = ui_->UserCombo->currentIndex();
    const int index = setting_.Users.IndexOf(SelectedGroup());
    if (row < 0 || index < 0)
        return;
    const std::string name = setting_.Users.Item(index).GroupName();
    // Ours: the folder that goes is named, since its pictures' data go with it.
    const QString question = QString("このユーザーグループを削除してよろしいですか？\r\n\r\n"
                                     "データフォルダ %1 はゴミ箱に移動されます。")
                                 .arg(ShownName(WritableProgramFolder() + "Data/" + name));
    if (QMessageBox::warning(this, "Muralto", question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The combo row goes before the store entry, and the ShowSelected call at the end refreshes
    // the fields for whatever is selected then.
    ui_->UserCombo->removeItem(row);
    setting_.DeleteUser(index);
    // Deleting another group puts the selection back on the group in use. Deleting the group in
    // use selects the first group left, if any, and clears opening_.
    if (name != opening_) {
        SelectGroup(opening_);
    } else {
        ui_->UserCombo->setCurrentIndex(ui_->UserCombo->count() > 0 ? 0 : -1);
        opening_.clear();
    }
    ShowSelected();
}

void TUserSelect::OkClick() {
    const std::string selected = SelectedGroup();
    if (ui_->UserCombo->currentIndex() < 0 || setting_.Users.IndexOf(selected) < 0) {
        QMessageBox::critical(this, "Muralto", "ユーザーグループを選択して下さい。");
        return;
    }
    // Picking the group already in use closes without switching; this shortcut is skipped once
    // opening_ is empty.
    if (selected == setting_.CurrentUser && !opening_.empty()) {
        accept();
        return;
    }
    if (!opening_.empty()) {
        // Yes saves first (when a save function was given) and then switches, and No switches
        // without saving. Cancel or closing the box keeps the dialog open. With opening_ empty
        // there is nothing in use to save, so no question is asked.
        const auto answer =
            QMessageBox::information(this, "Muralto",
                                     "ユーザーグループが変更されようとしています。\r\n"
                                     "現在のグループの設定やバッファを保存してから変更しますか？",
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes && saveData_)
            saveData_();
        else if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return;
    }
    setting_.SelectUser(selected);
    QMessageBox::information(this, "Muralto", "ユーザーグループが変更されました。");
    accept();
}

void TUserSelect::done(int result) {
    // OK, Cancel, Escape and the window's close button all pass through done, so the dialog cannot
    // be left while the list has no group.
    if (setting_.Users.Count() == 0) {
        QMessageBox::critical(this, "Muralto",
                              "ユーザーグループがありません。\r\n"
                              "「新規」ボタンを押してユーザーグループを作成して下さい。");
        return;
    }
    QDialog::done(result);
}

} // namespace muralto

#include "moc_Users.cpp"
