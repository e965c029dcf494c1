/*
 * Binds each control of a pattern editor to one key of the pattern being edited; a Binding pairs a
 * reader of the control's value with a writer of the key's value into it. A control's change
 * signal goes through Changed to Write, which sets the key, rewrites the keys kept with it and
 * reloads every control with Load. On a refused value the error is shown and Load puts the stored
 * values back. Load blocks signals and sets loading_, so showing values never writes them, and
 * then refreshes the enabled state of dependent widgets.
 */
#include "KeyBindings.h"

#include "OptListKeys.h"
#include "platform/Prompt.h"
#include "platform/Services.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace muralto {

namespace {

std::string Hex(uint32_t colour) {
    char text[16];
    // Six hex digits in the pattern's byte order: pure red gives "0x0000FF".
    std::snprintf(text, sizeof text, "0x%06X", unsigned(colour));
    return text;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The style key's words as a font's, and back.
std::string StyleWords(const QFont& font) {
    std::string words;
    auto add = [&words](bool on, const char* word) {
        if (on)
            words += (words.empty() ? "" : ",") + std::string(word);
    };
    add(font.bold(), "bold");
    add(font.italic(), "italic");
    add(font.underline(), "underline");
    add(font.strikeOut(), "strikeout");
    // Set attributes are joined by commas, so bold italic gives "bold,italic". A plain font gives
    // "regular", which sets none of the four when the font dialog reads it back.
    return words.empty() ? "regular" : words;
}

} // namespace

QColor ColourOf(uint32_t colour) {
    // Red is the low byte: 0x0080FF gives red 255, green 128, blue 0, and the top byte is ignored.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

uint32_t PatternColour(const QColor& colour) {
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

QIcon Swatch(const QColor& colour) {
    QPixmap swatch(28, 14);
    swatch.fill(colour);
    QPainter painter(&swatch);
    painter.setPen(Qt::darkGray);
    // The outline rect is shrunk by one pixel so its right and bottom edges fall inside the 28 by
    // 14 pixmap.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

TKeyBindings::TKeyBindings(TPatternKind kind, std::function<TOptionItem*()> current,
                           std::function<void()> changed, QObject* parent)
    : QObject(parent), kind_(kind), current_(std::move(current)), changed_(std::move(changed)) {}

void TKeyBindings::Add(QObject* control, const char* key, std::function<std::string()> value,
                       std::function<void(const std::string&)> show) {
    bindings_.push_back({control, key, std::move(value), std::move(show)});
}

void TKeyBindings::BindRows(QWidget* form, const std::vector<TKeyControl>& rows) {
    for (const TKeyControl& row : rows) {
        // For a name the form lacks, the control is null, every cast fails and the row ends in the
        // throw below.
        QObject* control = form->findChild<QObject*>(row.control);
        auto* box = qobject_cast<QCheckBox*>(control);
        auto* button = qobject_cast<QAbstractButton*>(control);
        auto* combo = qobject_cast<QComboBox*>(control);
        // Each kind is matched with the control type it needs, and baLetter is tested before the
        // plain box. A kind paired with the wrong control type also ends in the throw.
        if (row.as == baLetter && box)
            BindLetter(box, row.key, row.letter);
        else if (row.as == baColour && button)
            BindColour(button, row.key);
        else if (row.as == baFontDialog && button)
            BindFontDialog(button);
        else if (row.as == baFontFamily && combo)
            BindFontFamily(combo, row.key);
        else if (box && (row.as == baValue || row.as == baInverted))
            Bind(box, row.key, row.as == baInverted);
        else if (auto* spin = qobject_cast<QSpinBox*>(control); spin && row.as == baValue)
            Bind(spin, row.key);
        else if (auto* slider = qobject_cast<QAbstractSlider*>(control);
                 slider && row.as == baValue)
            Bind(slider, row.key);
        else if (combo && row.as == baValue)
            Bind(combo, row.key);
        else if (auto* edit = qobject_cast<QLineEdit*>(control); edit && row.as == baValue)
            Bind(edit, row.key);
        else
            throw std::logic_error(std::string("no control ") + row.control + " for " + row.key);
    }
}

void TKeyBindings::Bind(QCheckBox* box, const char* key, bool inverted) {
    Add(
        box, key, [box, inverted] { return box->isChecked() != inverted ? "1" : "0"; },
        [box, inverted](const std::string& v) { box->setChecked((v == "1") != inverted); });
    const size_t index = bindings_.size() - 1;
    // The binding is found again by index rather than by reference, because later push_backs can
    // move the vector's elements.
    connect(box, &QCheckBox::toggled, this, [this, index] { Changed(bindings_[index]); });
}

void TKeyBindings::BindLetter(QCheckBox* box, const char* key, char letter) {
    // The key's value is the letters of every box of the key, in the order they were bound.
    const std::string name = key;
    Add(
        box, key,
        [this, name] {
            std::string letters;
            // Every read scans all bindings of the key, so each box gives the whole letter set in
            // bind order. With boxes y, m, d and only y and d checked, the value is "yd".
            for (const Binding& b : bindings_)
                if (b.key == name)
                    if (auto* each = qobject_cast<QCheckBox*>(b.control); each && each->isChecked())
                        letters += each->property("keyLetter").toChar().toLatin1();
            return letters;
        },
        [box, letter](const std::string& v) {
            box->setChecked(v.find(letter) != std::string::npos);
        });
    // Set before any toggle can fire; every box's value reader of this key reads it.
    box->setProperty("keyLetter", QChar(letter));
    const size_t index = bindings_.size() - 1;
    connect(box, &QCheckBox::toggled, this, [this, index] { Changed(bindings_[index]); });
}

void TKeyBindings::Bind(QSpinBox* spin, const char* key) {
    Add(
        spin, key, [spin] { return std::to_string(spin->value()); },
        [spin](const std::string& v) { spin->setValue(Text(v).toInt()); });
    const size_t index = bindings_.size() - 1;
    connect(spin, &QSpinBox::valueChanged, this, [this, index] { Changed(bindings_[index]); });
}

void TKeyBindings::Bind(QAbstractSlider* slider, const char* key) {
    Add(
        slider, key, [slider] { return std::to_string(slider->value()); },
        [slider](const std::string& v) { slider->setValue(Text(v).toInt()); });
    const size_t index = bindings_.size() - 1;
    connect(slider, &QAbstractSlider::valueChanged, this,
            [this, index] { Changed(bindings_[index]); });
}

void TKeyBindings::Bind(QComboBox* combo, const char* key) {
    Add(
        combo, key,
        [combo] {
            const QVariant data = combo->currentData();
            // When the current item has no data, its index is written, for example "2".
            return data.isValid() ? data.toString().toStdString()
                                  : std::to_string(combo->currentIndex());
        },
        [combo](const std::string& v) {
            const int byData = combo->findData(Text(v));
            // A value that matches no item's data is taken as an index, so with no item data "2"
            // selects the third item.
            combo->setCurrentIndex(byData >= 0 ? byData : Text(v).toInt());
        });
    const size_t index = bindings_.size() - 1;
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, index] { Changed(bindings_[index]); });
}

void TKeyBindings::BindFontFamily(QComboBox* combo, const char* key) {
    // The faces that write Japanese; of them, those made for it (named so) first.
    QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    // The database order is kept inside each group. Faces named for Japanese, or with a character
    // at U+3000 or above, come first.
    std::stable_partition(japanese.begin(), japanese.end(), [](const QString& face) {
        return face.contains("JP") || face.contains("Japan") ||
               std::any_of(face.begin(), face.end(), [](QChar c) { return c.unicode() >= 0x3000; });
    });
    combo->addItems(japanese);
    // The faces without Japanese follow, so each installed face is listed once.
    for (const QString& family : QFontDatabase::families())
        if (!japanese.contains(family))
            combo->addItem(family);
    Add(
        combo, key, [combo] { return combo->currentText().toStdString(); },
        [combo](const std::string& v) {
            if (combo->findText(Text(v), Qt::MatchExactly) < 0)
                combo->insertItem(0, Text(v));
            combo->setCurrentIndex(combo->findText(Text(v), Qt::MatchExactly));
        });
    const size_t index = bindings_.size() - 1;
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, index] { Changed(bindings_[index]); });
}

