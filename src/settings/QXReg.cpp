/*
 * Wraps one registry root and base key for reading, writing and deleting values, and moves whole
 * key trees to and from REGEDIT4 text. Reads fall back to the caller's default when a value is
 * missing or has the wrong type, size or form. Export walks a tree depth-first: each key's header
 * and values come before its subkeys. Import, Restore and RestoreChanges all parse the whole text
 * and run the optional check on every value before anything is written, so a bad line raises
 * ERegistryImportError and leaves the registry as it was. The writes that follow happen inside one
 * transaction, which is committed only after every key and value has been written.
 */
#include "QXReg.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace muralto {

TQXRegistry::TQXRegistry(RegistryRoot root, std::string basePath)
    : root_(root), base_(std::move(basePath)) {
    // Creates the base key as soon as the object exists, so that later reads and writes under it
    // have a parent key.
    Store().CreateKey(root_, base_);
}

std::string TQXRegistry::FullKey(const std::string& subkey) const {
    // An empty subkey names the base key itself; base "Software\A" with subkey "Setting" gives
    // "Software\A\Setting".
    return subkey.empty() ? base_ : base_ + "\\" + subkey;
}

int32_t TQXRegistry::ReadInteger(const std::string& subkey, const std::string& name, int32_t def) {
    const auto value = Store().ReadValue(root_, FullKey(subkey), name);
    // A value stored as text is not converted: any type other than integer returns def.
    return value && value->type == ValueType::Integer ? value->AsInteger() : def;
}

std::string TQXRegistry::ReadString(const std::string& subkey, const std::string& name,
                                    const std::string& def) {
    const auto value = Store().ReadValue(root_, FullKey(subkey), name);
    // Plain and expandable strings are both accepted, and the data is returned as stored.
    if (!value || (value->type != ValueType::String && value->type != ValueType::ExpandString))
        return def;
    return value->data; // byte for byte: it may be a name
}

bool TQXRegistry::ReadBool(const std::string& subkey, const std::string& name, bool def) {
    // Bools live as integers, and any nonzero number reads as true; a missing value gives def.
    return ReadInteger(subkey, name, def ? 1 : 0) != 0;
}

double TQXRegistry::ReadFloat(const std::string& subkey, const std::string& name, double def) {
    const auto value = Store().ReadValue(root_, FullKey(subkey), name);
    // Floats are stored as raw binary of sizeof(double) bytes, the form WriteFloat writes, so a
    // binary of any other length falls back to def.
    if (!value || value->type != ValueType::Binary || value->data.size() != sizeof(double))
        return def;
    double result;
    std::memcpy(&result, value->data.data(), sizeof result);
    return result;
}

int TQXRegistry::ReadBinary(const std::string& subkey, const std::string& name, size_t size,
                            void* buffer) {
    const auto value = Store().ReadValue(root_, FullKey(subkey), name);
    // Returns 0 and leaves the buffer untouched unless the stored binary has exactly `size` bytes;
    // otherwise it returns the byte count.
    if (!value || value->type != ValueType::Binary || value->data.size() != size)
        return 0;
    std::memcpy(buffer, value->data.data(), size);
    return int(size);
}

bool TQXRegistry::ValueExists(const std::string& subkey, const std::string& name) {
    // True for a value of any type, including the ones the typed reads reject.
    return Store().ReadValue(root_, FullKey(subkey), name).has_value();
}

void TQXRegistry::WriteInteger(const std::string& subkey, const std::string& name, int32_t value) {
    Store().WriteInteger(root_, FullKey(subkey), name, value);
}

void TQXRegistry::WriteString(const std::string& subkey, const std::string& name,
                              const std::string& value) {
    Store().WriteValue(root_, FullKey(subkey), name, ValueType::String, value);
}

void TQXRegistry::WriteBool(const std::string& subkey, const std::string& name, bool value) {
    // Writes 0 or 1 as an integer, which ReadBool reads back.
    WriteInteger(subkey, name, value ? 1 : 0);
}

void TQXRegistry::WriteFloat(const std::string& subkey, const std::string& name, double value) {
    // Stores the double's bytes in machine order, as ReadFloat expects.
    WriteBinary(subkey, name, &value, sizeof value);
}

