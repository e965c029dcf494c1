#pragma once
// The keys of the calendar, date and file-name patterns as KEY=VALUE text: one row per key
// with the kinds it belongs to, the values it takes and a line of help. muraltoctl takes
// them; the pattern editors read the same rows.
#include "OptList.h"
#include "base/PatternKind.h"

#include <string>
#include <vector>

namespace muralto {

struct TPatternKey {
    const char* key;
    unsigned kinds; // KindBit of each kind it belongs to
    const char* values;
    const char* help;
};
const std::vector<TPatternKey>& PatternKeys();

// Sets a key of a decoration pattern; false when the kind has no such key, raises with the
// message to show for a value it does not take (the item is then unchanged).
bool SetPatternKey(TPatternKind kind, TOptionItem& item, const std::string& key,
                   const std::string& value);
// A key's value as SetPatternKey takes it; empty for a key the kind does not have.
std::string PatternKeyValue(TPatternKind kind, const TOptionItem& item, const std::string& key);
// The keys by kind, for a command's help.
std::string PatternKeysHelp();

} // namespace muralto
