#pragma once
// The command-line option list. Options are whole arguments compared without regard to
// case; the value of an option is the argument after it; the first occurrence counts.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace muralto {

class TParamOption {
public:
    TParamOption() = default;
    explicit TParamOption(std::vector<std::string> arguments);
    static TParamOption FromMain(int argc, char** argv);

    bool HasOption(const std::string& option) const;
    // Either of two spellings ("/E" and "+E").
    bool HasOption(const std::string& option, const std::string& alternative) const;
    bool GetParamString(const std::string& option, std::string& out,
                        const std::string& defaultValue) const;
    bool GetParamInteger(const std::string& option, int& out, int defaultValue) const;
    void AddParam(const std::string& argument);
    const std::vector<std::string>& Arguments() const { return arguments_; }
    void Clear() { arguments_.clear(); }

private:
    int IndexOfOption(const std::string& option) const;
    std::vector<std::string> arguments_;
};

// The one option list of the run.
TParamOption& ParamOption();

// What the command line (with the option lines a start-up script adds) asks of the run.
struct TCommandOptions {
    std::string ScriptFile;             // "/COF": a start-up script to run
    std::string LauncherFile;           // "/LIB": a launcher carrying a start-up script
    bool AutoExit = false;              // "/E": count down, change once, end
    bool NoStartupWindows = false;      // "/NS"
    bool ChangeAtStart = false;         // "/C"
    bool RenderAtStart = false;         // "/F"
    bool ChangeOnNewDay = false;        // "/CH"
    bool ChangeOnDisplayChange = false; // "/DC"
    bool WaitForSound = false;          // "/S"
    std::optional<int> SpiFlags;        // "/SPI": 1 when its value is missing or no number
    bool FlatButtons = false;           // "/FB"
    bool SkipInstanceCheck = false;     // "/DA"
    bool DefaultData = false;           // "/DEF"
    bool ScanSubFolders = false;        // "/SUB"
    bool FromStock = false;             // "/FME"
    bool WatchSubFolders = false;       // "/WS"
};

// One option of the table: its spellings, the field it fills, what follows it, its help.
struct TOptionRow {
    std::vector<const char*> spellings;
    std::variant<bool TCommandOptions::*, std::string TCommandOptions::*,
                 std::optional<int> TCommandOptions::*>
        field;
    const char* value; // empty for a switch
    const char* help;
};
const std::vector<TOptionRow>& CommandOptionTable();

TCommandOptions ReadCommandOptions(const TParamOption& params);
// "muralto --help": the table as text.
std::string CommandLineHelp();

// The options of the run: read at the start (and again when a start-up script adds lines).
TCommandOptions& CommandOptions();

} // namespace muralto