void TQXRegistry::WriteBinary(const std::string& subkey, const std::string& name, const void* data,
                              size_t size) {
    Store().WriteValue(root_, FullKey(subkey), name, ValueType::Binary,
                       std::string(static_cast<const char*>(data), size));
}

bool TQXRegistry::DeleteKey(const std::string& keyName) {
    // Returns false without touching anything when the base key is missing; an empty keyName
    // deletes the base key itself.
    if (!Store().KeyExists(root_, base_))
        return false;
    return Store().DeleteKey(root_, FullKey(keyName));
}

bool TQXRegistry::DeleteValue(const std::string& subkey, const std::string& name) {
    return Store().DeleteValue(root_, FullKey(subkey), name);
}

// ---------------------------------------------------------------- REGEDIT4 export

namespace {

// Puts a backslash before each backslash and double quote, so a\b"c becomes a\\b\"c; Unquote
// reverses this.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

void ExportValue(const RegistryValue& value, std::vector<std::string>& lines) {
    const std::string name = "\"" + Escaped(value.name) + "\"";
    // Big enough for "%08X" (eight digits and the NUL) and "%02x," (three characters and the NUL).
    char buffer[16];
    switch (value.type) {
    case ValueType::String:
        lines.push_back(name + "=\"" + Escaped(value.data) + "\"");
        break;
    case ValueType::Integer:
        // Writes the 32 bits as exactly eight upper-case hex digits, the only dword form
        // ParseRegedit accepts; -1 becomes FFFFFFFF.
        std::snprintf(buffer, sizeof buffer, "%08X", uint32_t(value.AsInteger()));
        lines.push_back(name + "=dword:" + buffer);
        break;
    case ValueType::Binary: {
        std::string line = name + "=hex:";
        // An empty binary is written as a bare "hex:", which HexBytes reads back as no bytes.
        if (value.data.empty()) {
            lines.push_back(line);
            break;
        }
        for (size_t j = 0; j < value.data.size(); ++j) {
            std::snprintf(buffer, sizeof buffer, "%02x,", unsigned(uint8_t(value.data[j])));
            line += buffer;
            if (j > 0 && j % 20 == 0) {
                lines.push_back(line + "\\");
                line = "  ";
            }
        }
        // Drops the comma after the last byte.
        line.pop_back();
        lines.push_back(line);
        break;
    }
    default:
        break; // expandable strings and unknown types are left out
    }
}

void ExportTree(Registry& registry, RegistryRoot root, const std::string& path,
                std::vector<std::string>& lines) {
    // A missing key adds nothing, not even its header.
    if (!registry.KeyExists(root, path))
        return;
    // Puts a blank line before each key header; header lines name the root as well, e.g.
    // [HKEY_CURRENT_USER\path].
    lines.emplace_back();
    lines.push_back(std::string("[") + RootName(root) + "\\" + path + "]");
    for (const RegistryValue& value : registry.Values(root, path))
        ExportValue(value, lines);
    for (const std::string& sub : registry.SubKeys(root, path))
        ExportTree(registry, root, path + "\\" + sub, lines);
}

} // namespace

