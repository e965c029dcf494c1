/*
 * Edits which tool buttons the bar shows and in what order, using two list widgets. Each item
 * carries its button number, 1 to 13, in its user data, and the left list holds all thirteen in
 * number order, so row n minus 1 is button n. Click buttons, move buttons and drags on either
 * list's viewport all go through AddButton, RemoveShown and MoveShown, which do their own range
 * and duplicate checks; OK turns the right list into ButtonsEx and Buttons.
 */
#include "ButonPal.h"

#include "controls/ResourceLibrary.h"
#include "ui_ButonPal.h"

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>

namespace muralto {

namespace {

// number must be 1 to 13, as it indexes the names.
QListWidgetItem* ButtonItem(int number, const QIcon& icon) {
    auto* item = new QListWidgetItem(icon, kToolButtonNames[number - 1]);
    item->setData(Qt::UserRole, number);
    return item;
}

// No item gives 0, which AddButton refuses.
int NumberOf(const QListWidgetItem* item) {
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

} // namespace

TButtonPalette::TButtonPalette(TSetting& setting, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TButtonPalette>()), setting_(setting) {
    ui_->setupUi(this);
    std::vector<QIcon> icons(13);
    try {
        const TButtonResource glyphs;
        for (int i = 0; i < 13; ++i)
            icons[size_t(i)] = glyphs.Picture(i);
    } catch (const std::exception&) {
        // Names alone without the resource bundle.
    }
    for (int number = 1; number <= 13; ++number)
        ui_->AvailableList->addItem(ButtonItem(number, icons[size_t(number - 1)]));
    // Stored slots outside 1 to 13, such as unused zeros, are skipped, and AddButton drops
    // repeats.
    for (const uint8_t number : setting_.ButtonsEx)
        if (number >= 1 && number <= 13)
            AddButton(number);
    for (QListWidget* list : {ui_->AvailableList, ui_->ShownList})
        list->viewport()->installEventFilter(this);
    connect(ui_->AddButton, &QPushButton::clicked, this,
            [this] { AddButton(NumberOf(ui_->AvailableList->currentItem())); });
    connect(ui_->DeleteButton, &QPushButton::clicked, this,
            [this] { RemoveShown(ui_->ShownList->currentRow()); });
    // Each move button computes a target row; MoveShown ignores targets off the list, so Up on the
    // first row does nothing.
    auto move = [this](QPushButton* button, auto target) {
        connect(button, &QPushButton::clicked, this, [this, target] {
            const int row = ui_->ShownList->currentRow();
            MoveShown(row, target(row, ui_->ShownList->count()));
        });
    };
    move(ui_->TopButton, [](int, int) { return 0; });
    move(ui_->UpButton, [](int row, int) { return row - 1; });
    move(ui_->DownButton, [](int row, int) { return row + 1; });
    move(ui_->BottomButton, [](int, int count) { return count - 1; });
    connect(ui_->OKButton, &QPushButton::clicked, this, &TButtonPalette::OkClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TButtonPalette::~TButtonPalette() = default;

QListWidget* TButtonPalette::AvailableList() const {
    return ui_->AvailableList;
}

QListWidget* TButtonPalette::ShownList() const {
    return ui_->ShownList;
}

std::vector<int> TButtonPalette::Shown() const {
    std::vector<int> numbers;
    for (int row = 0; row < ui_->ShownList->count(); ++row)
        numbers.push_back(NumberOf(ui_->ShownList->item(row)));
    return numbers;
}

void TButtonPalette::AddButton(int number, int beforeRow) {
    if (number < 1 || number > 13)
        return;
    for (const int shown : Shown())
        if (shown == number)
            return;
    // The icon is taken from the left list, where this button sits at row number minus 1.
    const QIcon icon = ui_->AvailableList->item(number - 1)->icon();
    const int row =
        beforeRow < 0 || beforeRow > ui_->ShownList->count() ? ui_->ShownList->count() : beforeRow;
    ui_->ShownList->insertItem(row, ButtonItem(number, icon));
    ui_->ShownList->setCurrentRow(row);
}

void TButtonPalette::RemoveShown(int row) {
    if (row >= 0 && row < ui_->ShownList->count())
        delete ui_->ShownList->takeItem(row);
}

void TButtonPalette::MoveShown(int row, int to) {
    const int count = ui_->ShownList->count();
    if (row < 0 || row >= count || to < 0 || to >= count || to == row)
        return;
    // to is an index after removal: moving row 0 to 2 of three items leaves the item last.
    QListWidgetItem* item = ui_->ShownList->takeItem(row);
    ui_->ShownList->insertItem(to, item);
    ui_->ShownList->setCurrentRow(to);
}

bool TButtonPalette::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QDialog::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    auto* source = qobject_cast<QListWidget*>(drop->source());
    // Drags from any other source are refused and swallowed so the list's own drop handling never
    // sees them.
    if (source != ui_->AvailableList && source != ui_->ShownList) {
        event->ignore();
        return true;
    }
    // Every accepted drag, enter and move included, is shown as a move; only the drop itself
    // changes the lists, and returning true keeps the list widgets from also handling it.
    drop->setDropAction(Qt::MoveAction);
    drop->accept();
    if (type != QEvent::Drop)
        return true;
    const bool ontoShown = watched == ui_->ShownList->viewport();
    QListWidgetItem* under = ui_->ShownList->itemAt(drop->position().toPoint());
    // at is -1 when the drop lands on no item of the right list; it only matters for drops onto
    // that list.
    const int at = under ? ui_->ShownList->row(under) : -1;
    if (source == ui_->AvailableList && ontoShown)
        AddButton(NumberOf(source->currentItem()), at);
    else if (source == ui_->ShownList && !ontoShown)
        RemoveShown(source->currentRow());
    else if (source == ui_->ShownList && ontoShown)
        MoveShown(source->currentRow(), at < 0 ? ui_->ShownList->count() - 1 : at);
    return true;
}

void TButtonPalette::OkClick() {
    setting_.ButtonsEx.fill(0);
    uint16_t mask = 0;
    const std::vector<int> numbers = Shown();
    for (size_t i = 0; i < numbers.size() && i < setting_.ButtonsEx.size(); ++i) {
        setting_.ButtonsEx[i] = uint8_t(numbers[i]);
        // Bit n marks button n, so bit 0 stays unused; buttons 1 and 3 give a mask of 10.
        mask = uint16_t(mask | (1u << numbers[i]));
    }
    setting_.Buttons = mask;
    accept();
}

} // namespace muralto

#include "moc_ButonPal.cpp"