void TKeyBindings::Bind(QLineEdit* edit, const char* key) {
    Add(
        edit, key, [edit] { return edit->text().toStdString(); },
        [edit](const std::string& v) {
            if (edit->text() != Text(v)) // the caret stays where the user types
                edit->setText(Text(v));
        });
    const size_t index = bindings_.size() - 1;
    connect(edit, &QLineEdit::textChanged, this, [this, index] { Changed(bindings_[index]); });
}

void TKeyBindings::BindColour(QAbstractButton* button, const char* key) {
    Add(
        button, key, [] { return std::string(); },
        [button](const std::string& v) {
            // The stored value is read as hex and drawn as a swatch. The button's own value reader
            // gives nothing; the key is written only through the dialog.
            button->setIcon(Swatch(ColourOf(uint32_t(Text(v).toUInt(nullptr, 16)))));
        });
    const std::string name = key;
    connect(button, &QAbstractButton::clicked, this, [this, button, name] {
        if (!current_())
            return;
        const QColor chosen = QColorDialog::getColor(
            ColourOf(uint32_t(Text(ValueOf(name)).toUInt(nullptr, 16))), button->window(),
            button->text().remove('&'), QColorDialog::DontUseNativeDialog);
        if (chosen.isValid())
            Write(name, Hex(PatternColour(chosen)));
    });
}

