/*
 * Ties the restore to the program's own key: both functions pass kProductKey and the settings
 * checker, so the listed changes are the ones the restore makes.
 */
#include "RegBackupText.h"

#include "Options.h"

namespace muralto {

std::vector<std::string> RestoreChangeLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const TQXRegistry::Change& change :
         TQXRegistry::RestoreChanges(text, kProductKey, SettingsImportCheck())) {
        // Indexed by Change::Kind in its declared order, so a removed key gives "- KEY" and a
        // changed value "* KEY\NAME".
        static const char* const marks[] = {"+ ", "- ", "+ ", "* ", "- "};
        lines.push_back(marks[change.kind] + change.key +
                        (change.name.empty() ? "" : "\\" + change.name));
    }
    return lines;
}

void RestoreRegistryText(const std::string& text) {
    TQXRegistry::Restore(text, kProductKey, SettingsImportCheck());
}

} // namespace muralto
