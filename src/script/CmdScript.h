#pragma once
// Start-up scripts: a text of command and option lines behind a three-line header, parsed
// into command items and option lines, run through one handler per command, and kept
// compiled (the parsed list as a component stream) at the end of a launcher.
#include "base/MemoryStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace muralto {

enum TScriptMethod : uint8_t {
    smNone,
    smFolderScan,
    smFolderScanEx,
    smFileExists,
    smW_FileExists,
    smT_FileExists,
    smS_FileExists,
    smHideWindow,
    smSetDefaultData,
    smSetCacheCompressRate,
    smW_FolderScan,
    smT_FolderScan,
    smS_FolderScan,
    smW_FolderScanEx,
    smT_FolderScanEx,
    smS_FolderScanEx,
    smLoginUser,
    smWatchingScan,
};
constexpr int kScriptMethods = 18;

// "smFolderScan" …; the command word is the name without "sm", in upper case.
const char* MethodName(TScriptMethod method);
const char* CommandWord(TScriptMethod method);
// The folder-list commands, whose parameters are split at "|".
bool TakesFolders(TScriptMethod method);

struct TScriptItem {
    TScriptMethod Method = smNone;
    std::vector<std::string> Param;
};

struct TScriptContainer {
    std::vector<TScriptItem> Collection;
    std::vector<std::string> Commands; // the option lines
};

class TCommandScript {
public:
    // Parses a script file; false (and the reason in Ignored()) when it is missing or has
    // not the three header lines, in which case nothing was added.
    bool LoadScript(const std::string& fileName);
    bool LoadText(std::string_view text);
    const std::string& Ignored() const { return ignored_; }
    // Replaces the container with the compiled form at the stream's position; raises
    // EStreamFormat, naming what is wrong, for a damaged one.
    void LoadCompiled(TMemoryStream& stream);
    void SaveCompiled(TMemoryStream& stream) const;
    // Calls the handlers of the items, in order.
    void Execute() const;
    // Hands each option line, in order, to addParam.
    void ApplyOptions(const std::function<void(const std::string&)>& addParam) const;
    void Clear();

    // The handlers by command; an empty one makes its command do nothing. Folder commands
    // get one folder a call, "LOGINUSER" the group name, the others an empty text.
    void SetHandler(TScriptMethod method, std::function<void(const std::string&)> handler);
    void SetCacheCompressRateHandler(std::function<void(int)> handler);

    const TScriptContainer& Container() const { return container_; }

private:
    std::vector<std::string> lines_;
    TScriptContainer container_;
    std::array<std::function<void(const std::string&)>, kScriptMethods> handlers_;
    std::function<void(int)> cacheCompressRate_;
    std::string ignored_;
};

// The number of "SETCACHECOMPRESSRATE": blanks, a sign, decimal digits or hexadecimal after
// "$" or "0x"; anything else (or nothing) is 70.
int CompressRateOf(const std::string& text);

} // namespace muralto
