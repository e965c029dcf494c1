/*
 * Shows a name directly when its bytes are valid UTF-8 and otherwise through FromStored. The edit
 * keeps the original bytes in a property.
 */
#include "ShownNames.h"

#include "platform/Text.h"

#include <QLineEdit>
#include <QVariant>

namespace muralto {

namespace {

const char kStoredName[] = "storedName";

} // namespace

QString ShownName(std::string_view name) {
    if (IsValidUtf8(name))
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    return QString::fromStdString(FromStored(name));
}

void ShowName(QLineEdit* edit, const std::string& name) {
    edit->setText(ShownName(name));
    edit->setProperty(kStoredName, QByteArray::fromStdString(name));
}

std::string NameIn(const QLineEdit* edit) {
    const std::string stored = edit->property(kStoredName).toByteArray().toStdString();
    // Once the user changes the text it no longer matches the shown form of the stored bytes, so
    // the typed text is returned.
    if (!stored.empty() && edit->text() == ShownName(stored))
        return stored;
    return edit->text().toStdString();
}

} // namespace muralto
