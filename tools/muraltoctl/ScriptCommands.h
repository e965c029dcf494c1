#pragma once
// The start-up script commands: check a script, compile it into a launcher, dump what a
// launcher or a compiled form carries.
#include "Commands.h"

namespace muraltoctl {

int ScriptCheck(const Arguments& args);
int ScriptCompile(const Arguments& args);
int ScriptDump(const Arguments& args);

} // namespace muraltoctl
