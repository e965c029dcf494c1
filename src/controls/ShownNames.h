#pragma once
// Names (of files, groups, patterns) are kept byte for byte; a window shows one in another
// encoding converted, and an edit left as shown hands the name back with its own bytes.
#include <QString>

#include <string>
#include <string_view>

class QLineEdit;

namespace muralto {

QString ShownName(std::string_view name);
void ShowName(QLineEdit* edit, const std::string& name);
// The name shown by ShowName while the edit still shows it; otherwise what was typed.
std::string NameIn(const QLineEdit* edit);

} // namespace muralto
