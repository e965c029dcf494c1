/*
 * Holds the table of muraltoctl's commands and turns a command line into a call of one of them.
 * Run first takes --group and --at from anywhere on the line into ChosenGroup and FixedMoment,
 * strips them with WithoutOptions, and lets Match find the entry whose words begin what is left;
 * the remaining words go to that entry's run function. Built without MURALTO_PICTURES, the picture
 * entries keep their text but have no run function, and RunsInPictureModule tells the caller to
 * hand such lines to the module before Run is reached. The help text and each command's usage line
 * are built from this same table.
 */
#include "Commands.h"

#include "DataCommands.h"
#include "Support.h"

#include "buffer/DataInfKeys.h"
#include "decor/OptListKeys.h"
#include "platform/Services.h"

#ifdef MURALTOCTL_PICTURES
#include "DecorCommands.h"
#include "EffectCommands.h"
#include "PictureCommands.h"
#include "ScriptCommands.h"
#include "ThumbCommands.h"
// The module runs the picture commands itself.
#define PICTURE(run) &run
#else
// The executable only describes the picture commands: the module runs them.
#define PICTURE(run) nullptr
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace muraltoctl {

using namespace muralto;

namespace {

// Compiled in from MURALTO_VERSION and printed by --version.
const char* const kVersion = MURALTO_VERSION;

// Entries hold the command words, a usage line, a summary and a run function that gets the words
// after the command. Match takes the first entry whose words lead the line, so an entry whose
// words begin another's would have to come after it; this order is also the order of the help
// text. PICTURE entries have a null run function when MURALTO_PICTURES is not defined.
const std::vector<Command> kCommands = {
    {"buffer list", "[--stock] [--remain]",
     "registered pictures, one per line: PATH, a tab, then ATTRIBUTES (see below); "
     "--stock lists the stock, --remain the names left in this cycle (names only)",
     &BufferList},
    {"buffer add", "PATH... [--recursive] [--stock] [--style N]",
     "register picture files, or the pictures of folders (--recursive: their sub-folders "
     "too), into the list with show style N (default: the settings') or into the stock; only "
     "formats Muralto reads are taken; progress on a terminal; prints \"N added\"",
     &BufferAdd},
    {"buffer check", "", "drop registered pictures whose files are gone; prints \"N removed\"",
     &BufferCheck},
    {"buffer remove", "PATH...", "unregister files from the list or the stock", &BufferRemove},
    {"buffer set", "PATH KEY=VALUE...",
     "change attributes of a registered picture, with the keys of ATTRIBUTES below "
     "(numbers in decimal or 0x hexadecimal; texture and wave take file names)",
     &BufferSet},
    {"buffer next", "", "draw the next picture of the cycle, as a timed change would, and print it",
     &BufferNext},
    {"buffer export", "FILE.mbf", "write the picture list with its attributes to a file",
     &BufferExport},
    {"buffer import", "FILE.mbf",
     "replace the picture list with a file's (its watched folders are added)", &BufferImport},
    {"render", "PICTURE -o OUT.bmp [--screen WxH [--workarea X,Y,W,H]] [--png]",
     "make the wallpaper of one picture (its registered attributes, or the defaults) and "
     "write it as a bitmap; the desktop is not changed. --screen and --workarea render for "
     "a virtual desktop of that size (reproducible without a display); --png also writes "
     "OUT.png to look at",
     PICTURE(Render)},
    {"load", "PICTURE -o OUT.bmp|OUT.png [--plugin NAME]",
     "read a picture as the program does and write it as 24 bits; --plugin reads it through "
     "that plug-in only (ifpng or ifpng.spi); fails with \"missing\" or \"unreadable: "
     "REASON\"",
     PICTURE(Load)},
    {"reduce", "PICTURE -o OUT.bmp",
     "reduce a picture to at most 236 colours as the finished wallpaper is, and write an "
     "8-bit bitmap",
     PICTURE(Reduce)},
    {"plugins", "",
     "the loaded picture-loader plug-ins: PATH, VERSION, DESCRIPTION and PATTERNS (FORMAT), "
     "tab-separated",
     PICTURE(Plugins)},
    {"thumbs build", "[--buffer | FOLDER] [--size WxH]",
     "make the catalogue's thumbnails (\"Previews.clo\" in the group's data folder) of the "
     "registered pictures (--buffer, the default) or of a folder's pictures, fitted into "
     "WxH (default IconWidth x IconHeight) on white; pictures already cached are kept; "
     "progress on standard error; prints \"N made, N cached, N unreadable\"; nothing is "
     "stored while SystemBools CacheThumbnails is off",
     PICTURE(ThumbsBuild)},
    {"thumbs list", "",
     "the catalogue's cached thumbnails, one per line: SOURCE, THUMBNAIL FILE, the DATE it was "
     "stored (YYYY-MM-DD) and the source's WIDTHxHEIGHT (empty when not known), tab-separated",
     PICTURE(ThumbsList)},
    {"thumbs purge", "",
     "drop the catalogue's thumbnails whose picture is gone or that are older than VCache "
     "days; prints \"N removed\"",
     PICTURE(ThumbsPurge)},
    {"thumb", "PICTURE -o OUT.png [--size N]",
     "one thumbnail of a picture, fitted into N x N pixels (default 131) with its aspect kept, "
     "written as a PNG (or a bitmap); nothing is cached",
     PICTURE(Thumb)},
    {"settings get", "NAME", "print one setting of the group by its registry name", &SettingsGet},
    {"settings set", "NAME VALUE",
     "change one setting of the group (VALUE as settings list "
     "prints it)",
     &SettingsSet},
    {"settings list", "", "every setting of the group: NAME, a tab, VALUE", &SettingsList},
    {"registry export", "FILE.reg",
     "back up all of Muralto's settings as a REGEDIT4 file, as the backup command does",
     &RegistryExport},
    {"registry import", "FILE.reg",
     "restore settings from a REGEDIT4 file; a bad line is reported with its number and "
     "nothing is written",
     &RegistryImport},
    {"registry restore", "FILE.reg [--dry-run]",
     "make Muralto's settings exactly those of a backup (values and groups not in it are "
     "removed), in one step; prints each change first: \"+ KEY\", \"- KEY\", \"+ KEY\\NAME\" "
     "(added), \"* KEY\\NAME\" (changed), \"- KEY\\NAME\" (removed); --dry-run only prints them; "
     "a damaged file or one that is not a backup of Muralto changes nothing",
     &RegistryRestore},
    {"script check", "FILE",
     "parse a start-up script and print its items, one a line: COMMAND, then its parameters, "
     "tab-separated; then each option line as \"option\", a tab, the line; or say why the "
     "script is ignored",
     PICTURE(ScriptCheck)},
    {"script compile", "FILE -o OUT",
     "compile a start-up script into a launcher program OUT (mode 755), as the compiler "
     "dialog does; OUT is written whole or not at all",
     PICTURE(ScriptCompile)},
    {"script dump", "FILE",
     "print the script a launcher (or a bare compiled form) carries, as script check prints "
     "it; a damaged form is reported with what is wrong and where",
     PICTURE(ScriptDump)},
    {"group list", "",
     "the user groups: NAME, USER, COMMENT and \"*\" for the group in use, tab-separated",
     &GroupList},
    {"group add", "NAME [USER] [COMMENT]", "create a user group", &GroupAdd},
    {"group switch", "NAME", "make a group the one in use", &GroupSwitch},
    {"group rename", "OLD NEW", "rename a group with its settings and data folder", &GroupRename},
    {"group delete", "NAME", "delete a group: its settings, and its data folder to the Trash",
     &GroupDelete},
    {"watch list", "[--buffer wallpaper|sound|texture]", "the watched folders of a buffer",
     &WatchList},
    {"watch add", "FOLDER... [--buffer wallpaper|sound|texture]", "watch folders", &WatchAdd},
    {"watch remove", "FOLDER... [--buffer wallpaper|sound|texture]", "stop watching folders",
     &WatchRemove},
    {"watch run", "",
     "stay in the foreground watching the wallpaper folders as the program does; prints "
     "\"registered<TAB>PATH\" for each new picture; ends on Ctrl+C or SIGTERM",
     &WatchRun},
    {"patterns list", "[calendar|date|filename|effect]",
     "the decoration and effect patterns: KIND, a tab, NAME, in list order", PICTURE(PatternsList)},
    {"patterns add", "calendar|date|filename|effect [NAME] [KEY=VALUE...]",
     "add a pattern (NAME: the first free default name when left out) and print its name; "
     "KEYS of patterns below",
     PICTURE(PatternsAdd)},
    {"patterns remove", "calendar|date|filename|effect NAME", "delete a pattern",
     PICTURE(PatternsRemove)},
    {"effects", "",
     "the loaded effect libraries, \"library<TAB>TITLE<TAB>PATH\", then every effect, "
     "\"effect<TAB>DISPLAY NAME<TAB>EXPORT NAME<TAB>LIBRARY PATH\", in the order names are "
     "looked up",
     PICTURE(Effects)},
    {"effect", "NAME|--pattern NAME PICTURE -o OUT.bmp|OUT.png",
     "run one effect by its display name (letter case ignored), or an effect pattern of the "
     "group, on a picture and write the result (a bitmap keeps the result's format)",
     PICTURE(RunEffectCommand)},
    {"format-date", "FORMAT",
     "print the time (now, or --at) in a date format as the date patterns use it: d dd ddd "
     "dddd ddddd dddddd m mm mmm mmmm yy yyyy g gg e ee (Japanese era and its year) h hh n nn "
     "s ss z zzz t tt c ampm am/pm a/p, / and : the separators, 'text' copied; empty: c",
     PICTURE(FormatDate)},
    {"draw", "calendar|date|filename NAME -o OUT.png [--screen WxH] [--file PATH]",
     "draw one pattern where it would stand on a wallpaper of the screen size (default "
     "1920x1080), over the desktop colour; --file is the path a file-name pattern shows",
     PICTURE(DrawPattern)},
    {"holidays", "YEAR [--names]",
     "the national holidays of a year as holiday-file keys (month * 100 + day), one per "
     "line, ready to be saved as 祝日.txt beside the program; --names adds a tab, the date "
     "and the holiday's name",
     PICTURE(Holidays)},
    {"desktop", "",
     "what the desktop tells: backend, screen, work-area and task-bar (left,top,right,bottom), "
     "task-bar-edge (0 top, 1 left, 2 right, 3 bottom), task-bar-takes-space, colour-depth, "
     "screen-saver and maximized-window; one NAME, a tab, VALUE per line",
     PICTURE(DesktopInfo)},
    {"next", "",
     "ask the running Muralto to change the wallpaper now, as a click on its tray icon does "
     "(it yields to a screen saver or a maximised window when its options say so), wait for "
     "its answer and print \"asked the running Muralto\"; an error with the reason when it "
     "made no change (a window of it open, a screen saver, no picture to show) or did not "
     "answer within 45 s; when none runs, make the change here and print the picture's path",
     PICTURE(Next)},
    {"quit", "",
     "ask the running Muralto to save and end, and wait until it has ended (at most 45 s "
     "for its answer, then 10 s for its end); an error when none runs, it does not answer or "
     "it still runs then",
     PICTURE(Quit)},
    {"show", "", "bring the running Muralto's tool bar to the front; an error when none runs",
     PICTURE(Show)},
    {"set-wallpaper", "FILE [--spi N]",
     "make a bitmap file the wallpaper of this desktop (MURALTO_DESKTOP picks the backend: "
     "gnome kde xfce mate cinnamon lxqt lxde sway x11 none); --spi as muralto's /SPI",
     PICTURE(SetWallpaper)},
};

} // namespace

// Gives the whole table by reference; it is a namespace-scope constant, so the reference stays
// valid for the program's run.
const std::vector<Command>& Commands() {
    return kCommands;
}

// Builds the full help: fixed text about options, one entry per command in table order with its
// usage beside the words and its summary below, then the attribute, settings-value and pattern-key
// notes.
std::string HelpText() {
    std::ostringstream out;
    out << "usage: muraltoctl COMMAND [ARGUMENTS]\n\n"
           "Inspect and script Muralto's data. Commands act on the user group in use, or on\n"
           "the one named by --group NAME (given anywhere on the line), in the data folder\n"
           "of the program folder (or $MURALTO_HOME) and the settings database\n"
           "($MURALTO_REGISTRY, or $XDG_CONFIG_HOME/muralto/registry.db). --at \"YYYY-MM-DD\n"
           "HH:MM:SS\" (also anywhere) draws dates and calendars for that moment instead of now.\n"
           "load, reduce, thumb, desktop and set-wallpaper use no group's data and refuse\n"
           "--group.\n"
           "\ncommands:\n"
           "  --version\n      print the version\n"
           "  --help\n      print this text\n"
           "  COMMAND --help\n      print the usage of one command\n";
    for (const Command& c : kCommands) {
        out << "  " << c.words;
        // An empty usage leaves no trailing space; usage is dereferenced directly, so every entry
        // needs a string there, never null.
        if (*c.usage)
            out << ' ' << c.usage;
        // The summary goes on its own line, indented six spaces, like the fixed entries above it.
        out << "\n      " << c.summary << "\n";
    }
    out << "\nATTRIBUTES of buffer list, space-separated KEY=VALUE in this order (texts quoted,\n"
           "with \\\" and \\\\ escaped):\n"
        << AttributesHelp()
        << "\nVALUE of settings: integers in decimal (0x for hexadecimal when setting), bools\n"
           "0 or 1, times as days since 1899-12-30, binary values as hexadecimal bytes\n"
           "separated by commas (SystemBools 01,04,00,00 is 0x00000401).\n"
           "\nKEYS of patterns add, KEY=VALUE:\n"
        << PatternKeysHelp()
        << "  effect:\n    effect=DISPLAY NAME  once per effect to run, in order\n"
           "\nexit status: 0 success, 1 an error (one line on standard error).\n";
    return out.str();
}

namespace {

// The words of the line without the options Run takes anywhere.
Arguments WithoutOptions(const Arguments& given) {
    // Each --group or --at is dropped with the word after it, so buffer --group g list becomes
    // buffer list; a trailing option with no word after it is dropped alone, a case Run rejects
    // before calling this.
    Arguments args;
    for (size_t i = 0; i < given.size(); ++i) {
        if (given[i] == "--group" || given[i] == "--at")
            ++i;
        else
            args.push_back(given[i]);
    }
    return args;
}

// The command the line's first words name, and how many words they are; null for none.
const Command* Match(const Arguments& args, size_t& matched) {
    // Each entry's words are split on spaces and compared one by one with the leading arguments.
    // For thumbs build x, buffer list fails on its first word, and so on, until thumbs build
    // matches with matched 2, leaving x for the command.
    for (const Command& c : kCommands) {
        std::istringstream words(c.words);
        std::string word;
        // Reset per entry so that on success matched counts only that entry's words.
        matched = 0;
        bool match = true;
        while (words >> word) {
            // Running out of arguments before the entry's words end rejects it, so buffer alone
            // matches no entry and is reported as an unknown command.
            if (matched >= args.size() || args[matched] != word) {
                match = false;
                break;
            }
            ++matched;
        }
        if (match)
            return &c;
    }
    return nullptr;
}

// --help counts anywhere after the command words, not only right after them.
bool AsksForHelp(const Arguments& rest) {
    return std::find(rest.begin(), rest.end(), "--help") != rest.end();
}

} // namespace

// True only for a line that names a known command with no run function here and does not ask for
// its help; help is answered from the table without the picture module, and an unknown command
// returns false so Run can report it.
bool RunsInPictureModule(const Arguments& given) {
    const Arguments args = WithoutOptions(given);
    size_t matched = 0;
    const Command* c = Match(args, matched);
    return c && !c->run && !AsksForHelp(Arguments(args.begin() + long(matched), args.end()));
}

int Run(const Arguments& given) {
    // The options are read before anything else so that every command and the groupless check
    // below see them; a repeated --group or --at keeps the last value.
    for (size_t i = 0; i < given.size(); ++i) {
        if (given[i] == "--group") {
            if (i + 1 >= given.size())
                throw UserError("--group needs a group name");
            // ChosenGroup and FixedMoment are set here for the rest of the run rather than passed
            // on in rest.
            ChosenGroup() = given[++i];
        } else if (given[i] == "--at") {
            if (i + 1 >= given.size())
                throw UserError("--at needs a time");
            // FixedMoment is the moment dates and calendars are drawn for instead of now.
            FixedMoment() = ParseTime(given[++i]);
        }
    }
    const Arguments args = WithoutOptions(given);
    // Messages meant for boxes are turned into this tool's one-line errors instead.
    Platform().prompt = std::make_unique<RecordingPrompt>();
    // A line holding only options, such as --group g alone, is empty here and is refused.
    if (args.empty())
        throw UserError("no command; see muraltoctl --help");
    // Help and version are recognised only as the first word left after the options are removed.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (args[0] == "--version") {
        // The version goes to standard output with the tool's name, and success is returned
        // without touching any group.
        std::printf("muraltoctl %s\n", kVersion);
        return 0;
    }
    size_t matched = 0;
    const Command* c = Match(args, matched);
    // For buffer lst the message names only buffer, since Match reports just whether a whole entry
    // matched.
    if (!c)
        throw UserError("unknown command: " + args[0] + "; see muraltoctl --help");
    // "COMMAND --help" asks about the command; it must never be taken for a path.
    const Arguments rest(args.begin() + long(matched), args.end());
    if (AsksForHelp(rest)) {
        // For example settings get --help prints usage: muraltoctl settings get NAME and then the
        // summary; the space is left out for a command with an empty usage.
        std::printf("usage: muraltoctl %s%s%s\n  %s\n", c->words, *c->usage ? " " : "", c->usage,
                    c->summary);
        return 0;
    }
    // These act on a file or the desktop alone, never on a group's data: a group named
    // for them would be silently ignored.
    static const char* const groupless[] = {"load", "reduce", "desktop", "set-wallpaper", "thumb"};
    // Only a non-empty ChosenGroup is refused, so --group with an empty name passes; the names are
    // compared with the whole command words, so thumb is caught but thumbs build is not.
    if (!ChosenGroup().empty() &&
        std::any_of(std::begin(groupless), std::end(groupless),
                    [&](const char* w) { return c->words == std::string(w); }))
        throw UserError(std::string(c->words) + " uses no group's data; leave out --group");
    // Reached only when RunsInPictureModule was not consulted first; it is thrown as a
    // logic_error, not a UserError.
    if (!c->run) // the executable hands these to the picture module before it gets here
        throw std::logic_error(std::string(c->words) + " runs in the picture module");
    // The command's return value is passed back as Run's result.
    return c->run(rest);
}

} // namespace muraltoctl
