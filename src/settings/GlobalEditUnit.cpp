/*
 * Edits the shared TFormatNames returned by FormatNames: the day names fill a three-row grid, the
 * month names a two-row grid, and each kFormatFields entry has a line edit named after it with
 * "Edit" appended. The resets write the names in use and the controls together, and the formats'
 * reset also saves through the callback. OK checks the two separators and cuts them to one
 * character before copying every cell and line edit back. CANCEL only closes, so it drops
 * unconfirmed edits but not a reset already applied.
 */
#include "GlobalEditUnit.h"

#include "ui_GlobalEditUnit.h"

#include <QHeaderView>
#include <QMessageBox>

namespace muralto {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Sizes the grid to its labels and lets the columns share the width equally; the cells are filled
// afterwards by ToRow.
void SetUpGrid(QTableWidget* grid, const QStringList& columns, const QStringList& rows) {
    grid->setColumnCount(int(columns.size()));
    grid->setRowCount(int(rows.size()));
    grid->setHorizontalHeaderLabels(columns);
    grid->setVerticalHeaderLabels(rows);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// One new item per column; QTableWidget::setItem deletes any item the cell already held, so
// refilling a row on a reset leaves no old items behind.
template <size_t N>
void ToRow(QTableWidget* grid, int row, const std::array<std::string, N>& names) {
    for (size_t c = 0; c < N; ++c)
        grid->setItem(row, int(c), new QTableWidgetItem(Q(names[c])));
}

// Every cell must already hold an item; the constructor fills all rows through ShowNames before
// the dialog is shown, so the reads find one.
template <size_t N>
void FromRow(const QTableWidget* grid, int row, std::array<std::string, N>& names) {
    for (size_t c = 0; c < N; ++c)
        names[c] = grid->item(row, int(c))->text().toStdString();
}

} // namespace

TGlobalEdit::TGlobalEdit(std::function<void()> saveData, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TGlobalEdit>()), saveData_(std::move(saveData)) {
    ui_->setupUi(this);
    SetUpGrid(ui_->DayGrid, {"日", "月", "火", "水", "木", "金", "土"},
              {"Short", "Long", "Calender"});
    // Column labels "1月" to "12月", one per month.
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QString("%1月").arg(m);
    SetUpGrid(ui_->MonthGrid, months, {"Short", "Long"});
    ShowNames(FormatNames());
    ShowFormats(FormatNames());
    // The pointer to each literal stays valid for the program's life, so the lambda may keep it
    // and pass it to SeparatorLeft later.
    for (const char* which : {"DateSeparator", "TimeSeparator"}) {
        auto* edit = findChild<QLineEdit*>(QString(which) + "Edit");
        connect(edit, &QLineEdit::editingFinished, this, [this, which] { SeparatorLeft(which); });
    }
    connect(ui_->DayResetButton, &QPushButton::clicked, this, &TGlobalEdit::DayResetClick);
    connect(ui_->MonthResetButton, &QPushButton::clicked, this, &TGlobalEdit::MonthResetClick);
    connect(ui_->OtherResetButton, &QPushButton::clicked, this, &TGlobalEdit::OtherResetClick);
    connect(ui_->OKButton, &QPushButton::clicked, this, &TGlobalEdit::OkClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TGlobalEdit::~TGlobalEdit() = default;

void TGlobalEdit::ShowNames(const TFormatNames& names) {
    ToRow(ui_->DayGrid, 0, names.ShortDayNames);
    ToRow(ui_->DayGrid, 1, names.LongDayNames);
    ToRow(ui_->DayGrid, 2, names.CalendarDayNames);
    ToRow(ui_->MonthGrid, 0, names.ShortMonthNames);
    ToRow(ui_->MonthGrid, 1, names.LongMonthNames);
}

void TGlobalEdit::ShowFormats(const TFormatNames& names) {
    for (const auto& [field, member] : kFormatFields)
        findChild<QLineEdit*>(QString(field) + "Edit")->setText(Q(names.*member));
}

// The rows come from a default-built TFormatNames; the names in use change at once, before OK and
// whatever CANCEL does afterwards.
void TGlobalEdit::DayResetClick() {
    const TFormatNames constants;
    FormatNames().ShortDayNames = constants.ShortDayNames;
    FormatNames().LongDayNames = constants.LongDayNames;
    FormatNames().CalendarDayNames = constants.CalendarDayNames;
    ToRow(ui_->DayGrid, 0, constants.ShortDayNames);
    ToRow(ui_->DayGrid, 1, constants.LongDayNames);
    ToRow(ui_->DayGrid, 2, constants.CalendarDayNames);
}

void TGlobalEdit::MonthResetClick() {
    const TFormatNames constants;
    FormatNames().ShortMonthNames = constants.ShortMonthNames;
    FormatNames().LongMonthNames = constants.LongMonthNames;
    ToRow(ui_->MonthGrid, 0, constants.ShortMonthNames);
    ToRow(ui_->MonthGrid, 1, constants.LongMonthNames);
}

// Six format fields get fixed values and their edits are refilled; the grids are left as they are.
void TGlobalEdit::OtherResetClick() {
    TFormatNames& names = FormatNames();
    names.DateSeparator = "/";
    names.ShortDateFormat = "yy/MM/dd";
    names.LongDateFormat = "yyyy'年'M'月'd'日";
    names.TimeSeparator = ":";
    names.TimeAMString = "午前";
    names.TimePMString = "午後";
    ShowFormats(names);
    if (saveData_)
        saveData_();
}

// Runs when a separator edit is left: an empty text is put back to the separator in use with an
// error; otherwise only the first character stays, so "--" becomes "-".
void TGlobalEdit::SeparatorLeft(const char* which) {
    auto* edit = findChild<QLineEdit*>(QString(which) + "Edit");
    if (edit->text().isEmpty()) {
        const bool date = std::string(which) == "DateSeparator";
        edit->setText(Q(date ? FormatNames().DateSeparator : FormatNames().TimeSeparator));
        QMessageBox::critical(this, "Muralto",
                              QString("%1が正しく設定されていません。").arg(which));
        return;
    }
    edit->setText(edit->text().left(1));
}

// Both separators must be non-empty before anything is copied; on an error the dialog stays open
// and the names in use are untouched.
void TGlobalEdit::OkClick() {
    for (const char* which : {"DateSeparator", "TimeSeparator"})
        if (findChild<QLineEdit*>(QString(which) + "Edit")->text().isEmpty()) {
            QMessageBox::critical(this, "Muralto",
                                  QString("%1が正しく設定されていません。").arg(which));
            return;
        }
    for (const char* which : {"DateSeparator", "TimeSeparator"})
        SeparatorLeft(which); // one character, also when the field was not left
    TFormatNames& names = FormatNames();
    FromRow(ui_->DayGrid, 0, names.ShortDayNames);
    FromRow(ui_->DayGrid, 1, names.LongDayNames);
    FromRow(ui_->DayGrid, 2, names.CalendarDayNames);
    FromRow(ui_->MonthGrid, 0, names.ShortMonthNames);
    FromRow(ui_->MonthGrid, 1, names.LongMonthNames);
    // Each format is taken from the edit named after its field, after the separators were cut to
    // one character above, so the stored separators hold one character.
    for (const auto& [field, member] : kFormatFields)
        names.*member = findChild<QLineEdit*>(QString(field) + "Edit")->text().toStdString();
    accept();
}

} // namespace muralto

#include "moc_GlobalEditUnit.cpp"