std::string TQXRegistry::ExportText(RegistryRoot root, const std::string& keyPath) {
    std::vector<std::string> lines{"REGEDIT4"};
    ExportTree(SettingsRegistry(), root, keyPath, lines);
    // The text ends with two empty lines, and every line, the header included, ends in CRLF.
    lines.emplace_back();
    lines.emplace_back();
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void TQXRegistry::ExportKey(RegistryRoot root, const std::string& keyPath,
                            const std::string& fileName) {
    // The whole text is built before the file is written.
    WriteFileAtomically(fileName, ExportText(root, keyPath));
}

// ---------------------------------------------------------------- REGEDIT4 import

namespace {

struct ParsedValue {
    RegistryRoot root;
    std::string key;
    std::string name;
    ValueType type;
    std::string data;
    // The one-based line where the value starts, so that check failures found after parsing still
    // name their line.
    size_t line = 0;
};

[[noreturn]] void BadLine(size_t number, const std::string& why) {
    // Every parse and check failure raises this error with the line number in front of the
    // message.
    throw ERegistryImportError("line " + std::to_string(number) + ": " + why);
}

// A quoted string from position `at` (just past the opening quote); moves `at` past the
// closing quote.
std::string Unquote(const std::string& line, size_t& at, size_t number) {
    std::string out;
    while (at < line.size()) {
        const char c = line[at++];
        if (c == '"')
            return out;
        if (c == '\\') {
            if (at >= line.size())
                break;
            out += line[at++];
        } else {
            out += c;
        }
    }
    BadLine(number, "a quoted text is not closed");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "0a, ff,01" gives three bytes; a trailing comma is accepted. A lone digit or a missing comma
// raises. Tabs are skipped only before a byte, and only spaces after it.
std::string HexBytes(const std::string& text, size_t number) {
    std::string bytes;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        const int hi = HexDigit(text[i]);
        const int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        if (hi < 0 || lo < 0)
            BadLine(number, "bytes must be two hexadecimal digits each");
        bytes += char(hi * 16 + lo);
        i += 2;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i < text.size()) {
            if (text[i] != ',')
                BadLine(number, "bytes must be separated by commas");
            ++i;
        }
    }
    return bytes;
}

std::vector<ParsedValue> ParseRegedit(const std::string& text, std::vector<std::string>& keys,
                                      std::vector<RegistryRoot>& keyRoots) {
    const std::vector<std::string> lines = SplitLines(text);
    std::vector<ParsedValue> values;
    size_t i = 0;
    // Blank lines before the header are skipped; the header must be exactly "REGEDIT4".
    while (i < lines.size() && lines[i].empty())
        ++i;
    if (i >= lines.size() || lines[i] != "REGEDIT4")
        BadLine(i + 1, "the file does not start with REGEDIT4");
    bool inKey = false;
    // This starting root is never used for a value, because inKey rejects values that come before
    // any key line.
    RegistryRoot root = RegistryRoot::CurrentUser;
    std::string key;
    for (++i; i < lines.size(); ++i) {
        const size_t number = i + 1;
        std::string line = lines[i];
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                BadLine(number, "a key line must end with ]");
            // Strips the brackets; the root is the part before the first backslash and the key is
            // the rest.
            const std::string path = line.substr(1, line.size() - 2);
            const size_t slash = path.find('\\');
            const std::string rootName = path.substr(0, slash);
            if (SameTextAscii(rootName, "HKEY_CURRENT_USER"))
                root = RegistryRoot::CurrentUser;
            else if (SameTextAscii(rootName, "HKEY_LOCAL_MACHINE"))
                root = RegistryRoot::LocalMachine;
            else
                BadLine(number, "unknown root key " + rootName);
            // Rejects a bare root such as [HKEY_CURRENT_USER] and a root followed only by a
            // backslash.
            if (slash == std::string::npos || slash + 1 >= path.size())
                BadLine(number, "a key needs a path below its root");
            key = path.substr(slash + 1);
            // Key parts are names, never paths or empty steps.
            size_t start = 0;
            // Splits the path on backslashes and checks each part, so "A\\B", "A\..\B" and a
            // trailing backslash are all refused.
            for (;;) {
                const size_t end = key.find('\\', start);
                const std::string part = key.substr(start, end - start);
                if (part.empty() || part == "." || part == ".." ||
                    part.find('\0') != std::string::npos)
                    BadLine(number,
                            "a key path holds an empty, \".\" or \"..\" part or a NUL byte");
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            // Keys are kept in file order, including keys that hold no values, so importing
            // creates empty keys too.
            keys.push_back(key);
            keyRoots.push_back(root);
            inKey = true;
            continue;
        }
        if (!inKey)
            BadLine(number, "a value before any key");
        if (line.front() != '"')
            BadLine(number, "a value must start with its quoted name");
        size_t at = 1;
        // The value starts out typed as a string; after Unquote, `at` points just past the name's
        // closing quote.
        ParsedValue value{root, key, Unquote(line, at, number), ValueType::String, {}, number};
        if (value.name.find('\0') != std::string::npos)
            BadLine(number, "a value name holds a NUL byte");
        if (at >= line.size() || line[at] != '=')
            BadLine(number, "= expected after the value name");
        const std::string rest = line.substr(at + 1);
        if (!rest.empty() && rest.front() == '"') {
            size_t pos = 1;
            value.data = Unquote(rest, pos, number);
            // The string form must end at its closing quote; anything after it raises.
            if (pos != rest.size())
                BadLine(number, "text after the closing quote");
        } else if (rest.rfind("dword:", 0) == 0) {
            const std::string digits = rest.substr(6);
            if (digits.size() != 8)
                BadLine(number, "dword: needs eight hexadecimal digits");
            uint32_t v = 0;
            for (const char c : digits) {
                const int d = HexDigit(c);
                if (d < 0)
                    BadLine(number, "dword: needs eight hexadecimal digits");
                v = v * 16 + uint32_t(d);
            }
            value.type = ValueType::Integer;
            // "dword:0000001f" gives v = 31 and the four data bytes 31, 0, 0, 0, low byte first.
            value.data = std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        } else if (rest.rfind("hex:", 0) == 0) {
            std::string all = rest.substr(4);
            // A trailing backslash joins the next line. Advancing i here makes the outer loop skip
            // the joined lines, and errors still name the value's first line.
            while (!all.empty() && all.back() == '\\') {
                all.pop_back();
                if (++i >= lines.size())
                    BadLine(number, "the file ends inside a hex value");
                all += lines[i];
            }
            value.type = ValueType::Binary;
            value.data = HexBytes(all, number);
        } else {
            // Any other form after "=", such as a typed hex(…) value, is refused.
            BadLine(number, "unknown value type");
        }
        values.push_back(std::move(value));
    }
    return values;
}

} // namespace