void TKeyBindings::BindFontDialog(QAbstractButton* button) {
    Add(
        button, "font", [] { return std::string(); },
        [this, button](const std::string& face) {
            // The tooltip shows the face passed in together with the stored size.
            button->setToolTip(QString("%1, %2pt").arg(Text(face), Text(ValueOf("size"))));
        });
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        if (!current_())
            return;
        QFont font(Text(ValueOf("font")));
        // The dialog starts from the stored face, the stored size (at least 1) and the stored
        // style words.
        font.setPointSize(std::max(1, Text(ValueOf("size")).toInt()));
        const std::string style = ValueOf("style");
        font.setBold(style.find("bold") != std::string::npos);
        font.setItalic(style.find("italic") != std::string::npos);
        font.setUnderline(style.find("underline") != std::string::npos);
        font.setStrikeOut(style.find("strikeout") != std::string::npos);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, button->window(), "フォント",
                                                  QFontDialog::DontUseNativeDialog);
        if (!ok)
            return;
        // The size first: one the pattern does not take leaves the face as it was.
        if (Write("size", std::to_string(chosen.pointSize())) &&
            Write("font", chosen.family().toStdString()))
            Write("style", StyleWords(chosen));
    });
}

void TKeyBindings::Keep(const char* key, const char* again) {
    // Several pairs may share a key, and each of them is rewritten after that key.
    keeps_.emplace_back(key, again);
}

void TKeyBindings::Enables(QCheckBox* box, QWidget* dependent) {
    dependents_.emplace_back(box, dependent);
    connect(box, &QCheckBox::toggled, dependent, &QWidget::setEnabled);
    // Set now as well, because the toggled connection only follows later changes.
    dependent->setEnabled(box->isChecked());
}

void TKeyBindings::UpdateDependents() {
    for (const auto& [box, dependent] : dependents_)
        dependent->setEnabled(box->isChecked());
}

std::string TKeyBindings::ValueOf(const std::string& key) const {
    const TOptionItem* item = current_();
    // Gives the stored value, not the control's, and empty when there is no pattern.
    return item ? PatternKeyValue(kind_, *item, key) : std::string();
}

void TKeyBindings::Load(TOptionItem* item) {
    if (!item)
        return;
    loading_ = true;
    for (const Binding& b : bindings_) {
        // The blocker keeps the shown value from raising this control's change signal, and
        // loading_ covers signals from other controls; together they keep a load from writing.
        const QSignalBlocker block(b.control);
        b.show(PatternKeyValue(kind_, *item, b.key));
    }
    loading_ = false;
    UpdateDependents();
}

void TKeyBindings::Changed(const Binding& binding) {
    if (!loading_)
        Write(binding.key, binding.value());
}

bool TKeyBindings::Write(const std::string& key, const std::string& value) {
    TOptionItem* item = current_();
    if (!item)
        return false;
    try {
        SetPatternKey(kind_, *item, key, value);
        // Runs before the Load below, so each kept key is rewritten from the value its control
        // showed before this write, undoing what the write changed in it. Only the first control
        // bound to that key is read.
        for (const auto& [written, again] : keeps_)
            if (written == key)
                for (const Binding& b : bindings_)
                    if (b.key == again) {
                        SetPatternKey(kind_, *item, again, b.value());
                        break;
                    }
    } catch (const std::exception& e) {
        // Only std::exception is caught. The item is the same one, so Load shows its values as
        // they now are.
        Platform().prompt->ShowError(e.what());
        Load(item);
        return false;
    }
    // On success changed is called after the reload; a refused write returns above without calling
    // it.
    Load(item); // other controls of the key, and what the key changed besides
    if (changed_)
        changed_();
    return true;
}

} // namespace muralto

#include "moc_KeyBindings.cpp"
