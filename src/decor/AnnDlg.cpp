/*
 * Assembles the date pattern editor from the shared style fields and a designer form, and binds
 * their widgets to the pattern's keys. The format sample is refreshed both when a pattern loads
 * and as the format field is edited.
 */
#include "AnnDlg.h"

#include "KeyBindings.h"
#include "PatternStyle.h"
#include "platform/Services.h"
#include "settings/DateFormat.h"
#include "ui_AnnDlg.h"

namespace muralto {

TAnnoDlg::TAnnoDlg(const TPatternEditorServices& services, QWidget* parent)
    : TPatternEditor(pkDate, AnnoList(), services, parent), ui_(std::make_unique<Ui::TAnnoDlg>()) {
    AddFields(new TPatternStyle(Bindings(), psColours | psAlphaSwitch));
    QWidget* form = AddFields(new QWidget);
    ui_->setupUi(form);
    // The three part boxes write the one "parts" key, each through its letter y, m or d.
    Bindings().BindRows(form, {{"ADCheck", "parts", baLetter, 'y'},
                               {"MonthCheck", "parts", baLetter, 'm'},
                               {"DayCheck", "parts", baLetter, 'd'},
                               {"SeparatorEdit", "separator"},
                               {"FormatCheck", "useformat"},
                               {"FormatEdit", "format"}});
    // The parts and the format each switch between them: the box says which is used.
    Bindings().Keep("parts", "useformat");
    Bindings().Keep("format", "useformat");
    connect(ui_->FormatEdit, &QLineEdit::textChanged, this, &TAnnoDlg::ShowFormatSample);
    AddPreviewParts({{"カレンダー", 3, 2}, {"ファイル名", 4, 8}, {"エフェクト", 5, 1}});
    Start();
}

TAnnoDlg::~TAnnoDlg() = default;

void TAnnoDlg::LoadFields(TOptionItem*) {
    ShowFormatSample();
}

void TAnnoDlg::ShowFormatSample() {
    // The sample formats the field's text as typed, whether or not the format is in use, and uses
    // the platform clock's current time rather than a change's moment.
    ui_->FormatSample->setText(QString::fromStdString(
        FormatDateTime(ui_->FormatEdit->text().toStdString(), Platform().clock->Now())));
}

} // namespace muralto

#include "moc_AnnDlg.cpp"