// Merges the file into the registry: values and keys that the file does not mention are kept.
void TQXRegistry::ImportText(const std::string& text, const ImportCheck& check) {
    std::vector<std::string> keys;
    std::vector<RegistryRoot> roots;
    const std::vector<ParsedValue> values = ParseRegedit(text, keys, roots);
    // Every value is checked before the transaction opens, so the first value that fails stops the
    // import with nothing written.
    if (check)
        for (const ParsedValue& v : values)
            if (const std::string problem = check(v.root, v.key, {v.name, v.type, v.data});
                !problem.empty())
                BadLine(v.line, "\"" + v.name + "\": " + problem);
    Registry& registry = SettingsRegistry();
    Registry::Transaction transaction(registry);
    // Creates every listed key first, so keys without values exist too, before the values are
    // written.
    for (size_t k = 0; k < keys.size(); ++k)
        registry.CreateKey(roots[k], keys[k]);
    for (const ParsedValue& v : values)
        registry.WriteValue(v.root, v.key, v.name, v.type, v.data);
    transaction.Commit();
}

namespace {

// A tree's keys and values by their names in upper case (as the registry compares them),
// each with its names as spelled.
struct TreeValue {
    ValueType type;
    std::string data, key, name;
};
using TreeKeys = std::map<std::string, std::string>;
using TreeValues = std::map<std::pair<std::string, std::string>, TreeValue>;

// Reads only the CurrentUser tree. Paths and names are keyed in upper case, so comparison with the
// file ignores ASCII case while keeping the spelling for reports.
void CollectTree(Registry& registry, const std::string& path, TreeKeys& keys, TreeValues& values) {
    if (!registry.KeyExists(RegistryRoot::CurrentUser, path))
        return;
    keys[UpperAscii(path)] = path;
    for (const RegistryValue& value : registry.Values(RegistryRoot::CurrentUser, path))
        values[{UpperAscii(path), UpperAscii(value.name)}] = {value.type, value.data, path,
                                                              value.name};
    for (const std::string& sub : registry.SubKeys(RegistryRoot::CurrentUser, path))
        CollectTree(registry, path + "\\" + sub, keys, values);
}

// The file's keys and values, after checking that they are exactly one tree at keyPath.
struct RestoreFile {
    std::vector<std::string> keys;
    std::vector<RegistryRoot> roots;
    std::vector<ParsedValue> values;
};

RestoreFile ReadRestoreFile(const std::string& text, const std::string& keyPath,
                            const TQXRegistry::ImportCheck& check) {
    RestoreFile file;
    file.values = ParseRegedit(text, file.keys, file.roots);
    // Each file key must be under CurrentUser and equal keyPath or lie below it, ignoring case.
    // For keyPath "Software\A", "software\a\Setting" passes but "Software\AB" raises, because of
    // the "\\" in the prefix test.
    const std::string top = UpperAscii(keyPath);
    bool hasTop = false;
    for (size_t k = 0; k < file.keys.size(); ++k) {
        const std::string key = UpperAscii(file.keys[k]);
        hasTop = hasTop || key == top;
        if (file.roots[k] != RegistryRoot::CurrentUser ||
            (key != top && key.rfind(top + "\\", 0) != 0))
            throw ERegistryImportError("the file holds the key " + file.keys[k] +
                                       ", which is not part of " + keyPath +
                                       ": it is not a backup of these settings");
    }
    // A file that never names keyPath itself is refused, even if its subkeys fit.
    if (!hasTop)
        throw ERegistryImportError("the file does not hold the key " + keyPath +
                                   ": it is not a backup of these settings");
    if (check)
        for (const ParsedValue& v : file.values)
            if (const std::string problem = check(v.root, v.key, {v.name, v.type, v.data});
                !problem.empty())
                BadLine(v.line, "\"" + v.name + "\": " + problem);
    return file;
}

} // namespace

