#pragma once
// Folder contents in byte order of their names, so every scan is deterministic.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace muralto {

struct FolderEntry {
    std::string name; // the entry's name alone
    bool folder = false;
    bool hidden = false; // the name starts with '.'
    // Read-only files are always listed, so whether a file is writable is not asked.
};

// What tells a folder apart whatever path reaches it (its device and inode), so that a
// folder reached again through a link is known; none when it cannot be reached.
struct FolderId {
    uint64_t device = 0, inode = 0;
    auto operator<=>(const FolderId&) const = default;
};
std::optional<FolderId> IdOfFolder(const std::string& path);

// Entries of one folder, "." and ".." left out; empty when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder);

// Full paths of the regular files below a folder (its sub-folders too when asked),
// each folder's files before its sub-folders, everything in byte order.
std::vector<std::string> ListFiles(const std::string& folder, bool subFolders);

} // namespace muralto
