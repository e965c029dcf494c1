#pragma once
// The script compiler: a launcher's bytes followed by the compiled form of a script, as an
// executable file; and the reading of a launcher named by "/LIB".
#include "CmdScript.h"

#include <optional>
#include <string>
#include <string_view>

namespace muralto {

// The message for a script that is not there.
std::string ScriptMissing(const std::string& script);

// Compiles a script into a launcher at output, written whole or not at all (mode 755).
// Raises with the message for a missing script, an output that is the script itself or a
// failed write. Returns a warning when the script has not its header lines and so
// compiles to nothing; empty otherwise.
std::string CompileScript(const std::string& script, const std::string& output);

// Where the compiled script of a launcher file begins, by the mark in the launcher's head:
// for a launcher of any format this build reads, whichever build made it. Nothing, with
// the reason, for a file without the mark, of a newer format or with a damaged mark.
std::optional<size_t> LauncherScriptStart(std::string_view file, std::string& why);

// Reads the script a launcher carries. The file is only read, never loaded as code. False
// with the reason (the launcher's name first) for what LauncherScriptStart refuses, and
// for a file that cannot be read or is far too large for a launcher. A damaged compiled
// form raises EStreamFormat.
bool ReadLauncherScript(const std::string& launcher, TCommandScript& script, std::string& why);

// The output name the compiler proposes for a script: the same path without its extension
// (programs here have none).
std::string LauncherNameFor(const std::string& script);

} // namespace muralto
