// The launcher: one ELF file that runs as a program and loads as a library. Loaded, it does
// nothing (no constructor runs); GetSize answers the file's own length, which the build
// writes into the mark below after linking. Run, it starts Muralto with "/LIB" and its
// own path and ends.
#include "base/LauncherMark.h"

#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <string>

extern char** environ;

namespace {

// Found by its text in the linked file, where the build writes the file's length into it
// (and stops when the text is not there exactly once).
volatile const muralto::LauncherMark kMark = {
    {'M', 'R', 'L', 'T', 'L', 'N', 'C', 'H'}, muralto::kLauncherFormat, 0};

void Say(const std::string& text) {
    const std::string line = "dummy: " + text + "\n";
    if (write(2, line.data(), line.size()) < 0)
        return;
}

bool Runnable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// Muralto beside the launcher, else on PATH; never in the current folder by accident (a
// relative entry of PATH is skipped).
std::string FindProgram(const std::string& self) {
    const std::string beside = self.substr(0, self.rfind('/') + 1) + "muralto";
    if (Runnable(beside))
        return beside;
    const char* path = getenv("PATH");
    std::string entries = path ? path : "";
    size_t start = 0;
    while (start <= entries.size()) {
        const size_t end = std::min(entries.find(':', start), entries.size());
        const std::string folder = entries.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/' && Runnable(folder + "/muralto"))
            return folder + "/muralto";
        start = end + 1;
    }
    return {};
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GetSize() {
    return int(kMark.length);
}

// The entry point when run as a program: the stack is as the kernel left it, not as a
// call leaves it, so it is realigned.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
__attribute__((noreturn, visibility("default"))) void
LauncherMain() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        Say("cannot tell where this launcher is");
        _exit(1);
    }
    self[length] = '\0';
    const std::string program = FindProgram(self);
    if (program.empty()) {
        Say("muralto was found neither beside this launcher nor on PATH");
        _exit(1);
    }
    char option[] = "/LIB";
    char* argv[] = {const_cast<char*>(program.c_str()), option, self, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Say("cannot start " + program + ": " + strerror(errno));
        _exit(1);
    }
    _exit(0);
}

} // extern "C"
