/*
 * Watches folders with one non-blocking inotify descriptor. Watch hands out a key and adds a watch
 * per folder, or per sub-folder for a tree. entries_ maps each key to its descriptors, and
 * byDescriptor_ maps each descriptor back to the keys and folder paths using it, so Unwatch drops
 * an inotify watch only when no key still needs it. Changed drains the pending events into keys
 * and extends tree watches to folders created inside them.
 */
#include "FolderWatcher.h"

#include "Files.h"
#include "FolderListing.h"
#include "Paths.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace muralto {

namespace {

// Every watch reports its own deletion or move, and IN_ONLYDIR makes adding fail on anything but a
// folder; fcSecurity adds no flag. fcFileName|fcLastWrite gives those plus create, delete, both
// move events, modify and close-after-write.
unsigned MaskOf(unsigned changes) {
    unsigned mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (changes & (fcFileName | fcDirName))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (changes & fcAttributes)
        mask |= IN_ATTRIB;
    if (changes & (fcSize | fcLastWrite))
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return mask;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Reads the system's watch limit for the message, trimmed of trailing newlines and spaces; "?"
// when it cannot be read.
std::string WatchLimit() {
    try {
        std::string text = ReadWholeFile("/proc/sys/fs/inotify/max_user_watches");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    } catch (const FileError&) {
        return "?";
    }
}

} // namespace

// A failed inotify_init1 leaves fd_ negative; Watch then returns -1 and Changed an empty set.
InotifyFolderWatcher::InotifyFolderWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

InotifyFolderWatcher::~InotifyFolderWatcher() {
    if (fd_ >= 0)
        close(fd_);
}

// inotify gives back the existing descriptor for a folder already watched, which is why
// byDescriptor_ keeps several keys per descriptor. The limit message goes out once per watcher,
// and only if OnLimit is set.
bool InotifyFolderWatcher::AddOne(int key, const std::string& folder) {
    // IN_MASK_ADD: a folder another key watches keeps what that key asked for too.
    const int wd = inotify_add_watch(fd_, folder.c_str(), entries_[key].mask | IN_MASK_ADD);
    if (wd < 0) {
        if (errno == ENOSPC && !limitTold_ && OnLimit) {
            limitTold_ = true;
            OnLimit("The system's limit of " + WatchLimit() + " folder watches is reached; " +
                    folder + " is not watched (raise fs.inotify.max_user_watches to watch more).");
        }
        return false;
    }
    entries_[key].descriptors.insert(wd);
    byDescriptor_[wd][key] = WithSlash(folder);
    return true;
}

// seen holds RealFolder's form of each path, so a folder reached twice through links is watched
// once; a folder whose watch fails is not descended into.
void InotifyFolderWatcher::AddTree(int key, const std::string& folder) {
    // Every folder below, once each (a link back up the tree is not followed again).
    std::set<std::string> seen;
    std::vector<std::string> pending{WithSlash(folder)};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        if (!seen.insert(RealFolder(current)).second)
            continue;
        if (!AddOne(key, current))
            continue;
        for (const FolderEntry& e : ListFolder(current))
            if (e.folder)
                pending.push_back(current + e.name + "/");
    }
}

// An empty or missing folder, or no inotify descriptor, gives -1 before a key is taken. If not
// even the top folder could be watched, the entry is erased, so a returned key starts with at
// least one descriptor.
int InotifyFolderWatcher::Watch(const std::string& folder, bool subTree, unsigned changes) {
    if (fd_ < 0 || folder.empty() || !FolderExists(folder))
        return -1;
    const int key = nextKey_++;
    Entry& entry = entries_[key];
    entry.folder = WithSlash(folder);
    entry.subTree = subTree;
    entry.mask = MaskOf(changes);
    if (subTree)
        AddTree(key, folder);
    else
        AddOne(key, folder);
    if (entries_[key].descriptors.empty()) {
        entries_.erase(key);
        return -1;
    }
    return key;
}

// Trees watched from /p and from /p/q share q's descriptor, and it survives unwatching either one
// alone.
void InotifyFolderWatcher::Unwatch(int key) {
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return;
    for (const int wd : found->second.descriptors) {
        auto keys = byDescriptor_.find(wd);
        if (keys == byDescriptor_.end())
            continue;
        keys->second.erase(key);
        if (keys->second.empty()) { // no other key watches this folder
            inotify_rm_watch(fd_, wd);
            byDescriptor_.erase(keys);
        }
    }
    entries_.erase(found);
}

// Reads until the non-blocking descriptor has nothing left, then walks each buffer event by event;
// each event is its fixed header plus len bytes of name.
std::set<int> InotifyFolderWatcher::Changed() {
    std::set<int> changed;
    if (fd_ < 0)
        return changed;
    // Aligned for inotify_event, so events can be read from the buffer in place.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) { // events were lost: look at everything again
                for (const auto& [key, entry] : entries_)
                    changed.insert(key);
                continue;
            }
            const auto found = byDescriptor_.find(event->wd);
            // Events for a descriptor no longer tracked, from a folder already unwatched, are
            // skipped.
            if (found == byDescriptor_.end())
                continue;
            // Copied: adding a sub-tree below may change the map.
            const std::map<int, std::string> keys = found->second;
            // The kernel removed the watch, so the descriptor is dropped from every key that held
            // it and each of those keys is reported.
            if (event->mask & IN_IGNORED) { // the folder went away
                for (const auto& [key, folder] : keys) {
                    entries_[key].descriptors.erase(event->wd);
                    changed.insert(key);
                }
                byDescriptor_.erase(event->wd);
                continue;
            }
            // In a tree watched from /p, creating /p/new brings IN_ISDIR|IN_CREATE on /p's
            // descriptor with name new, so /p/new and any folders already inside it get watches
            // under the same key.
            for (const auto& [key, folder] : keys) {
                changed.insert(key);
                // A folder that appears in a watched tree is watched too.
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) &&
                    event->len && entries_.count(key) && entries_[key].subTree)
                    AddTree(key, folder + event->name);
            }
        }
    }
    return changed;
}

} // namespace muralto
