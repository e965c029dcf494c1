/*
 * Holds the run's arguments and turns them into TCommandOptions through one table. TParamOption
 * keeps the arguments after the program name. A lookup finds the first argument equal to an option
 * without regard to ASCII case, and an option's value is the argument right after it.
 * ReadCommandOptions walks CommandOptionTable and fills each row's field according to its variant
 * type. CommandLineHelp prints the same table, so a row added there is both read and described.
 */
#include "CmdParam.h"

#include "base/Current.h"
#include "base/Numbers.h"

#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace muralto {

TParamOption::TParamOption(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

// Starts at 1 to skip argv[0], so index 0 of the list is the first real argument.
TParamOption TParamOption::FromMain(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return TParamOption(std::move(arguments));
}

// Linear search that stops at the first match, so a repeated option always yields its first
// occurrence; -1 when the option is absent.
int TParamOption::IndexOfOption(const std::string& option) const {
    for (size_t i = 0; i < arguments_.size(); ++i)
        if (SameTextAscii(arguments_[i], option))
            return int(i);
    return -1;
}

bool TParamOption::HasOption(const std::string& option) const {
    return IndexOfOption(option) >= 0;
}

bool TParamOption::HasOption(const std::string& option, const std::string& alternative) const {
    return HasOption(option) || HasOption(alternative);
}

// out takes the default before any check, so a false return still leaves defaultValue in it. This
// fails when the option is absent or is the last argument: for {"/COF"} the index is 0 and 0+1 >=
// 1.
bool TParamOption::GetParamString(const std::string& option, std::string& out,
                                  const std::string& defaultValue) const {
    out = defaultValue;
    const int index = IndexOfOption(option);
    if (index < 0 || size_t(index) + 1 >= arguments_.size())
        return false;
    out = arguments_[size_t(index) + 1];
    return true;
}

bool TParamOption::GetParamInteger(const std::string& option, int& out, int defaultValue) const {
    out = defaultValue;
    std::string text;
    if (!GetParamString(option, text, ""))
        return false;
    // The bounds are INT_MIN..INT_MAX, so the later cast to int cannot overflow; text that is not
    // a base-10 number, or is out of range, returns false with out still at defaultValue.
    const std::optional<long long> value = ParseInteger(text, INT_MIN, INT_MAX, 10);
    if (!value)
        return false;
    out = int(*value);
    return true;
}

// The argument is appended after the existing ones, so an option already present keeps its earlier
// value.
void TParamOption::AddParam(const std::string& argument) {
    arguments_.push_back(argument);
}

TParamOption& ParamOption() {
    return Current<TParamOption>("the command line");
}

// ---------------------------------------------------------------- the options

const std::vector<TOptionRow>& CommandOptionTable() {
    using O = TCommandOptions;
    // Built once, on the first call, and shared by the reader and the help text.
    static const std::vector<TOptionRow> table = {
        {{"/COF"}, &O::ScriptFile, "FILE", "run the start-up script in FILE"},
        {{"/LIB"}, &O::LauncherFile, "LAUNCHER", "run the start-up script carried by LAUNCHER"},
        {{"/E", "+E"}, &O::AutoExit, "", "automatic exit: count down, change once and end"},
        {{"/NS"}, &O::NoStartupWindows, "", "no start-up windows (splash, waits, countdown)"},
        {{"/C"}, &O::ChangeAtStart, "", "change the wallpaper at start"},
        {{"/F"},
         &O::RenderAtStart,
         "",
         "when not changing at start, write the next wallpaper without setting it"},
        {{"/CH", "+CH"},
         &O::ChangeOnNewDay,
         "",
         "on a new day, change when the calendar's picture is gone"},
        {{"/DC", "+DC"},
         &O::ChangeOnDisplayChange,
         "",
         "on a display change, change when the last picture is gone"},
        {{"/S"}, &O::WaitForSound, "", "play each change sound to its end"},
        {{"/SPI"},
         &O::SpiFlags,
         "1|2|3",
         "set the wallpaper with these flags only, not recording it (default 1)"},
        {{"/FB"}, &O::FlatButtons, "", "flat tool buttons"},
        {{"/DA"}, &O::SkipInstanceCheck, "", "run beside a running copy"},
        {{"/DEF"}, &O::DefaultData, "", "new registrations take the default attributes"},
        {{"/SUB", "+SUB"}, &O::ScanSubFolders, "", "scans of watched folders take sub-folders"},
        {{"/FME", "+FME"},
         &O::FromStock,
         "",
         "folder scans move stocked pictures back to the list, the registration window "
         "leaves them in stock (without it, the reverse)"},
        {{"/WS", "+WS"}, &O::WatchSubFolders, "", "watched folders are watched with sub-folders"},
    };
    return table;
}

TCommandOptions ReadCommandOptions(const TParamOption& params) {
    TCommandOptions options;
    for (const TOptionRow& row : CommandOptionTable()) {
        const char* given = nullptr;
        // The first listed spelling that is present wins, for example "/E" before "+E", and any
        // value is read after that spelling.
        for (const char* spelling : row.spellings)
            if (!given && params.HasOption(spelling))
                given = spelling;
        if (!given)
            continue;
        // The member-pointer type chooses the handling: a switch becomes true; a string takes the
        // next argument, or stays empty when there is none; an optional int is always set once the
        // option appears, so "/SPI 3" gives 3 while "/SPI" alone or "/SPI x" gives 1.
        if (auto flag = std::get_if<bool TCommandOptions::*>(&row.field)) {
            options.** flag = true;
        } else if (auto text = std::get_if<std::string TCommandOptions::*>(&row.field)) {
            params.GetParamString(given, options.**text, "");
        } else if (auto number = std::get_if<std::optional<int> TCommandOptions::*>(&row.field)) {
            int value = 1;
            params.GetParamInteger(given, value, 1);
            options.** number = value;
        }
    }
    return options;
}

std::string CommandLineHelp() {
    std::string text = "usage: muralto [OPTION [VALUE]]...\n"
                       "Options are whole arguments, in any letter case; a value is the "
                       "argument after its option.\n\n";
    for (const TOptionRow& row : CommandOptionTable()) {
        std::string names;
        for (const char* spelling : row.spellings)
            names += (names.empty() ? "" : ", ") + std::string(spelling);
        // An empty value string marks a switch, which gets no value name.
        if (*row.value)
            names += std::string(" ") + row.value;
        // Pads the names to 16 columns, with a single space for longer names: "/E, +E" has 6
        // characters and gets 10 spaces.
        text += "  " + names + std::string(names.size() < 16 ? 16 - names.size() : 1, ' ') +
                row.help + "\n";
    }
    return text;
}

TCommandOptions& CommandOptions() {
    return Current<TCommandOptions>("the command-line options");
}

} // namespace muralto
