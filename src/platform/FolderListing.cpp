/*
 * Lists folders with opendir and readdir and sorts names bytewise, so results do not depend on the
 * order the file system returns. ListFolder gives one level, keeping only folders and regular
 * files. ListFiles walks depth-first with an explicit stack of pending folders and uses
 * IdOfFolder's device and inode so each folder is visited once.
 */
#include "FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace muralto {

std::vector<FolderEntry> ListFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    // closedir as the deleter closes the stream on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return entries;
    // Joins names with one slash whether or not the folder came with one: "/a" and "/a/" both give
    // "/a/x".
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    while (const dirent* e = readdir(dir.get())) {
        const char* name = e->d_name;
        // Only the exact names "." and ".." are skipped; ".hidden" and "..x" are listed.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool folder = e->d_type == DT_DIR;
        bool regular = e->d_type == DT_REG;
        // d_type is only a hint: DT_UNKNOWN comes from file systems that do not fill it in and
        // DT_LNK from links, and both are settled with stat.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Links are followed; a dangling one, or a file gone meanwhile, is left out.
            struct stat st {};
            if (stat((base + name).c_str(), &st) != 0)
                continue;
            folder = S_ISDIR(st.st_mode);
            regular = S_ISREG(st.st_mode);
        }
        // Sockets, pipes and devices are dropped.
        if (!folder && !regular)
            continue;
        FolderEntry entry;
        entry.name = name;
        entry.folder = folder;
        entry.hidden = name[0] == '.';
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::optional<FolderId> IdOfFolder(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FolderId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// pending is a stack and children are pushed in reverse, so the first sub-folder by name is popped
// first. A root with files b and a and folders x and y gives root/a, root/b, everything under
// root/x, then everything under root/y.
std::vector<std::string> ListFiles(const std::string& folder, bool subFolders) {
    std::vector<std::string> files;
    std::vector<std::string> pending{folder.empty() || folder.back() == '/' ? folder
                                                                            : folder + '/'};
    // Linked folders are followed once: a link back up the tree must not loop.
    std::set<FolderId> visited;
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        const auto id = IdOfFolder(current);
        // A folder that cannot be stat'ed, or one already reached through another path or link, is
        // skipped.
        if (!id || !visited.insert(*id).second)
            continue;
        std::vector<std::string> children;
        for (const FolderEntry& entry : ListFolder(current)) {
            if (entry.folder)
                children.push_back(current + entry.name + '/');
            else
                files.push_back(current + entry.name);
        }
        if (subFolders)
            pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return files;
}

} // namespace muralto
