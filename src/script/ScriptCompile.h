#pragma once
// The script compiler: a launcher's bytes followed by the compiled form of a script, as an
// executable file; and the reading of a launcher named by "/LIB".
#include "CmdScript.h"

#include <string>

namespace muralto {

// The message for a script that is not there.
std::string ScriptMissing(const std::string& script);

// Compiles a script into a launcher at output, written whole or not at all (mode 755).
// Raises with the message for a missing script, an output that is the script itself or a
// failed write. Returns a warning when the script has not its header lines and so
// compiles to nothing; empty otherwise.
std::string CompileScript(const std::string& script, const std::string& output);

// Reads the script a launcher carries. A file that does not begin with the launcher's own
// bytes is never loaded as code: false with the reason, as for a launcher that does not
// load or answers another size. A damaged compiled form raises EStreamFormat.
bool ReadLauncherScript(const std::string& launcher, TCommandScript& script, std::string& why);

// The output name the compiler proposes for a script: the same path without its extension
// (programs here have none).
std::string LauncherNameFor(const std::string& script);

} // namespace muralto
