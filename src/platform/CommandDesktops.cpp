#include "CommandDesktops.h"

#include "Files.h"
#include "FolderListing.h"
#include "Paths.h"
#include "SingleInstance.h"
#include "X11Desktop.h"

#include <QProcess>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace muralto {

namespace {

std::string ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", "/.config") + "/";
}

// A zombie no longer draws anything, so it counts as ended.
bool Alive(long pid) {
    if (pid <= 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] != 'Z';
}

// Waits a little for the old background to go, so two never stay on screen.
void EndAndWait(long pid) {
    if (pid <= 0)
        return; // 0 and below name process groups, never one background
    kill(pid_t(pid), SIGTERM);
    for (int waited = 0; waited < 100 && Alive(pid); ++waited)
        QThread::msleep(10);
}

// One of a process's NUL-separated /proc files ("cmdline", "environ") as its items; empty
// when the process is gone or not ours.
std::vector<std::string> ProcessItems(long pid, const char* file) {
    std::vector<std::string> items;
    std::string bytes;
    try {
        bytes = ReadWholeFile("/proc/" + std::to_string(pid) + "/" + file);
    } catch (const FileError&) {
        return items;
    }
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\0', start), bytes.size());
        items.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Whether the process is a swaybg (run directly or as a script of that name) that shows
// `picture`, or any picture when it is empty.
bool IsSwaybg(long pid, const std::string& picture) {
    const std::vector<std::string> args = ProcessItems(pid, "cmdline");
    for (size_t i = 0; i < args.size() && i < 2; ++i) {
        if (NameOf(args[i]) != "swaybg")
            continue;
        if (picture.empty())
            return true;
        for (size_t j = i + 1; j + 1 < args.size(); ++j)
            if (args[j] == "-i" && args[j + 1] == picture)
                return true;
    }
    return false;
}

// The value of a variable in a process's environment, empty when unknown.
std::string EnvironmentOf(long pid, const std::string& name) {
    const std::string key = name + "=";
    for (const std::string& item : ProcessItems(pid, "environ"))
        if (item.compare(0, key.size(), key) == 0)
            return item.substr(key.size());
    return {};
}

// One record a compositor session, named after its display.
std::string SwaybgRecord() {
    std::string display = Environment("WAYLAND_DISPLAY");
    for (char& c : display)
        if (c == '/')
            c = '_';
    return RuntimeFolder() + "muralto-swaybg-" + display + ".pid";
}

// A swaybg of ours showing `picture`, started by sway on its own.
bool SwaybgShows(const std::string& picture) {
    for (const FolderEntry& e : ListFolder("/proc/")) {
        if (!e.folder || e.name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (IsSwaybg(std::stol(e.name), picture))
            return true;
    }
    return false;
}

} // namespace

PcmanfmSetter::PcmanfmSetter(std::string program, std::string settingsFile, std::string key,
                             std::string spanMode)
    : program_(std::move(program)), settingsFile_(std::move(settingsFile)), key_(std::move(key)),
      spanMode_(std::move(spanMode)), copies_(program_, [this] { return NamedFiles(); }) {}

namespace {

// What the file manager's settings name as the wallpaper ("Group/key"), empty when they
// name none; nullopt while there is no file. Read afresh each time: the desktop rewrites
// the file while we wait.
std::optional<std::string> StoredWallpaper(const std::string& file,
                                           const std::string& groupAndKey) {
    std::string text;
    try {
        text = ReadWholeFile(file);
    } catch (const FileError&) {
        return std::nullopt;
    }
    const size_t slash = groupAndKey.find('/');
    const std::string group = "[" + groupAndKey.substr(0, slash) + "]";
    const std::string key = groupAndKey.substr(slash + 1) + "=";
    std::istringstream lines(text);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[')
            current = line;
        else if (current == group && line.rfind(key, 0) == 0)
            return line.substr(key.size());
    }
    return std::string();
}

} // namespace

std::optional<std::vector<std::string>> PcmanfmSetter::NamedFiles() const {
    const auto stored = StoredWallpaper(ConfigFolder() + settingsFile_, key_);
    if (!stored)
        return std::nullopt;
    return std::vector<std::string>{*stored};
}

SetResult PcmanfmSetter::SetWallpaper(const std::string& bitmapPath) {
    // These desktops have no interface for it but their file manager's command line. They
    // show one picture over all monitors: with several, each gets the picture centred in a
    // copy the size of the whole screen.
    const std::string spanned = X11SpannedPicture(bitmapPath);
    const std::string fresh =
        spanned.empty() ? copies_.FreshName(bitmapPath) : copies_.FreshFile(spanned, "bmp");
    QProcess process;
    process.start(QString::fromStdString(program_),
                  {"--set-wallpaper", QString::fromStdString(fresh), "--wallpaper-mode",
                   QString::fromStdString(spanned.empty() ? "center" : spanMode_)});
    if (!process.waitForStarted(5000)) {
        copies_.NeverHandedOver(fresh);
        return SetResult::Failed(program_ + " is not installed");
    }
    // Without a running desktop the file manager becomes one itself and does not return.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        copies_.NotShownEverywhere(fresh, NamedFiles());
        return SetResult::Failed(program_ + " did not return: its desktop is not running (" +
                                 program_ + " --desktop)");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        copies_.NotShownEverywhere(fresh, NamedFiles());
        return SetResult::Failed(
            program_ + " failed: " + process.readAllStandardError().trimmed().toStdString());
    }
    // The running desktop writes its settings a little after the command returns.
    const std::string file = ConfigFolder() + settingsFile_;
    auto stored = StoredWallpaper(file, key_);
    for (int waited = 0; stored != fresh && waited < settleMilliseconds_; waited += 20) {
        QThread::msleep(20);
        stored = StoredWallpaper(file, key_);
    }
    if (stored != fresh) {
        copies_.NotShownEverywhere(fresh, NamedFiles());
        return SetResult::Failed(!stored
                                     ? program_ + " wrote no " + file + ": is its desktop running?"
                                     : file + " names " + *stored + " after setting " + fresh);
    }
    copies_.ShownEverywhere(fresh);
    return SetResult::Done();
}

