/*
 * Searches the names of the shown list for a text and runs the find window's buttons. A new search
 * starts at the focused row and a next search at the row after the last hit. Each hit is stored
 * and handed to OnFound, and a miss is reported through Tell.
 */
#include "FindForm.h"

#include "BufViewModel.h"

#include "ui_FindForm.h"

#include <QMessageBox>

namespace muralto {

int FindRow(const TStringsEx& view, const QString& text, int from, bool caseSensitive, bool whole,
            bool wrap) {
    const int count = view.Count();
    if (text.isEmpty() || count == 0)
        return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto matches = [&](int row) {
        const QString name = ShownName(view.items[size_t(row)].path);
        return whole ? name.compare(text, cs) == 0 : name.contains(text, cs);
    };
    // Clamping lets an out-of-range start still scan. With count 5 and from 7, the first loop
    // checks no row, and a wrapping search then covers rows 0 to 4.
    from = std::clamp(from, 0, count);
    for (int row = from; row < count; ++row)
        if (matches(row))
            return row;
    if (wrap)
        for (int row = 0; row < from; ++row)
            if (matches(row))
                return row;
    return -1;
}

TFindForm1::TFindForm1(const TStringsEx& view, std::function<int()> focused, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui_(std::make_unique<Ui::TFindForm1>()),
      view_(view), focused_(std::move(focused)) {
    ui_->setupUi(this);
    Tell = [this](const QString& text) { QMessageBox::information(this, "Muralto", text); };
    connect(ui_->StartButton, &QPushButton::clicked, this, &TFindForm1::StartSearch);
    connect(ui_->NextButton, &QPushButton::clicked, this, &TFindForm1::NextSearch);
    connect(ui_->CloseButton, &QPushButton::clicked, this, [this] {
        ui_->FindEdit->clear();
        // Forgetting the last hit makes the next opening start over, and Next stays disabled until
        // a search hits again.
        last_ = -1;
        ui_->NextButton->setEnabled(false);
        hide();
    });
}

TFindForm1::~TFindForm1() = default;

void TFindForm1::StartSearch() {
    // With no focus callback, or a negative focused row, the search starts at row 0.
    Search(std::max(focused_ ? focused_() : 0, 0));
}

void TFindForm1::NextSearch() {
    Search(last_ + 1);
}

void TFindForm1::Search(int from) {
    const int row = FindRow(view_, ui_->FindEdit->text(), from, ui_->CaseCheck->isChecked(),
                            ui_->WholeCheck->isChecked(), ui_->WarpCheck->isChecked());
    if (row < 0) {
        Tell("検索文字列は見つかりませんでした。");
        return;
    }
    last_ = row;
    ui_->NextButton->setEnabled(true);
    if (OnFound)
        OnFound(row);
}

} // namespace muralto

#include "moc_FindForm.cpp"
