/*
 * Carries out the buffer, watch, settings, registry and group sub-commands of muraltoctl. Each
 * command checks its arguments and turns bad input into a UserError, then opens the picture data
 * or the settings, reads or changes them, and saves. Commands that only print or export open the
 * data with DataUse::Read, while changing commands pair OpenData() with SaveAll(). Settings
 * commands pair OpenSettings() with SaveSettings(), and group changes also run inside one
 * settings-registry transaction. Results go to standard output; the progress line of long
 * registrations goes to standard error.
 */
#include "DataCommands.h"

#include "Support.h"

#include "base/Numbers.h"
#include "buffer/DataInfKeys.h"
#include "buffer/MWBuf.h"
#include "core/CmdParam.h"
#include "core/DataFiles.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Signals.h"
#include "platform/Text.h"
#include "settings/Options.h"
#include "settings/QXReg.h"
#include "settings/RegBackupText.h"

#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace muraltoctl {

using namespace muralto;

namespace {

// A registered name as the list keeps it: not ended by a NUL, and an empty one may have no
// bytes at all (a null pointer, which printf's "%.*s" must not be given).
void PrintName(std::string_view name) {
    if (!name.empty())
        std::fwrite(name.data(), 1, name.size(), stdout);
}

void PrintList(TDataList& list) {
    list.ForEach([](std::string_view name, const TRecordSlot& data) {
        PrintName(name);
        // One line per entry: the name, a tab, then the attribute text. An empty slot still gets
        // its tab, with nothing after it.
        std::printf("\t%s\n", data ? AttributesText(*data).c_str() : "");
    });
}

// The progress line of a long registration on a terminal, on standard error so output
// stays clean: files seen, files registered, and the rate, every thousand files.
class Progress {
public:
    Progress() : terminal_(isatty(2)), start_(std::chrono::steady_clock::now()) {}
    void Step(size_t seen, size_t registered) {
        // Integer division makes a line appear only when seen crosses a multiple of 1000. From
        // reported_ 0, the counts 1 to 999 print nothing, 1000 prints, and after that the next
        // line comes at 2000.
        if (terminal_ && seen / 1000 != reported_ / 1000)
            Show(seen, registered);
    }
    // The final figures, and the line ended, before anything else is printed.
    void Done(size_t seen, size_t registered) {
        // Fewer than 1000 files, or standard error not being a terminal, leaves nothing on screen
        // to finish, so no stray newline is written.
        if (!shown_)
            return;
        Show(seen, registered);
        std::fprintf(stderr, "\n");
    }

private:
    void Show(size_t seen, size_t registered) {
        reported_ = seen;
        shown_ = true;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // The leading \r rewrites the same terminal line each time. The rate is files seen per
        // elapsed second, and 0 when no time has passed yet.
        std::fprintf(stderr, "\r%zu seen, %zu registered, %.0f files/s", seen, registered,
                     s > 0 ? double(seen) / s : 0.0);
    }

