/*
 * Builds the calendar pattern editor: the shared style fields, whose position list this file
 * relabels, and a designer form for type, spacing and colours. Loading a pattern refreshes the
 * position captions and the colour swatches. Choosing a colour writes it back as hex text through
 * the bindings and repaints the swatches.
 */
#include "CalDlg.h"

#include "KeyBindings.h"
#include "OptListKeys.h"
#include "PatternStyle.h"
#include "ui_CalDlg.h"

#include <QColorDialog>
#include <QComboBox>
#include <QSignalBlocker>

#include <cstdio>

namespace muralto {

namespace {

// The colour list's rows and the keys they set.
struct TColourRow {
    const char* caption;
    const char* key;
};
// ShowColours and ChooseColour index this table with the list widget's row, so the list's rows
// must be added from it in this order, as the constructor does.
constexpr TColourRow kColours[] = {
    {"当日", "today"},     {"日曜日", "sunday"},    {"月曜日", "monday"},
    {"火曜日", "tuesday"}, {"水曜日", "wednesday"}, {"木曜日", "thursday"},
    {"金曜日", "friday"},  {"土曜日", "saturday"},  {"祝日、祭日", "holiday"},
    {"縁", "framecolor"},  {"影", "shadowcolor"},
};

const char* const kGridPositions[] = {"左上", "左下", "中央", "右上", "右下"};
const char* const kStripPositions[] = {"左", "右", "上", "下"};

uint32_t ColourValue(const std::string& text) {
    // Colours are stored as hex text; base 16 also accepts a leading "0x" such as Hex writes, and
    // std::stoul throws on text that holds no number.
    return uint32_t(std::stoul(text, nullptr, 16));
}

std::string Hex(const QColor& colour) {
    char text[16];
    // Gives "0x" and six upper-case hex digits, e.g. 0x00FF80.
    std::snprintf(text, sizeof text, "0x%06X", unsigned(PatternColour(colour)));
    return text;
}

} // namespace

TCalenderDlg::TCalenderDlg(const TPatternEditorServices& services, QWidget* parent)
    : TPatternEditor(pkCalendar, CalenderList(), services, parent),
      ui_(std::make_unique<Ui::TCalenderDlg>()) {
    style_ = new TPatternStyle(Bindings(), 0);
    AddFields(style_);
    QWidget* form = AddFields(new QWidget);
    ui_->setupUi(form);
    ui_->TypeCombo->setItemData(0, "grid");
    ui_->TypeCombo->setItemData(1, "strip");
    Bindings().BindRows(
        form, {{"TypeCombo", "type"}, {"HSpaceSpin", "hspace"}, {"VSpaceSpin", "vspace"}});
    connect(ui_->TypeCombo, &QComboBox::currentIndexChanged, this, &TCalenderDlg::ShowPositions);
    for (const TColourRow& row : kColours)
        ui_->ColorList->addItem(row.caption);
    ui_->ColorList->setCurrentRow(0);
    connect(ui_->ColorSelectButton, &QPushButton::clicked, this,
            [this] { ChooseColour(ui_->ColorList->currentRow()); });
    connect(ui_->ColorList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ChooseColour(ui_->ColorList->row(item)); });
    Start();
}

TCalenderDlg::~TCalenderDlg() = default;

void TCalenderDlg::LoadFields(TOptionItem*) {
    ShowPositions();
    ShowColours();
}

void TCalenderDlg::ShowPositions() {
    const TOptionItem* item = Current();
    QComboBox* combo = style_->PositionCombo();
    // Relabelled, not chosen: the pattern's position stays (4 draws no strip).
    const QSignalBlocker quiet(combo);
    combo->clear();
    if (item && PatternKeyValue(pkCalendar, *item, "type") == "strip")
        for (const char* caption : kStripPositions)
            combo->addItem(caption);
    else
        for (const char* caption : kGridPositions)
            combo->addItem(caption);
    // The pattern's stored position is selected again under the new captions; with no pattern the
    // first entry is.
    combo->setCurrentIndex(item ? std::stoi(PatternKeyValue(pkCalendar, *item, "position")) : 0);
}

void TCalenderDlg::ShowColours() {
    const TOptionItem* item = Current();
    for (int row = 0; row < ui_->ColorList->count(); ++row)
        ui_->ColorList->item(row)->setIcon(item ? Swatch(ColourOf(ColourValue(PatternKeyValue(
                                                      pkCalendar, *item, kColours[row].key))))
                                                : QIcon());
}

void TCalenderDlg::ChooseColour(int row) {
    const TOptionItem* item = Current();
    // No pattern, or a row outside the list such as -1 when nothing is selected, does nothing.
    if (!item || row < 0 || row >= ui_->ColorList->count())
        return;
    const char* key = kColours[row].key;
    const QColor chosen =
        QColorDialog::getColor(ColourOf(ColourValue(PatternKeyValue(pkCalendar, *item, key))), this,
                               kColours[row].caption, QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour; the swatches repaint only when the write
    // succeeds.
    if (chosen.isValid() && Bindings().Write(key, Hex(chosen)))
        ShowColours();
}

} // namespace muralto

#include "moc_CalDlg.cpp"
