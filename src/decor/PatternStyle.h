#pragma once
// The look every decoration pattern shares, as its editors show it: the font (face, size,
// the font dialog), the text, outline and shadow colours, the outline and the shadow
// (slanted or not), the transparency and the position with its margins, each bound to its
// pattern key. An editor puts it into its fields panel beside its own controls.
//
// Usage: new TPatternStyle(Bindings(), psColours | psAlphaSwitch, FieldsPanel());
// The calendar, which has its own colour list and no transparency switch, passes 0 and
// relabels PositionCombo() for its strip.
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace Ui {
class TPatternStyle;
}

namespace muralto {

class TKeyBindings;

enum TPatternStylePart : unsigned {
    psColours = 1,    // "描画色", "縁の色", "影の色"
    psAlphaSwitch = 2 // "透明度" switches the transparency on ("layered")
};

class TPatternStyle : public QWidget {
    Q_OBJECT
public:
    TPatternStyle(TKeyBindings& bindings, unsigned parts, QWidget* parent = nullptr);
    ~TPatternStyle() override;

    QComboBox* PositionCombo() const;
    QGroupBox* ColourGroup() const;

private:
    std::unique_ptr<Ui::TPatternStyle> ui_;
};

} // namespace muralto
