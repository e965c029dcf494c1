/*
 * Derives the program's folders from /proc/self/exe, the XDG variables and MURALTO_HOME, and
 * creates the user data folder each time it is asked for. It also wraps stat, mkdir, access,
 * realpath and getcwd in string-based helpers. Folder results end in '/', and the path splitters
 * work on the last '/' only.
 */
#include "Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace muralto {

namespace {

// An empty path becomes "/". "/a" becomes "/a/", and "/a/" stays as it is.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

bool Writable(const std::string& folder) {
    return access(folder.c_str(), W_OK) == 0;
}

} // namespace

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string takes exactly n bytes; FolderOf keeps the
    // trailing slash.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "./";
    return FolderOf(std::string(buffer, size_t(n)));
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const std::string value = Environment(variable);
    if (!value.empty() && value.front() == '/')
        return value;
    return Environment("HOME") + fallbackBelowHome;
}

std::string UserDataFolder() {
    // Effect libraries load from here: never from a folder relative to where we run.
    const std::string folder = WithSlash(XdgFolder("XDG_DATA_HOME", "/.local/share")) + "muralto/";
    CreateFolders(folder);
    return folder;
}

std::string SystemFolder() {
    return UserDataFolder() + "system/";
}

std::string WritableProgramFolder() {
    const std::string home = Environment("MURALTO_HOME");
    // MURALTO_HOME is used even when the folder cannot be created.
    if (!home.empty()) {
        CreateFolders(home);
        return WithSlash(home);
    }
    const std::string program = ProgramFolder();
    return Writable(program) ? program : UserDataFolder();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file already at the path gives EEXIST but fails FolderExists, so it counts as failure.
bool CreateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    return errno == EEXIST && FolderExists(path);
}

bool CreateFolders(const std::string& path) {
    if (path.empty())
        return false;
    // Tries each prefix that ends before a '/', plus the whole path. Starting at index 1 means "/"
    // itself is never made: for "/a/b" the prefixes are "/a", then "/a/b". EEXIST is tolerated for
    // a folder made meanwhile, and the final check fails when a file holds the name.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (!FolderExists(part) && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return FolderExists(path);
}

std::string RealFolder(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dot is sought in the last component only: "a.d/readme" gives "", "x.tar.gz" gives "gz", and
// ".bashrc" gives "bashrc".
std::string ExtensionOf(const std::string& path) {
    const std::string name = NameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace muralto
