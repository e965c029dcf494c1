/*
 * Moves values between option-dialog controls and the settings store. Every control with a
 * "setting" property below the root is found and its binding parsed into a name and an optional
 * flag bit. It is then read or written according to its widget type. LoadControls also sets spin
 * box and slider ranges from the table, and a control of a type not handled here is ignored both
 * ways.
 */
#include "SettingBind.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

namespace muralto {

namespace {

struct Binding {
    std::string name;
    int bit = -1; // a flag of a flag set, or -1 for a whole value
};

// With no colon the whole text is the name and bit stays -1; "SystemBools:VerticalBar" splits at
// the first colon into the set "SystemBools" and the bit SettingFlagBit gives for "VerticalBar".
Binding BindingOf(const QWidget* control) {
    const QString text = control->property("setting").toString();
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return {text.toStdString()};
    const std::string set = text.left(colon).toStdString();
    return {set, SettingFlagBit(set, text.mid(colon + 1).toStdString())};
}

int64_t ReadValue(TSetting& s, const Binding& b) {
    return b.bit < 0 ? SettingNumber(s, b.name) : SettingFlag(s, b.name, b.bit);
}

void WriteValue(TSetting& s, const Binding& b, int64_t value) {
    if (b.bit < 0)
        SetSettingNumber(s, b.name, value);
    else
        SetSettingFlag(s, b.name, b.bit, value != 0);
}

int PropertyOr(const QWidget* control, const char* name, int otherwise) {
    const QVariant v = control->property(name);
    return v.isValid() ? v.toInt() : otherwise;
}

// What a spin box shows, clamped to its range: a value typed or pasted past the validator
// (Qt keeps the last valid one, or jumps to the minimum) is taken as the nearest allowed.
int TypedValue(const QSpinBox* spin) {
    bool number = false;
    // With a range of 1 to 12, a typed "40" gives 12 and "-3" gives 1; text that is not a number
    // keeps value().
    const int typed = spin->cleanText().toInt(&number);
    return number ? std::clamp(typed, spin->minimum(), spin->maximum()) : spin->value();
}

template <class Visit> void ForEachBound(QWidget* root, Visit visit) {
    // findChildren searches all descendants by default, so controls inside group boxes or tab
    // pages are bound too.
    for (QWidget* control : root->findChildren<QWidget*>())
        if (control->property("setting").isValid())
            visit(control, BindingOf(control));
}

} // namespace

void LoadControls(QWidget* root, TSetting& setting) {
    ForEachBound(root, [&](QWidget* control, const Binding& b) {
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(QString::fromStdString(SettingText(setting, b.name)));
            return;
        }
        const int64_t value = ReadValue(setting, b);
        // A flag binding is shown in a 0-to-1 range; a whole value takes its range from the table.
        const TSettingRange range = b.bit < 0 ? SettingRange(b.name) : TSettingRange{0, 1};
        if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            // Several radio buttons can share one setting, each with its own "settingValue": only
            // the one matching the stored value is checked.
            radio->setChecked(value == PropertyOr(radio, "settingValue", 1));
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(value != 0);
        } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            spin->setRange(int(range.low), int(range.high));
            spin->setValue(int(value));
            // When editing ends, the typed text is replaced by its clamped value, so what is shown
            // matches what StoreControls writes.
            QObject::connect(spin, &QSpinBox::editingFinished, spin,
                             [spin] { spin->setValue(TypedValue(spin)); });
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            slider->setRange(int(range.low), int(range.high));
            slider->setValue(int(value));
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            const int scale = PropertyOr(combo, "settingScale", 1);
            const int offset = PropertyOr(combo, "settingOffset", 0);
            // With settingScale 10 and settingOffset 10, a stored 30 selects position 2; a
            // position outside the list leaves no selection.
            const int position = int((value - offset) / scale);
            combo->setCurrentIndex(position >= 0 && position < combo->count() ? position : -1);
        }
    });
}

void StoreControls(QWidget* root, TSetting& setting) {
    ForEachBound(root, [&](QWidget* control, const Binding& b) {
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            SetSettingText(setting, b.name, edit->text().toStdString());
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            // An unchecked radio writes nothing, so within a group bound to one setting only the
            // checked button sets it.
            if (radio->isChecked())
                WriteValue(setting, b, PropertyOr(radio, "settingValue", 1));
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            WriteValue(setting, b, box->isChecked());
        } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            WriteValue(setting, b, TypedValue(spin));
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            WriteValue(setting, b, slider->value());
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // With no selection the stored value stays; otherwise position 2 with scale 10 and
            // offset 10 writes 30, the inverse of LoadControls.
            if (combo->currentIndex() >= 0)
                WriteValue(setting, b,
                           int64_t(combo->currentIndex()) * PropertyOr(combo, "settingScale", 1) +
                               PropertyOr(combo, "settingOffset", 0));
        }
    });
}

} // namespace muralto
