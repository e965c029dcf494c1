#include "WallpaperCopies.h"

#include "Files.h"
#include "Paths.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

namespace muralto {

namespace {

const char kPrefix[] = "Wallpaper-";

// One name a line, oldest first; the one shown everywhere last is marked with "* ".
struct NameRecord {
    std::vector<std::string> names;
    std::string shown;
};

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

NameRecord ReadRecord() {
    NameRecord record;
    std::string text;
    try {
        text = ReadWholeFile(RecordPath());
    } catch (const FileError&) {
        return record; // none yet: nothing of ours to remove
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const bool shown = line.rfind("* ", 0) == 0;
        const std::string name = shown ? line.substr(2) : line;
        if (!OurName(name))
            continue;
        record.names.push_back(name);
        if (shown)
            record.shown = name;
    }
    return record;
}

void WriteRecord(const NameRecord& record) {
    std::string text;
    for (const std::string& name : record.names)
        text += (name == record.shown ? "* " : "") + name + "\n";
    WriteFileAtomically(RecordPath(), text);
}

} // namespace

namespace {

// A new name of ours in the writable folder, entered in the record before anything is
// written under it: a crash after that leaves a name the record still knows.
std::string ReserveFreshName(const std::string& extension) {
    const std::string folder = WritableProgramFolder();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    long long stamp = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::string name;
    do {
        name = kPrefix + std::to_string(stamp++) + (extension.empty() ? "" : "." + extension);
    } while (FileExists(folder + name));
    NameRecord record = ReadRecord();
    record.names.push_back(name);
    // Changes that keep failing must not fill the folder: of the names never shown
    // everywhere, only the two attempts before this one stay (a monitor may show them).
    std::vector<std::string> kept;
    for (size_t i = 0; i < record.names.size(); ++i) {
        if (record.names[i] == record.shown || i + 3 >= record.names.size())
            kept.push_back(record.names[i]);
        else
            RemoveFile(folder + record.names[i]);
    }
    record.names = kept;
    WriteRecord(record);
    return folder + name;
}

} // namespace

std::string FreshWallpaperName(const std::string& path) {
    const std::string target = ReserveFreshName(ExtensionOf(path));
    if (link(path.c_str(), target.c_str()) != 0)
        WriteFileAtomically(target, ReadWholeFile(path));
    return target;
}

std::string FreshWallpaperFile(std::string_view bytes, const std::string& extension) {
    const std::string target = ReserveFreshName(extension);
    WriteFileAtomically(target, bytes);
    return target;
}

void FreshNameShownEverywhere(const std::string& fresh) {
    const std::string name = NameOf(fresh);
    NameRecord record = ReadRecord();
    std::vector<std::string> kept;
    for (const std::string& old : record.names) {
        if (old == name || old == record.shown)
            kept.push_back(old);
        else
            RemoveFile(WritableProgramFolder() + old);
    }
    if (std::find(kept.begin(), kept.end(), name) == kept.end())
        kept.push_back(name);
    record.names = kept;
    record.shown = name;
    WriteRecord(record);
}

void FreshNameNeverHandedOver(const std::string& fresh) {
    const std::string name = NameOf(fresh);
    NameRecord record = ReadRecord();
    const auto it = std::find(record.names.begin(), record.names.end(), name);
    if (it == record.names.end())
        return; // not ours
    RemoveFile(WritableProgramFolder() + name);
    record.names.erase(it);
    WriteRecord(record);
}

} // namespace muralto