// Lists what Restore would do without writing anything. The order is: added keys, then added or
// changed values in file order, then removed values and removed keys in upper-case name order.
std::vector<TQXRegistry::Change> TQXRegistry::RestoreChanges(const std::string& text,
                                                             const std::string& keyPath,
                                                             const ImportCheck& check) {
    const RestoreFile file = ReadRestoreFile(text, keyPath, check);
    TreeKeys nowKeys;
    TreeValues nowValues;
    CollectTree(SettingsRegistry(), keyPath, nowKeys, nowValues);
    std::vector<Change> changes;
    std::set<std::string> fileKeys;
    for (const std::string& key : file.keys) {
        fileKeys.insert(UpperAscii(key));
        if (!nowKeys.count(UpperAscii(key)))
            changes.push_back({Change::KeyAdded, key, ""});
    }
    std::set<std::pair<std::string, std::string>> fileValues;
    for (const ParsedValue& v : file.values) {
        const auto id = std::make_pair(UpperAscii(v.key), UpperAscii(v.name));
        fileValues.insert(id);
        const auto now = nowValues.find(id);
        if (now == nowValues.end())
            changes.push_back({Change::ValueAdded, v.key, v.name});
        else if (now->second.type != v.type || now->second.data != v.data)
            changes.push_back({Change::ValueChanged, v.key, v.name});
    }
    for (const auto& [id, value] : nowValues)
        if (!fileValues.count(id) && fileKeys.count(id.first))
            changes.push_back({Change::ValueRemoved, value.key, value.name});
    for (const auto& [upper, key] : nowKeys)
        if (!fileKeys.count(upper))
            changes.push_back({Change::KeyRemoved, key, ""});
    return changes;
}

void TQXRegistry::Restore(const std::string& text, const std::string& keyPath,
                          const ImportCheck& check) {
    const RestoreFile file = ReadRestoreFile(text, keyPath, check);
    Registry& registry = SettingsRegistry();
    Registry::Transaction transaction(registry);
    // Deletes the whole tree first, so that whatever the file lacks disappears; then the file's
    // keys and values are recreated.
    registry.DeleteKey(RegistryRoot::CurrentUser, keyPath);
    for (size_t k = 0; k < file.keys.size(); ++k)
        registry.CreateKey(file.roots[k], file.keys[k]);
    for (const ParsedValue& v : file.values)
        registry.WriteValue(v.root, v.key, v.name, v.type, v.data);
    transaction.Commit();
}

void TQXRegistry::ImportFile(const std::string& fileName, const ImportCheck& check) {
    // The file's contents pass through FromStored before parsing; then the import runs like
    // ImportText, with the same check and the same all-or-nothing writes.
    ImportText(FromStored(ReadWholeFile(fileName)), check);
}

} // namespace muralto
