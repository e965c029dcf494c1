/*
 * Reads a text command script into method items and option lines, saves and reloads that content
 * as a tagged component stream, and runs it through registered callbacks. LoadScript or LoadText
 * split the text into lines, check a three-line header, and then sort the remaining lines. Lines
 * starting with "!" become method items, and lines starting with "+", "-" or "/" become option
 * lines, both held in container_. SaveCompiled and LoadCompiled write and read that same
 * container_. Execute walks the items in order and calls the handler set with SetHandler, or the
 * compress-rate handler, while ApplyOptions hands over the option lines.
 */
#include "CmdScript.h"

#include "base/ComponentStream.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <cctype>
#include <climits>

namespace muralto {

namespace {

// Index m of this table and of kCommandWords stands for TScriptMethod(m): ParseCommand and
// ReadItem cast the index they find, and MethodName, CommandWord and Execute index by the method,
// so the two tables must keep the same order.
const char* const kMethodNames[kScriptMethods] = {
    "smNone",           "smFolderScan",           "smFolderScanEx",   "smFileExists",
    "smW_FileExists",   "smT_FileExists",         "smS_FileExists",   "smHideWindow",
    "smSetDefaultData", "smSetCacheCompressRate", "smW_FolderScan",   "smT_FolderScan",
    "smS_FolderScan",   "smW_FolderScanEx",       "smT_FolderScanEx", "smS_FolderScanEx",
    "smLoginUser",      "smWatchingScan"};

// Entry 0 is empty and ParseCommand starts matching at 1, so no command line can name smNone.
const char* const kCommandWords[kScriptMethods] = {"",
                                                   "FOLDERSCAN",
                                                   "FOLDERSCANEX",
                                                   "FILEEXISTS",
                                                   "W_FILEEXISTS",
                                                   "T_FILEEXISTS",
                                                   "S_FILEEXISTS",
                                                   "HIDEWINDOW",
                                                   "SETDEFAULTDATA",
                                                   "SETCACHECOMPRESSRATE",
                                                   "W_FOLDERSCAN",
                                                   "T_FOLDERSCAN",
                                                   "S_FOLDERSCAN",
                                                   "W_FOLDERSCANEX",
                                                   "T_FOLDERSCANEX",
                                                   "S_FOLDERSCANEX",
                                                   "LOGINUSER",
                                                   "WATCHINGSCAN"};

// Lines as a string list takes a text: a line ends at CR, LF or CR LF, and a break at the
// very end does not begin another line.
std::vector<std::string> ScriptLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.emplace_back(text.substr(start, end - start));
        // A CR directly followed by LF is one break, so "a\r\nb" gives two lines while "a\r\rb"
        // gives "a", "" and "b".
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        // Because the loop tests start against the size after stepping past the break, a break at
        // the very end adds no empty line, and empty text gives no lines at all.
        start = end + 1;
    }
    return lines;
}

// One command line (after its "!"): an item, or nothing.
bool ParseCommand(const std::string& line, TScriptItem& item) {
    // The word runs from after the "!" to the first space or semicolon; a line with neither, such
    // as "!HIDEWINDOW" alone, is no command, and LoadText drops it.
    const size_t separator = line.find_first_of(" ;", 1);
    if (separator == std::string::npos)
        return false;
    const std::string word = UpperAscii(line.substr(1, separator - 1));
    if (word.empty())
        return false;
    // Matching happens after upper-casing, so "!folderscan x" and "!FolderScan x" both give
    // smFolderScan.
    for (int m = 1; m < kScriptMethods; ++m) {
        if (word != kCommandWords[m])
            continue;
        item.Method = TScriptMethod(m);
        const std::string text = line.substr(separator + 1);
        // Folder methods split the rest at each "|": "!FOLDERSCAN /a|/b" gives the parameters "/a"
        // and "/b", and a trailing bar adds an empty one.
        if (TakesFolders(item.Method)) {
            size_t from = 0;
            for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
                item.Param.push_back(text.substr(from, bar - from));
            item.Param.push_back(text.substr(from));
        } else if (item.Method == smSetCacheCompressRate || item.Method == smLoginUser) {
            item.Param.push_back(text);
        } else {
            // The "NOPARAM" marker is never passed on by Execute, which gives these handlers an
            // empty string.
            item.Param.push_back("NOPARAM");
        }
        return true;
    }
    return false;
}

