#pragma once
// A pattern editor's controls bound to the pattern keys (OptListKeys), the rows muraltoctl
// sets them by: each control shows its key's value and writes it into the pattern as soon
// as the user changes it, so the editors and the command share one validation. A refused
// value is said (the key's message) and the controls show the pattern's values again.
//
// Usage, in an editor's constructor, a table of its controls by object name:
//   Bindings().BindRows(form, {{"FrameCheck", "frame"},
//                              {"MarginXSpin", "marginx"},
//                              {"FrameColorButton", "framecolor", baColour}});
//   Bindings().Enables(ui_->ShadowCheck, ui_->ItalicShadowCheck);
// The editor loads them when a pattern is chosen (Load).
#include "OptList.h"
#include "base/PatternKind.h"

#include <QColor>
#include <QIcon>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QAbstractSlider;
class QWidget;

namespace muralto {

// How a control shows its key.
enum TBindAs {
    baValue,      // a box (0|1), a number, a drop-down's item data or index, a text
    baInverted,   // a box checked for 0
    baLetter,     // a box of one letter of the key (the date's "parts")
    baColour,     // a swatch button opening the colour dialog
    baFontDialog, // a button opening the font dialog (face, size, style)
    baFontFamily  // a drop-down of the installed faces
};
struct TKeyControl {
    const char* control; // object name
    const char* key;
    TBindAs as = baValue;
    char letter = 0;
};

class TKeyBindings : public QObject {
    Q_OBJECT
public:
    // current: the pattern being edited (null: none); changed: told after each write.
    TKeyBindings(TPatternKind kind, std::function<TOptionItem*()> current,
                 std::function<void()> changed, QObject* parent = nullptr);

    // The controls of a form by the table; raises for a name the form does not have.
    void BindRows(QWidget* form, const std::vector<TKeyControl>& rows);

    // A box of a 0|1 key (inverted: checked is 0).
    void Bind(QCheckBox* box, const char* key, bool inverted = false);
    // A box that puts its letter into a key of letters ("parts": y, m, d).
    void BindLetter(QCheckBox* box, const char* key, char letter);
    // A number key, in a spin box or a slider.
    void Bind(QSpinBox* spin, const char* key);
    void Bind(QAbstractSlider* slider, const char* key);
    // A drop-down: the value is the item's data when it has some, else its index.
    void Bind(QComboBox* combo, const char* key);
    // The font's face: installed Japanese faces first, then the others; a stored face that
    // is not installed is shown at the top.
    void BindFontFamily(QComboBox* combo, const char* key = "font");
    // A text key, written at each edit.
    void Bind(QLineEdit* edit, const char* key);
    // A colour key: the button shows a swatch and opens the colour dialog.
    void BindColour(QAbstractButton* button, const char* key);
    // The font dialog (installed fonts): face, size and style; its colour is ignored.
    void BindFontDialog(QAbstractButton* button);
    // After a write of key, again is written again from its control: a key that also
    // changes another (the date's "parts" and "format" switch "useformat").
    void Keep(const char* key, const char* again);
    // dependent is enabled while box is checked.
    void Enables(QCheckBox* box, QWidget* dependent);

    // Shows the item's values in every control.
    void Load(TOptionItem* item);
    // Sets a key of the current pattern; false, with the message shown and the controls
    // restored, when the value is refused.
    bool Write(const std::string& key, const std::string& value);

private:
    struct Binding {
        QObject* control;
        std::string key;
        // The control's value as the key takes it, and the key's value shown.
        std::function<std::string()> value;
        std::function<void(const std::string&)> show;
    };
    void Add(QObject* control, const char* key, std::function<std::string()> value,
             std::function<void(const std::string&)> show);
    // The control's value written (with what its key keeps).
    void Changed(const Binding& binding);
    void UpdateDependents();
    std::string ValueOf(const std::string& key) const;

    TPatternKind kind_;
    std::function<TOptionItem*()> current_;
    std::function<void()> changed_;
    std::vector<Binding> bindings_;
    std::vector<std::pair<std::string, std::string>> keeps_;
    std::vector<std::pair<QCheckBox*, QWidget*>> dependents_;
    bool loading_ = false;
};

// A pattern colour (0x00BBGGRR) as Qt's, and back.
QColor ColourOf(uint32_t colour);
uint32_t PatternColour(const QColor& colour);
// A swatch of the colour for a button.
QIcon Swatch(const QColor& colour);

} // namespace muralto
