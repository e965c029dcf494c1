/*
 * Builds the shared style panel from its form and ties each control to a pattern key through the
 * given bindings, so the panel keeps no pattern state of its own; the parts flags decide whether
 * the colour buttons and the transparency switch are bound or left out.
 */
#include "PatternStyle.h"

#include "KeyBindings.h"
#include "ui_PatternStyle.h"

#include <QLabel>

namespace muralto {

TPatternStyle::TPatternStyle(TKeyBindings& bindings, unsigned parts, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TPatternStyle>()) {
    ui_->setupUi(this);
    // Two rows may name one key: both alpha controls write "alpha", and the face list and the font
    // button both write "font".
    bindings.BindRows(this, {{"FontFamilyCombo", "font", baFontFamily},
                             {"FontSizeSpin", "size"},
                             {"FontButton", "font", baFontDialog},
                             {"FrameCheck", "frame"},
                             {"ShadowCheck", "shadow"},
                             {"ItalicShadowCheck", "italicshadow"},
                             {"AlphaSlider", "alpha"},
                             {"AlphaSpin", "alpha"},
                             {"PositionCombo", "position"},
                             {"MarginXSpin", "marginx"},
                             {"MarginYSpin", "marginy"}});
    bindings.Enables(ui_->ShadowCheck, ui_->ItalicShadowCheck);
    if (parts & psColours)
        bindings.BindRows(this, {{"ColorButton", "color", baColour},
                                 {"FrameColorButton", "framecolor", baColour},
                                 {"ShadowColorButton", "shadowcolor", baColour}});
    else
        ui_->ColourGroup->hide();
    if (parts & psAlphaSwitch) {
        bindings.BindRows(this, {{"AlphaCheck", "layered"}});
        bindings.Enables(ui_->AlphaCheck, ui_->AlphaSlider);
        bindings.Enables(ui_->AlphaCheck, ui_->AlphaSpin);
    } else {
        // Always on: a caption in place of the switch.
        delete ui_->EffectLayout->replaceWidget(ui_->AlphaCheck, new QLabel("透明度", this));
        ui_->AlphaCheck->hide();
    }
}

TPatternStyle::~TPatternStyle() = default;

QComboBox* TPatternStyle::PositionCombo() const {
    return ui_->PositionCombo;
}

QGroupBox* TPatternStyle::ColourGroup() const {
    return ui_->ColourGroup;
}

} // namespace muralto

#include "moc_PatternStyle.cpp"