// Writes a list tag, the strings, and a Null tag closing the list; ReadStrings reads the same
// shape.
void WriteStrings(TComponentWriter& writer, const std::vector<std::string>& strings) {
    writer.WriteTag(TValueTag::List);
    for (const std::string& text : strings)
        writer.WriteString(text);
    writer.WriteTag(TValueTag::Null);
}

// The target is cleared first, so a property that appears twice keeps only its last list.
void ReadStrings(TComponentReader& reader, std::vector<std::string>& into, const char* what) {
    reader.ReadTag(TValueTag::List, what);
    into.clear();
    while (!reader.EndOfList())
        into.push_back(reader.ReadString(what));
}

TScriptItem ReadItem(TComponentReader& reader) {
    // Properties may come in any order; an unknown property or method name is reported through
    // reader.Fail.
    reader.ReadTag(TValueTag::List, "an item of \"Collection\"");
    TScriptItem item;
    while (!reader.EndOfList()) {
        const std::string property = reader.ReadShortString("a property name of an item");
        if (property == "ScriptData.Param.Strings") {
            ReadStrings(reader, item.Param, "a parameter");
        } else if (property == "ScriptData.Method") {
            const std::string name = reader.ReadIdent("the method of an item");
            int found = -1;
            for (int m = 0; m < kScriptMethods; ++m)
                if (name == kMethodNames[m])
                    found = m;
            if (found < 0)
                reader.Fail("the method \"" + name + "\" is unknown");
            item.Method = TScriptMethod(found);
        } else {
            reader.Fail("an item has the unknown property \"" + property + "\"");
        }
    }
    return item;
}

} // namespace

// A method outside the table gives an empty name instead of reading past the table.
const char* MethodName(TScriptMethod method) {
    return method < kScriptMethods ? kMethodNames[method] : "";
}

const char* CommandWord(TScriptMethod method) {
    return method < kScriptMethods ? kCommandWords[method] : "";
}

bool TakesFolders(TScriptMethod method) {
    // The range test covers the six W_, T_ and S_ folder-scan methods, which sit next to each
    // other in both tables.
    return method == smFolderScan || method == smFolderScanEx ||
           (method >= smW_FolderScan && method <= smS_FolderScanEx);
}

// Parses optional leading spaces, a sign, and a "$" or "0x" hex prefix, answering 70 for anything
// else: " -10" gives -10 and "$1F" gives 31, while "", "+", "0x", "12a" or a trailing space give
// 70.
int CompressRateOf(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return 70;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        const int digit = std::isdigit(c)                  ? c - '0'
                          : base == 16 && std::isxdigit(c) ? std::tolower(c) - 'a' + 10
                                                           : -1;
        if (digit < 0)
            return 70;
        value = value * base + digit;
        // Accumulation may reach INT_MAX + 1 so that "-2147483648" parses; the same magnitude
        // without a minus becomes 70 below. Up to that bound, one more multiply by 16 cannot
        // overflow long long.
        if (value > INT_MAX + 1LL)
            return 70;
    }
    value = negative ? -value : value;
    return value > INT_MAX ? 70 : int(value);
}

bool TCommandScript::LoadScript(const std::string& fileName) {
    if (!FileExists(fileName)) {
        ignored_ = "the script file does not exist";
        return false;
    }
    return LoadText(ReadWholeFile(fileName));
}

bool TCommandScript::LoadText(std::string_view text) {
    lines_ = ScriptLines(text);
    // "#" must match exactly, while "#MURALTO" is compared ignoring case; lines_ is replaced even
    // when this check fails.
    if (lines_.size() < 4 || lines_[0] != "#" || UpperAscii(lines_[1]) != "#MURALTO" ||
        lines_[2] != "#") {
        ignored_ = "the script does not begin with the three lines \"#\", \"#MURALTO\", \"#\" "
                   "followed by at least one more line";
        return false;
    }
    // Items and option lines are appended to what container_ already holds; only Clear or
    // LoadCompiled empty it.
    ignored_.clear();
    for (size_t i = 3; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        // Lines that start with anything other than "!", "+", "-" or "/" are skipped, as are "!"
        // lines that ParseCommand rejects.
        if (line.empty())
            continue;
        if (line[0] == '!') {
            TScriptItem item;
            if (ParseCommand(line, item))
                container_.Collection.push_back(std::move(item));
        } else if (line[0] == '+' || line[0] == '-' || line[0] == '/') {
            // Option lines keep their leading sign or slash, and ApplyOptions passes them on
            // unchanged.
            container_.Commands.push_back(line);
        }
    }
    return true;
}

