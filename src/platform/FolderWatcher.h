#pragma once
// Change notification for folders, polled without waiting: the interface, the inotify
// watcher (one descriptor for many watched folders; a folder watched with its sub-tree
// gets a watch per sub-folder, kept up to date as folders appear and vanish), and a fake
// for tests.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace muralto {

// What to be told of (bits as the design's notification filter).
enum FolderChanges : unsigned {
    fcFileName = 0x001,
    fcDirName = 0x002,
    fcAttributes = 0x004,
    fcSize = 0x008,
    fcLastWrite = 0x010,
    fcSecurity = 0x100
};

class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;
    // A key for the watch, or -1 when the folder cannot be watched (it is then never
    // reported).
    virtual int Watch(const std::string& folder, bool subTree, unsigned changes) = 0;
    virtual void Unwatch(int key) = 0;
    // The keys whose folders changed since the last call, each once; drains the events.
    // When the system dropped events (its queue overflowed), every key is reported.
    virtual std::set<int> Changed() = 0;
    // Told once per watcher when the system's limit of watches stops a folder.
    std::function<void(const std::string& message)> OnLimit;
};

class InotifyFolderWatcher final : public FolderWatcher {
public:
    InotifyFolderWatcher();
    ~InotifyFolderWatcher() override;
    InotifyFolderWatcher(const InotifyFolderWatcher&) = delete;
    InotifyFolderWatcher& operator=(const InotifyFolderWatcher&) = delete;

    int Watch(const std::string& folder, bool subTree, unsigned changes) override;
    void Unwatch(int key) override;
    std::set<int> Changed() override;

private:
    struct Entry {
        std::string folder;
        bool subTree = false;
        unsigned mask = 0;
        std::set<int> descriptors;
    };
    void AddTree(int key, const std::string& folder);
    bool AddOne(int key, const std::string& folder);

    int fd_ = -1;
    int nextKey_ = 0;
    bool limitTold_ = false;
    std::map<int, Entry> entries_;
    // wd -> key -> folder: one folder watched under two keys ("/p" and "/p/", a sub-folder
    // of a watched tree) has one descriptor, which stays while any key holds it.
    std::map<int, std::map<int, std::string>> byDescriptor_;
};

// For tests: every folder is watchable; Changed answers what the test put in changed.
class FakeFolderWatcher final : public FolderWatcher {
public:
    int Watch(const std::string& folder, bool, unsigned) override {
        watched[nextKey] = folder;
        return nextKey++;
    }
    void Unwatch(int key) override { watched.erase(key); }
    std::set<int> Changed() override {
        std::set<int> keys;
        for (const auto& [key, folder] : watched)
            if (changed.count(folder))
                keys.insert(key);
        changed.clear();
        return keys;
    }
    // Folders to report at the next poll; reported only while watched.
    std::set<std::string> changed;
    std::map<int, std::string> watched;
    int nextKey = 0;
};

} // namespace muralto
