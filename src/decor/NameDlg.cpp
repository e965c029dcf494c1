/*
 * Assembles the file-name pattern editor over the file-name list: the shared style fields, then
 * the dialog's name options bound to the pattern's keys, then the preview parts, and starts it.
 */
#include "NameDlg.h"

#include "KeyBindings.h"
#include "PatternStyle.h"
#include "ui_NameDlg.h"

namespace muralto {

TDrawNameDlg::TDrawNameDlg(const TPatternEditorServices& services, QWidget* parent)
    : TPatternEditor(pkFileName, DrawNameList(), services, parent),
      ui_(std::make_unique<Ui::TDrawNameDlg>()) {
    AddFields(new TPatternStyle(Bindings(), psColours | psAlphaSwitch));
    ui_->setupUi(AddFields(new QWidget));
    // The first row is bound inverted, so a checked box stores fullpath as 0.
    Bindings().BindRows(ui_->NameGroup, {{"FileNameOnlyCheck", "fullpath", baInverted},
                                         {"HideExtCheck", "hideext"}});
    Bindings().Enables(ui_->FileNameOnlyCheck, ui_->HideExtCheck);
    AddPreviewParts({{"西暦", 6, 4}, {"カレンダー", 7, 2}, {"エフェクト", 8, 1}});
    Start();
}

TDrawNameDlg::~TDrawNameDlg() = default;

} // namespace muralto

#include "moc_NameDlg.cpp"
