#pragma once
// The keys of the calendar, date and file-name patterns as KEY=VALUE text: one row per key
// with the kinds it belongs to, the values it takes and a line of help. muraltoctl takes
// them; the pattern editors read the same rows.
#include "OptList.h"

#include <string>
#include <vector>

namespace muralto {

enum TPatternKindBit : unsigned { pkCalendar = 1, pkDate = 2, pkFileName = 4 };

struct TPatternKey {
    const char* key;
    unsigned kinds; // TPatternKindBit
    const char* values;
    const char* help;
};
const std::vector<TPatternKey>& PatternKeys();

// Sets a key of a "calendar", "date" or "filename" pattern; false when the kind has no such
// key, raises with the message to show for a value it does not take.
bool SetPatternKey(const std::string& kind, TOptionItem& item, const std::string& key,
                   const std::string& value);
// The keys by kind, for a command's help.
std::string PatternKeysHelp();

} // namespace muralto
