#include "CommandDesktops.h"

#include "Files.h"
#include "Paths.h"
#include "SingleInstance.h"
#include "WallpaperCopies.h"

#include <QProcess>
#include <QStringList>
#include <QThread>

#include <csignal>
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
    kill(pid_t(pid), SIGTERM);
    for (int waited = 0; waited < 100 && Alive(pid); ++waited)
        QThread::msleep(10);
}

std::string SwaybgRecord() {
    return RuntimeFolder() + "muralto-swaybg.pid";
}

} // namespace

PcmanfmSetter::PcmanfmSetter(std::string program, std::string settingsFile, std::string key)
    : program_(std::move(program)), settingsFile_(std::move(settingsFile)), key_(std::move(key)) {}

namespace {

// What the file manager's settings name as the wallpaper ("Group/key"); empty while there
// is no file. Read afresh each time: the desktop rewrites the file while we wait.
std::string StoredWallpaper(const std::string& file, const std::string& groupAndKey) {
    std::string text;
    try {
        text = ReadWholeFile(file);
    } catch (const FileError&) {
        return {};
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
    return {};
}

} // namespace

SetResult PcmanfmSetter::SetWallpaper(const std::string& bitmapPath) {
    // These desktops have no interface for it but their file manager's command line.
    const std::string fresh = FreshWallpaperName(bitmapPath);
    QProcess process;
    process.start(QString::fromStdString(program_),
                  {"--set-wallpaper", QString::fromStdString(fresh), "--wallpaper-mode", "center"});
    if (!process.waitForStarted(5000)) {
        FreshNameNeverHandedOver(fresh);
        return SetResult::Failed(program_ + " is not installed");
    }
    // Without a running desktop the file manager becomes one itself and does not return.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return SetResult::Failed(program_ + " did not return: its desktop is not running (" +
                                 program_ + " --desktop)");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return SetResult::Failed(
            program_ + " failed: " + process.readAllStandardError().trimmed().toStdString());
    // The running desktop writes its settings a little after the command returns.
    const std::string file = ConfigFolder() + settingsFile_;
    std::string stored = StoredWallpaper(file, key_);
    for (int waited = 0; stored != fresh && waited < settleMilliseconds_; waited += 20) {
        QThread::msleep(20);
        stored = StoredWallpaper(file, key_);
    }
    if (stored != fresh)
        return SetResult::Failed(stored.empty() && !FileExists(file)
                                     ? program_ + " wrote no " + file + ": is its desktop running?"
                                     : file + " names " + stored + " after setting " + fresh);
    FreshNameShownEverywhere(fresh);
    return SetResult::Done();
}

long RunningSwaybg() {
    try {
        const long pid = std::stol(ReadWholeFile(SwaybgRecord()));
        return Alive(pid) ? pid : 0;
    } catch (const std::exception&) {
        return 0;
    }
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
