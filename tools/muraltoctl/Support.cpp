#include "Support.h"

#include "buffer/MWBuf.h"
#include "core/DataFiles.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "settings/DateFormat.h"
#include "settings/Options.h"
#include "settings/QXReg.h"
#include "sources/SPIs.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace muraltoctl {

using namespace muralto;

// Copied over rather than replaced in place: one pass, and GCC 12 takes the in-place
// string::replace for an overlapping copy and warns (-Wrestrict).
std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\r\n") {
            line += ' ';
            ++i;
        } else {
            line += text[i];
        }
    }
    return line;
}

std::string Absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

TDateTime ParseTime(const std::string& text) {
    DateParts p;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &p.year, &p.month, &p.day,
                              &p.hour, &p.minute, &p.second, &tail);
    const bool valid = (n == 3 || n == 6) && p.year >= 1 && p.year <= 9999 && p.month >= 1 &&
                       p.month <= 12 && p.day >= 1 && p.day <= DaysInMonth(p.year, p.month) &&
                       p.hour >= 0 && p.hour < 24 && p.minute >= 0 && p.minute < 60 &&
                       p.second >= 0 && p.second < 60;
    if (!valid)
        throw UserError("--at takes \"YYYY-MM-DD HH:MM:SS\" or YYYY-MM-DD, not " + text);
    if (n == 3)
        p.hour = p.minute = p.second = 0;
    return EncodeDateTime(p);
}

std::optional<double>& FixedMoment() {
    static std::optional<double> moment;
    return moment;
}

std::string& ChosenGroup() {
    static std::string group;
    return group;
}

std::string& GroupInUse() {
    static std::string group;
    return group;
}

// Loads the settings of the group in use, or of the group named by --group (without
// making it the group in use).
void OpenSettings() {
    TSetting& s = Setting();
    PrepareSettingsEvents(s);
    s.OnUserChanged = [](TSetting& setting, const std::string&) { setting.Load(); };
    s.Load();
    GroupInUse() = s.CurrentUser;
    if (!ChosenGroup().empty() && ChosenGroup() != s.CurrentUser) {
        if (s.Users.IndexOf(ChosenGroup()) < 0)
            throw UserError("no group named " + ChosenGroup() + "; see muraltoctl group list");
        s.SelectUser(ChosenGroup());
    }
}

// Loads the group's data files; a file that fails to load stops the command before
// anything could be saved over it.
void OpenData(DataUse use) {
    OpenSettings();
    UsePictureFormatMask();
    WaveBuffer().SetMask("*.wav");
    // Held until the command ends: its read, change and save are one step for others.
    static std::unique_ptr<TDataLock> lock;
    if (use == DataUse::Change)
        lock = std::make_unique<TDataLock>();
    std::vector<std::string> errors = LoadData();
    if (!errors.empty()) {
        throw UserError(OneLine(errors.front()));
    }
    WallpaperBuffer().Files.SetSorted(true);
}

void RequireArguments(const Arguments& args, size_t count, const char* usage) {
    if (args.size() < count)
        throw UserError(std::string("missing argument; usage: muraltoctl ") + usage);
}

// Writes the settings; a group chosen with --group stays a guest.
void SaveSettings() {
    Setting().Save();
    if (!ChosenGroup().empty())
        TQXRegistry(RegistryRoot::CurrentUser, std::string(kProductKey) + "\\Users")
            .WriteString("", "CurrentUser", GroupInUse());
}

void SaveAll() {
    SaveData();
    if (!ChosenGroup().empty())
        SaveSettings();
}

} // namespace muraltoctl