    bool terminal_;
    bool shown_ = false;
    size_t reported_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace

int BufferList(const Arguments& args) {
    bool stock = false, remain = false;
    // --stock lists the stock list instead of the files; --remain prints only the names of the
    // Remain list and wins when both are given.
    for (const std::string& a : args) {
        if (a == "--stock")
            stock = true;
        else if (a == "--remain")
            remain = true;
        else
            throw UserError("unknown option for buffer list: " + a);
    }
    OpenData(DataUse::Read);
    TFileBuffer& buffer = WallpaperBuffer();
    if (remain) {
        buffer.Remain.ForEach([](std::string_view name, auto&) {
            PrintName(name);
            std::putchar('\n');
        });
        return 0;
    }
    PrintList(stock ? buffer.Stock : buffer.Files);
    return 0;
}

int BufferAdd(const Arguments& args) {
    bool recursive = false, stock = false;
    int style = -1;
    std::vector<std::string> paths;
    // Any word that is not one of the three options is taken as a path, so a mistyped option ends
    // up reported as "no such file or folder".
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--recursive") {
            recursive = true;
        } else if (args[i] == "--stock") {
            stock = true;
        } else if (args[i] == "--style") {
            // The style must be exactly one digit from 0 to 4, so "10" or "-1" is refused. The
            // digit after --style is consumed by ++i below.
            if (i + 1 >= args.size() || args[i + 1].size() != 1 || args[i + 1][0] < '0' ||
                args[i + 1][0] > '4')
                throw UserError("--style takes a show style from 0 to 4");
            style = args[++i][0] - '0';
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.empty())
        throw UserError("missing argument; usage: muraltoctl buffer add PATH... [--recursive] "
                        "[--stock] [--style N]");
    OpenData();
    TFileBuffer& buffer = WallpaperBuffer();
    // The count of both lists before adding, so the number printed later is the net growth of
    // files and stock together.
    const int before = buffer.Count() + buffer.StockCount();
    const bool fromStock = !CommandOptions().FromStock;
    Progress progress;
    size_t seen = 0, registered = 0, lineBreaks = 0;
    const TProgressEvent report = [&](TCustomFileBuffer&, int, bool&, const std::string& name,
                                      int index, int) {
        // The callback runs once per file. A non-negative index counts as registered, and a
        // negative index whose name holds a line break is counted separately for the final
        // message.
        registered += index >= 0;
        lineBreaks += index < 0 && HasLineBreak(name);
        progress.Step(++seen, registered);
    };
    // -1 means no --style was given, so the default show style from the settings is used.
    const int showStyle = style < 0 ? Setting().DefaultShowStyle : style;
    std::vector<std::string> problems;
    size_t skipped = 0;
    for (const std::string& arg : paths) {
        const std::string path = Absolute(arg);
        if (FolderExists(path)) {
            buffer.AddFolderFiles(path, recursive, stock, showStyle, true, fromStock, report);
        } else if (FileExists(path)) {
            // The extension filter is applied here only to files named directly; files found in
            // folders go through AddFolderFiles.
            if (!buffer.Extention.Matches(path))
                ++skipped;
            else if (stock)
                buffer.AddStocks({path}, report);
            else
                buffer.AddFilesEx({path}, showStyle, true, fromStock, report);
        } else {
            // A missing path is noted but does not stop the loop, so the other paths are still
            // added.
            problems.push_back("no such file or folder: " + arg);
        }
    }
    // The progress line is ended before the "added" line, so the two do not share a terminal line.
    progress.Done(seen, registered);
    // Saved before any problem is thrown, so what was added is kept even when the exit status
    // reports a problem.
    SaveAll();
    std::printf("%d added\n", buffer.Count() + buffer.StockCount() - before);
    if (lineBreaks)
        problems.push_back(
            std::to_string(lineBreaks) +
            " file(s) skipped: a line break in the name, which the list cannot hold");
    if (skipped)
        problems.push_back(std::to_string(skipped) +
                           " file(s) skipped: not a picture format Muralto reads");
    // Only the first problem is shown, with a count of the rest. For example, a missing path plus
    // 4 unreadable files gives "no such file or folder: x (and 1 more)".
    if (!problems.empty())
        throw UserError(
            problems.front() +
            (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : ""));
    return 0;
}

int BufferCheck(const Arguments& args) {
    if (!args.empty())
        throw UserError("buffer check takes no arguments");
    OpenData();
    // FindExists returns how many entries it dropped, and that count is printed after saving.
    const int removed = WallpaperBuffer().FindExists(nullptr);
    SaveAll();
    std::printf("%d removed\n", removed);
    return 0;
}

namespace {

TCustomFileBuffer& BufferNamed(const std::string& name) {
    if (name == "wallpaper")
        return WallpaperBuffer();
    if (name == "sound")
        return WaveBuffer();
    if (name == "texture")
        return TextuerBuffer();
    throw UserError("--buffer takes wallpaper, sound or texture");
}

// "--buffer NAME" out of the arguments; the wallpaper buffer without it.
TCustomFileBuffer& ChosenBuffer(Arguments& args) {
    // Only the first --buffer and its value are removed from args, leaving the positional words. A
    // second --buffer stays behind and is then treated as an ordinary argument.
    std::string name = "wallpaper";
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--buffer") {
            if (i + 1 >= args.size())
                throw UserError("--buffer needs wallpaper, sound or texture");
            name = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    return BufferNamed(name);
}

} // namespace

int WatchList(const Arguments& given) {
    // Copied because ChosenBuffer removes --buffer from the list it is given.
    Arguments args = given;
    OpenData(DataUse::Read);
    TCustomFileBuffer& buffer = ChosenBuffer(args);
    if (!args.empty())
        throw UserError("unexpected argument: " + args[0]);
    for (int i = 0; i < buffer.FolderCount(); ++i)
        std::printf("%s\n", buffer.Folders(i).c_str());
    return 0;
}

int WatchAdd(const Arguments& given) {
    Arguments args = given;
    OpenData();
    TCustomFileBuffer& buffer = ChosenBuffer(args);
    RequireArguments(args, 1, "watch add FOLDER [--buffer wallpaper|sound|texture]");
    for (const std::string& arg : args) {
        const std::string folder = Absolute(arg);
        // A folder that does not exist throws before SaveAll is reached, even if folders earlier
        // on the line were already added in this call.
        if (!FolderExists(folder))
            throw UserError("no such folder: " + arg);
        buffer.AddFolder(folder);
    }
    SaveAll();
    return 0;
}

int WatchRemove(const Arguments& given) {
    Arguments args = given;
    OpenData();
    TCustomFileBuffer& buffer = ChosenBuffer(args);
    RequireArguments(args, 1, "watch remove FOLDER [--buffer wallpaper|sound|texture]");
    for (const std::string& arg : args) {
        const std::string folder = Absolute(arg);
        int index = -1;
        // An entry matches either the absolute form or the text exactly as typed; when several
        // match, the last one is removed.
        for (int i = 0; i < buffer.FolderCount(); ++i)
            if (buffer.Folders(i) == folder || buffer.Folders(i) == arg)
                index = i;
        if (index < 0)
            throw UserError("not watched: " + arg);
        buffer.Monitoring.RemoveFolder(index);
    }
    SaveAll();
    return 0;
}

int WatchRun(const Arguments& args) {
    if (!args.empty())
        throw UserError("watch run takes no arguments");
    // The data is held only while new pictures are registered: a watch that runs for hours
    // never keeps the program or other commands from the data.
    OpenData(DataUse::Read);
    TFileBuffer& buffer = WallpaperBuffer();
    const bool subFolders = CommandOptions().ScanSubFolders;
    const bool fromStock = CommandOptions().FromStock;
    // Runs on each folder change reported by the monitor, and registers only in the wallpaper
    // buffer.
    buffer.OnChangeDir = [&](TCustomFileBuffer&, const std::string& folder) {
        // The lock spans the whole callback, so the reload, the registration and the save happen
        // together.
        const TDataLock lock;
        // Picks up changes other commands saved since the last look, so saving here does not write
        // over them.
        ReloadDataIfChanged();
        const std::vector<std::string> added = buffer.RegisterNewIn(folder, subFolders, fromStock);
        for (const std::string& name : added)
            std::printf("registered\t%s\n", name.c_str());
        // Flushed so a pipe reading this output sees each registration at once rather than when
        // the buffer fills.
        std::fflush(stdout);
        if (!added.empty())
            SaveAll();
    };
    buffer.Monitoring.SetInterval(2000);
    buffer.Monitoring.SetActive(true);
    std::printf("watching %d folder(s); Ctrl+C ends\n", buffer.FolderCount());
    std::fflush(stdout);
    // A termination signal quits the event loop, which returns from exec so monitoring is switched
    // off and the exit status is 0.
    QuitOnTerminationSignals(QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    buffer.Monitoring.SetActive(false);
    return 0;
}

int BufferRemove(const Arguments& args) {
    RequireArguments(args, 1, "buffer remove PATH...");
    OpenData();
    TFileBuffer& buffer = WallpaperBuffer();
    std::vector<std::string> missing;
    for (const std::string& arg : args) {
        // Every path is tried; a missing one is only remembered. The removals that worked are
        // saved before the first missing name is reported.
        if (!buffer.UnregisterName(Absolute(arg)))
            missing.push_back(arg);
    }
    SaveAll();
    if (!missing.empty())
        throw UserError("not registered: " + missing.front());
    return 0;
}

namespace {

// Changes an attribute of a registered picture: KEY=VALUE with the keys of buffer list; a
// file name is taken relative to the current folder.
void SetAttribute(TDataInf& d, const std::string& key, const std::string& value) {
    const TAttributeKey* row = FindAttributeKey(key);
    // Keys whose form is Path get the value made absolute; an empty value is passed on unchanged.
    const bool path = row && row->form == TAttributeForm::Path && !value.empty();
    try {
        SetAttributeText(d, key, path ? Absolute(value) : value);
    } catch (const Exception& e) {
        // Errors from the attribute layer become UserError, so they end as one line on standard
        // error with exit status 1.
        throw UserError(e.what());
    }
}

} // namespace

int BufferSet(const Arguments& args) {
    RequireArguments(args, 2, "buffer set PATH KEY=VALUE...");
    OpenData();
    TFileBuffer& buffer = WallpaperBuffer();
    const std::string path = Absolute(args[0]);
    const int index = buffer.IndexOf(path);
    // The files list is searched first, then the stock list.
    TDataInf* data = index >= 0                ? buffer.Data(index)
                     : buffer.Stock.Find(path) ? RecordOf(*buffer.Stock.Find(path))
                                               : nullptr;
    if (!data)
        throw UserError("not registered: " + args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        // The split is at the first '=', so the value may contain more. For example, "comment=a=b"
        // gives key "comment" and value "a=b".
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos)
            throw UserError("attributes are KEY=VALUE, not " + args[i]);
        // Pairs are applied in order; a bad pair throws before SaveAll is reached.
        SetAttribute(*data, args[i].substr(0, eq), args[i].substr(eq + 1));
    }
    SaveAll();
    return 0;
}

int BufferNext(const Arguments& args) {
    if (!args.empty())
        throw UserError("buffer next takes no arguments");
    OpenData();
    std::string name;
    try {
        // GetNext yields the name of the next picture, and throws EAbort when no registered
        // picture can be reached.
        name = WallpaperBuffer().GetNext();
    } catch (const EAbort&) {
        SaveAll(); // vanished files were dropped on the way
        throw UserError("no registered picture can be reached");
    }
    SaveAll();
    std::printf("%s\n", name.c_str());
    return 0;
}

int BufferExport(const Arguments& args) {
    RequireArguments(args, 1, "buffer export FILE.mbf");
    OpenData(DataUse::Read);
    WallpaperBuffer().SaveToFile(args[0]);
    return 0;
}

int BufferImport(const Arguments& args) {
    RequireArguments(args, 1, "buffer import FILE.mbf");
    OpenData();
    try {
        WallpaperBuffer().LoadFromFile(args[0]);
    } catch (const std::exception& e) {
        throw UserError(args[0] + ": " + e.what());
    }
    WallpaperBuffer().Files.SetSorted(true);
    SaveAll();
    return 0;
}

int SettingsGet(const Arguments& args) {
    RequireArguments(args, 1, "settings get NAME");
    OpenSettings();
    try {
        std::printf("%s\n", SettingText(Setting(), args[0]).c_str());
    } catch (const Exception& e) {
        throw UserError(std::string(e.what()) + "; see muraltoctl settings list");
    }
    return 0;
}

int SettingsSet(const Arguments& args) {
    RequireArguments(args, 2, "settings set NAME VALUE");
    OpenSettings();
    try {
        SetSettingText(Setting(), args[0], args[1]);
    } catch (const Exception& e) {
        throw UserError(e.what());
    }
    SaveSettings();
    return 0;
}

int SettingsList(const Arguments& args) {
    if (!args.empty())
        throw UserError("settings list takes no arguments");
    OpenSettings();
    for (const TSettingInfo& info : SettingNames())
        std::printf("%s\t%s\n", info.name.c_str(), SettingText(Setting(), info.name).c_str());
    return 0;
}

int RegistryExport(const Arguments& args) {
    RequireArguments(args, 1, "registry export FILE.reg");
    OpenSettings();
    Setting().BackupRegistry(args[0]);
    return 0;
}

int RegistryImport(const Arguments& args) {
    RequireArguments(args, 1, "registry import FILE.reg");
    // The file is checked by SettingsImportCheck before the import; a rejected file is reported as
    // having changed nothing.
    try {
        TQXRegistry::ImportFile(args[0], SettingsImportCheck());
    } catch (const ERegistryImportError& e) {
        throw UserError(args[0] + ": " + e.what() + "; nothing was imported");
    } catch (const FileError& e) {
        throw UserError(e.what());
    }
    return 0;
}

int RegistryRestore(const Arguments& args) {
    bool dryRun = false;
    std::vector<std::string> files;
    for (const std::string& a : args)
        (a == "--dry-run" ? (void)(dryRun = true) : files.push_back(a));
    RequireArguments(files, 1, "registry restore FILE.reg [--dry-run]");
    try {
        const std::string text = FromStored(ReadWholeFile(files[0]));
        // The change lines are printed before anything is applied, so a dry run prints the same
        // listing a real restore would.
        for (const std::string& line : RestoreChangeLines(text))
            std::printf("%s\n", line.c_str());
        if (!dryRun)
            RestoreRegistryText(text);
    } catch (const ERegistryImportError& e) {
        throw UserError(files[0] + ": " + e.what() + "; nothing was changed");
    } catch (const FileError& e) {
        throw UserError(e.what());
    }
    return 0;
}

int GroupList(const Arguments& args) {
    if (!args.empty())
        throw UserError("group list takes no arguments");
    OpenSettings();
    const TSetting& s = Setting();
    for (int i = 0; i < s.Users.Count(); ++i) {
        const TUserItem& item = s.Users.Item(i);
        // Four tab-separated columns: group, user, comment, and "*" on the group in use.
        std::printf("%s\t%s\t%s\t%s\n", item.GroupName().c_str(), item.UserName.c_str(),
                    item.Comment.c_str(), item.GroupName() == GroupInUse() ? "*" : "");
    }
    return 0;
}

namespace {

// A change of the group list: read and written in one write transaction of the settings
// database, so parallel changes wait for each other instead of writing over each other.
template <class Change> int ChangeGroups(Change&& change) {
    // The transaction begins before the settings are read, so the read and the write happen inside
    // it. A UserError thrown by change skips SaveSettings and Commit.
    Registry::Transaction transaction(SettingsRegistry());
    OpenSettings();
    change(Setting());
    SaveSettings();
    transaction.Commit();
    return 0;
}

} // namespace

int GroupAdd(const Arguments& args) {
    RequireArguments(args, 1, "group add NAME [USER] [COMMENT]");
    return ChangeGroups([&](TSetting& s) {
        try {
            s.AddUser(args[0], args.size() > 1 ? args[1] : "", args.size() > 2 ? args[2] : "");
        } catch (const Exception& e) {
            throw UserError(OneLine(e.what()));
        }
        // The group's data folder is created under Data/ in the writable program folder.
        CreateFolders(WritableProgramFolder() + "Data/" + args[0]);
    });
}

int GroupSwitch(const Arguments& args) {
    RequireArguments(args, 1, "group switch NAME");
    return ChangeGroups([&](TSetting& s) {
        try {
            s.SelectUser(args[0]);
        } catch (const Exception& e) {
            throw UserError(std::string(e.what()) + ": " + args[0]);
        }
        // The group in use follows the selection, so later commands work on the group just
        // switched to.
        GroupInUse() = args[0];
    });
}

int GroupRename(const Arguments& args) {
    RequireArguments(args, 2, "group rename OLD NEW");
    return ChangeGroups([&](TSetting& s) {
        const int index = s.Users.IndexOf(args[0]);
        if (index < 0)
            throw UserError("no group named " + args[0]);
        try {
            s.RenameUser(index, args[1]);
        } catch (const Exception& e) {
            throw UserError(OneLine(e.what()));
        }
        // The in-use and chosen names are updated so neither is left pointing at the old name.
        if (GroupInUse() == args[0])
            GroupInUse() = args[1];
        if (ChosenGroup() == args[0])
            ChosenGroup() = args[1];
    });
}

int GroupDelete(const Arguments& args) {
    RequireArguments(args, 1, "group delete NAME");
    return ChangeGroups([&](TSetting& s) {
        const int index = s.Users.IndexOf(args[0]);
        if (index < 0)
            throw UserError("no group named " + args[0]);
        // At least one group must always remain.
        if (s.Users.Count() == 1)
            throw UserError("the last group cannot be deleted; add another one first");
        s.DeleteUser(index);
        if (GroupInUse() == args[0])
            GroupInUse() = s.Users.Item(0).GroupName();
        if (s.CurrentUser == args[0])
            s.CurrentUser = GroupInUse();
        ChosenGroup().clear();
    });
}

} // namespace muraltoctl
