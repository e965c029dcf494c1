#include "WallpaperCopies.h"

#include "Files.h"
#include "Paths.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>

namespace muralto {

namespace {

const char kPrefix[] = "Wallpaper-";
// Holds the names of a record written before desktops were told apart: which desktop
// names them is not known, so they are never removed.
const char kUnknownDesktop[] = "?";

// One line a name, oldest first: the name, a tab and the desktops that may name it in
// their settings, separated by spaces.
struct Entry {
    std::string name;
    std::set<std::string> desktops;
};
using Record = std::vector<Entry>;

std::string RecordPath() {
    return WritableProgramFolder() + "Wallpaper-names.txt";
}

// Only plain names of our own pattern are taken from the record, so a damaged or edited
// record can never point a removal outside the folder or at another file.
bool OurName(const std::string& name) {
    return name.rfind(kPrefix, 0) == 0 && name.find('/') == std::string::npos &&
           name.size() > sizeof kPrefix - 1 &&
           std::isdigit(static_cast<unsigned char>(name[sizeof kPrefix - 1]));
}

Record ReadRecord() {
    Record record;
    std::string text;
    try {
        text = ReadWholeFile(RecordPath());
    } catch (const FileError&) {
        return record; // none yet: nothing of ours to remove
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        Entry entry;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            // The older record: "* " marked the name shown last.
            entry.name = line.rfind("* ", 0) == 0 ? line.substr(2) : line;
            entry.desktops.insert(kUnknownDesktop);
        } else {
            entry.name = line.substr(0, tab);
            std::istringstream words(line.substr(tab + 1));
            for (std::string desktop; words >> desktop;)
                entry.desktops.insert(desktop);
        }
        if (OurName(entry.name))
            record.push_back(std::move(entry));
    }
    return record;
}

void WriteRecord(const Record& record) {
    std::string text;
    for (const Entry& entry : record) {
        std::string desktops;
        for (const std::string& desktop : entry.desktops)
            desktops += (desktops.empty() ? "" : " ") + desktop;
        text += entry.name + '\t' + desktops + '\n';
    }
    WriteFileAtomically(RecordPath(), text);
}

// Our names among paths a desktop's settings hold.
std::set<std::string> OursAmong(const std::vector<std::string>& paths) {
    std::set<std::string> ours;
    const std::string folder = WritableProgramFolder();
    for (const std::string& path : paths)
        if (FolderOf(path) == folder && OurName(NameOf(path)))
            ours.insert(NameOf(path));
    return ours;
}

// The desktop may name exactly `names` now.
void NamesOnly(Record& record, const std::string& desktop, const std::set<std::string>& names) {
    for (Entry& entry : record) {
        if (names.count(entry.name))
            entry.desktops.insert(desktop);
        else
            entry.desktops.erase(desktop);
    }
}

// Names that no desktop names any more go, files and lines.
void RemoveUnnamed(Record& record) {
    const std::string folder = WritableProgramFolder();
    std::erase_if(record, [&](const Entry& entry) {
        if (!entry.desktops.empty())
            return false;
        RemoveFile(folder + entry.name);
        return true;
    });
}

} // namespace

WallpaperCopies::WallpaperCopies(std::string desktop, ReadBack readBack)
    : desktop_(std::move(desktop)), readBack_(std::move(readBack)) {}

namespace {

// A new name of ours in the writable folder, entered in the record before anything is
// written under it: a crash after that leaves a name the record still knows.
std::string ReserveFreshName(const std::string& desktop, const WallpaperCopies::ReadBack& readBack,
                             const std::string& extension) {
    const std::string folder = WritableProgramFolder();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    long long stamp = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::string name;
    do {
        name = kPrefix + std::to_string(stamp++) + (extension.empty() ? "" : "." + extension);
    } while (FileExists(folder + name));
    Record record = ReadRecord();
    // Changes that keep failing must not fill the folder: where the desktop can be asked,
    // it keeps what its settings name, and the last name it was handed, which it may
    // still be storing.
    if (const auto named = readBack ? readBack() : std::nullopt) {
        std::set<std::string> kept = OursAmong(*named);
        const auto last = std::find_if(record.rbegin(), record.rend(), [&](const Entry& entry) {
            return entry.desktops.count(desktop) != 0;
        });
        if (last != record.rend())
            kept.insert(last->name);
        NamesOnly(record, desktop, kept);
    }
    RemoveUnnamed(record);
    record.push_back({name, {desktop}});
    WriteRecord(record);
    return folder + name;
}

} // namespace

std::string WallpaperCopies::FreshName(const std::string& path) {
    const std::string target = ReserveFreshName(desktop_, readBack_, ExtensionOf(path));
    if (link(path.c_str(), target.c_str()) != 0)
        WriteFileAtomically(target, ReadWholeFile(path));
    return target;
}

std::string WallpaperCopies::FreshFile(std::string_view bytes, const std::string& extension) {
    const std::string target = ReserveFreshName(desktop_, readBack_, extension);
    WriteFileAtomically(target, bytes);
    return target;
}

void WallpaperCopies::ShownEverywhere(const std::string& fresh) {
    // The names shown before stay until the next change: the desktop may still be
    // reading one of them.
    Record record = ReadRecord();
    NamesOnly(record, desktop_, {NameOf(fresh)});
    WriteRecord(record);
}

void WallpaperCopies::NotShownEverywhere(const std::string& fresh,
                                         const std::optional<std::vector<std::string>>& named) {
    if (!named)
        return; // all it was handed stays named
    Record record = ReadRecord();
    std::set<std::string> kept = OursAmong(*named);
    kept.insert(NameOf(fresh));
    NamesOnly(record, desktop_, kept);
    WriteRecord(record);
}

void WallpaperCopies::NeverHandedOver(const std::string& fresh) {
    Record record = ReadRecord();
    std::erase_if(record, [&](Entry& entry) {
        if (entry.name != NameOf(fresh))
            return false;
        entry.desktops.erase(desktop_);
        if (!entry.desktops.empty())
            return false; // another desktop names it
        RemoveFile(WritableProgramFolder() + entry.name);
        return true;
    });
    WriteRecord(record);
}

} // namespace muralto
