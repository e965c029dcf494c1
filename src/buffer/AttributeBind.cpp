/*
 * Binds dialog widgets to the fields of a TDataInf through Qt dynamic properties. The "attribute"
 * property names a row of the attribute key table, optionally followed by ":" and one of its
 * flags. "attributeValue" gives the value a radio button stands for, and "colour" holds a colour
 * button's colour. LoadAttributeControl sets a widget from the data, and StoreAttributeControl
 * writes an enabled widget's state back. AttributeControls collects the bound widgets of a dialog
 * in the order of the key table, so the loads and stores a caller runs over them follow that
 * order.
 */
#include "AttributeBind.h"

#include "DataInfKeys.h"
#include "controls/ShownNames.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

namespace muralto {

namespace {

struct Binding {
    // Points into the AttributeKeys() table; AttributeControls relies on this when it subtracts
    // the table's start to get each row's index.
    const TAttributeKey* row;
    int bit = -1; // a bit of the flags, or -1 for the whole value
};

// Text without a colon binds the whole value of a row; text of the form "row:flag" binds one flag
// bit of that row.
Binding BindingOf(const QWidget* control) {
    const QString text = control->property("attribute").toString();
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return {&AttributeKey(text.toStdString())};
    return {&AttributeKey(text.left(colon).toStdString()),
            AttributeFlag(text.mid(colon + 1).toStdString())};
}

long long ValueOf(const QWidget* control) {
    return control->property("attributeValue").toLongLong();
}

} // namespace

// Red is the low byte: 0x00FF8000 shows as "R:0, G:128, B:255".
QString ColourText(uint32_t colour) {
    return QString::asprintf("R:%d, G:%d, B:%d", int(colour & 0xff), int((colour >> 8) & 0xff),
                             int((colour >> 16) & 0xff));
}

uint32_t ButtonColour(const QWidget* button) {
    return button->property("colour").toUInt();
}

void SetButtonColour(QWidget* button, uint32_t colour) {
    // The top byte is dropped, so the stored property and the text always agree on 24 bits.
    colour &= 0xffffff;
    button->setProperty("colour", colour);
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setText(ColourText(colour));
}

std::vector<QWidget*> AttributeControls(QWidget* root) {
    std::vector<std::pair<long, QWidget*>> bound;
    for (QWidget* control : root->findChildren<QWidget*>())
        if (control->property("attribute").isValid())
            bound.emplace_back(BindingOf(control).row - AttributeKeys().data(), control);
    // Controls are sorted by their row's index in the table. The sort is stable, so several
    // controls on one row, such as a group of radio buttons, keep the order findChildren returned.
    std::stable_sort(bound.begin(), bound.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> controls;
    for (const auto& [order, control] : bound)
        controls.push_back(control);
    return controls;
}

void LoadAttributeControl(QWidget* control, const TDataInf& data) {
    const Binding b = BindingOf(control);
    const TAttributeKey& row = *b.row;
    if (row.text) {
        const QString name = ShownName(data.Names().*row.text);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            ShowName(edit, data.Names().*row.text); // its own bytes come back when left as shown
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // A name that no item matches gives findText -1, which clears the selection.
            combo->setCurrentIndex(combo->findText(name, Qt::MatchExactly));
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            const auto found = list->findItems(name, Qt::MatchExactly);
            list->setCurrentRow(found.isEmpty() ? -1 : list->row(found.first()));
        }
        return;
    }
    // A flag binding reads its single bit as 0 or 1; otherwise the row's whole number is read.
    const long long value = b.bit >= 0 ? data.Flag(b.bit) : AttributeNumber(data, row);
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // Only the radio button whose attributeValue equals the stored value is checked.
        radio->setChecked(value == ValueOf(radio));
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setChecked(value != 0);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A value no item stands for shows the first, which a write then stores.
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? int(value) : 0);
    } else if (auto* bar = qobject_cast<QAbstractSlider*>(control)) {
        // The range is set before the value, so QAbstractSlider clamps an out-of-range stored
        // value into [low, high].
        bar->setRange(int(row.low), int(row.high));
        bar->setValue(int(value));
    } else if (qobject_cast<QPushButton*>(control)) {
        SetButtonColour(control, uint32_t(value));
    }
}

void StoreAttributeControl(QWidget* control, TDataInf& data) {
    // A disabled control leaves its field as it was.
    if (!control->isEnabled())
        return;
    const Binding b = BindingOf(control);
    const TAttributeKey& row = *b.row;
    if (row.text) {
        // When nothing is chosen the name stays empty, and the empty name is what gets stored.
        std::string name;
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            name = NameIn(edit);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            if (combo->currentIndex() >= 0)
                name = combo->currentText().toStdString();
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            if (const QListWidgetItem* item = list->currentItem())
                name = item->text().toStdString();
        }
        SetAttributeName(data, row.key, name);
        return;
    }
    long long value = 0;
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // Only the checked button of a group stores, so the group yields a single value.
        if (!radio->isChecked())
            return;
        value = ValueOf(radio);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        value = box->isChecked();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->currentIndex() < 0)
            return; // nothing chosen (a multi-file dialog before a choice)
        value = combo->currentIndex();
    } else if (auto* bar = qobject_cast<QAbstractSlider*>(control)) {
        value = bar->value();
    } else {
        // Any other bound control is treated as a colour button, and its "colour" property is
        // read.
        value = ButtonColour(control);
    }
    // For a flag, any nonzero value sets the bit; zero clears it.
    if (b.bit >= 0)
        SetAttributeFlag(data, TDataInfFlag(b.bit), value != 0);
    else
        SetAttributeNumber(data, row, value);
}

} // namespace muralto