void TCommandScript::SaveCompiled(TMemoryStream& stream) const {
    TComponentWriter writer(stream);
    writer.WriteSignature();
    writer.WriteShortString("TScriptContainer");
    writer.WriteShortString("");
    writer.WriteShortString("Collection");
    writer.WriteTag(TValueTag::Collection);
    for (const TScriptItem& item : container_.Collection) {
        writer.WriteTag(TValueTag::List);
        // An item without parameters writes no Param property; after reloading, Execute calls a
        // folder handler zero times for it and gives other handlers an empty string.
        if (!item.Param.empty()) {
            writer.WriteShortString("ScriptData.Param.Strings");
            WriteStrings(writer, item.Param);
        }
        writer.WriteShortString("ScriptData.Method");
        // The method is stored by name, so LoadCompiled maps it back through kMethodNames.
        writer.WriteIdent(MethodName(item.Method));
        writer.WriteTag(TValueTag::Null);
    }
    writer.WriteTag(TValueTag::Null);
    if (!container_.Commands.empty()) {
        writer.WriteShortString("Commands.Strings");
        WriteStrings(writer, container_.Commands);
    }
    writer.WriteTag(TValueTag::Null);
    writer.WriteTag(TValueTag::Null);
}

void TCommandScript::LoadCompiled(TMemoryStream& stream) {
    // container_ is emptied first and receives the result only after the whole property list has
    // been read, so leaving through Fail or an exception leaves it empty.
    container_ = {};
    TComponentReader reader(stream);
    reader.ReadSignature();
    // The class and component names are read but not checked.
    reader.ReadShortString("the class name");
    reader.ReadShortString("the component name");
    TScriptContainer read;
    while (!reader.EndOfList()) {
        const std::string property = reader.ReadShortString("a property name");
        if (property == "Collection") {
            reader.ReadTag(TValueTag::Collection, "\"Collection\"");
            // A second "Collection" property replaces the first.
            read.Collection.clear();
            while (!reader.EndOfList())
                read.Collection.push_back(ReadItem(reader));
        } else if (property == "Commands.Strings") {
            ReadStrings(reader, read.Commands, "an option line");
        } else {
            reader.Fail("the unknown property \"" + property + "\"");
        }
    }
    container_ = std::move(read);
}

void TCommandScript::Execute() const {
    for (const TScriptItem& item : container_.Collection) {
        // Items run in stored order; smNone and values past the table are skipped.
        if (item.Method == smNone || item.Method >= kScriptMethods)
            continue;
        // An item read without parameters stands for an empty one.
        const std::string first = item.Param.empty() ? std::string() : item.Param.front();
        // The compress rate goes to the separate rate handler, parsed from the first parameter, so
        // a handler set for smSetCacheCompressRate through SetHandler is never called.
        if (item.Method == smSetCacheCompressRate) {
            if (cacheCompressRate_)
                cacheCompressRate_(CompressRateOf(first));
            continue;
        }
        const auto& handler = handlers_[item.Method];
        if (!handler)
            continue;
        // Folder methods call the handler once for each parameter in order, possibly with an empty
        // folder; smLoginUser gets its first parameter, and every other method an empty string.
        if (TakesFolders(item.Method)) {
            for (const std::string& folder : item.Param)
                handler(folder);
        } else {
            handler(item.Method == smLoginUser ? first : std::string());
        }
    }
}

void TCommandScript::ApplyOptions(const std::function<void(const std::string&)>& addParam) const {
    for (const std::string& line : container_.Commands)
        addParam(line);
}

void TCommandScript::Clear() {
    // Handlers and ignored_ are kept, so a new script can run with the same callbacks.
    lines_.clear();
    container_ = {};
}

void TCommandScript::SetHandler(TScriptMethod method,
                                std::function<void(const std::string&)> handler) {
    // An out-of-range method is ignored; an empty function removes a handler, because Execute
    // skips empty ones.
    if (method < kScriptMethods)
        handlers_[method] = std::move(handler);
}

void TCommandScript::SetCacheCompressRateHandler(std::function<void(int)> handler) {
    cacheCompressRate_ = std::move(handler);
}

} // namespace muralto
