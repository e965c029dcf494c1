#pragma once
// The sub-commands of muraltoctl, as a table that also prints the help.
#include <stdexcept>
#include <string>
#include <vector>

namespace muraltoctl {

// A mistake of the user's: one line on standard error, exit status 1.
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Arguments = std::vector<std::string>;

struct Command {
    const char* words;                 // "buffer list"
    const char* usage;                 // the arguments after the words
    const char* summary;               // one line for --help
    int (*run)(const Arguments& args); // null where the picture module runs it
};

// In muraltoctl itself the picture commands have no run: the picture module runs them.
const std::vector<Command>& Commands();
std::string HelpText();
// The options (--group, --at) and the command; the command's exit status.
int Run(const Arguments& args);
// Whether the line names a command of the picture module (its usage alone is not one).
bool RunsInPictureModule(const Arguments& args);

} // namespace muraltoctl