long RunningSwaybg() {
    try {
        // A recorded number is trusted only while it is still the swaybg of this session:
        // after a restart the number may belong to anything.
        const long pid = std::stol(ReadWholeFile(SwaybgRecord()));
        return Alive(pid) && IsSwaybg(pid, "") &&
                       EnvironmentOf(pid, "WAYLAND_DISPLAY") == Environment("WAYLAND_DISPLAY")
                   ? pid
                   : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

SetResult SwaySetter::SetWallpaper(const std::string& bitmapPath) {
    // Without sway's own socket (another wlroots compositor) a background client of ours
    // is the way; under sway one would lie under sway's own background.
    const std::string socket = Environment("SWAYSOCK");
    if (socket.empty() || !std::filesystem::exists(socket))
        return SwaybgSetter().SetWallpaper(bitmapPath);
    // A fresh name each time: sway restarts its background only for a new setting.
    const std::string fresh = copies_.FreshName(bitmapPath);
    QProcess process;
    process.start("swaymsg", {"output", "*", "bg", QString::fromStdString(fresh), "center"});
    if (!process.waitForStarted(5000)) {
        copies_.NeverHandedOver(fresh);
        return SetResult::Failed("swaymsg is not installed");
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return SetResult::Failed("sway did not answer swaymsg");
    }
    const QString answer = process.readAllStandardOutput() + process.readAllStandardError();
    if (process.exitCode() != 0 || !answer.contains("\"success\": true"))
        return SetResult::Failed("sway refused the background: " +
                                 answer.simplified().toStdString());
    // Sway says yes even for a file it cannot show: its background client must show ours.
    bool shown = SwaybgShows(fresh);
    for (int waited = 0; !shown && waited < 3000; waited += 50) {
        QThread::msleep(50);
        shown = SwaybgShows(fresh);
    }
    if (!shown)
        return SetResult::Failed("sway took the setting, but no swaybg shows " + fresh);
    copies_.ShownEverywhere(fresh);
    return SetResult::Done();
}

SetResult SwaybgSetter::SetWallpaper(const std::string& bitmapPath) {
    const long previous = RunningSwaybg();
    qint64 pid = 0;
    if (!QProcess::startDetached(
            "swaybg", {"-o", "*", "-i", QString::fromStdString(bitmapPath), "-m", "center"},
            QString(), &pid) ||
        pid <= 0)
        return SetResult::Failed("swaybg could not be started (is it installed?)");
    // Give the new background time to draw; one that ends at once could not connect.
    QThread::msleep(300);
    if (!Alive(long(pid)))
        return SetResult::Failed("swaybg ended at once: no wlroots compositor accepted it");
    WriteFileAtomically(SwaybgRecord(), std::to_string(pid) + "\n");
    if (previous && previous != long(pid))
        EndAndWait(previous);
    return SetResult::Done();
}

} // namespace muralto
