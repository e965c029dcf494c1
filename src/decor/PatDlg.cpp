/*
 * Fills the list with the given names for display, keeping each name's own bytes in the row's user
 * data so the caller gets back exactly what it passed in. Execute runs the dialog modally. When
 * the dialog ends accepted, Execute reads the current row through Selected. A rejected dialog or a
 * missing current row yields none.
 */
#include "PatDlg.h"

#include "controls/ShownNames.h"
#include "ui_PatDlg.h"

namespace muralto {

TPattenDlg::TPattenDlg(TPatternKind kind, const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TPattenDlg>()), kind_(kind) {
    ui_->setupUi(this);
    // Shown converted, handed back with the name's own bytes.
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(ShownName(name), ui_->PatternList);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
    }
    // On an empty list row 0 does not exist, so no item is current and the disabled Open button
    // cannot accept.
    ui_->PatternList->setCurrentRow(0);
    ui_->OpenButton->setEnabled(!names.empty());
    connect(ui_->OpenButton, &QPushButton::clicked, this, [this] {
        if (Selected())
            accept();
    });
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A double click accepts without the Selected check, but Execute still returns Selected's
    // result.
    connect(ui_->PatternList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TPattenDlg::~TPattenDlg() = default;

std::optional<std::string> TPattenDlg::Selected() const {
    const QListWidgetItem* item = ui_->PatternList->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(Qt::UserRole).toByteArray().toStdString();
}

std::optional<std::string> TPattenDlg::Execute() {
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return Selected();
}

} // namespace muralto

#include "moc_PatDlg.cpp"
