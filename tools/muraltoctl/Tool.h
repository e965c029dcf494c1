#pragma once
// The run every muraltoctl command shares, in muraltoctl itself and in its picture module.
#include "Commands.h"

#include <functional>
#include <memory>

namespace muraltoctl {

// Qt's notices that mean nothing for this tool are left out of its output.
void FilterQtMessages();
// Runs the command line (the arguments after the program's name) with Qt's application
// object already made and the state makeState makes; an error is one line on standard
// error and exit status 1. A command that succeeds ends the process here, with the
// settings database closed.
int RunTool(const Arguments& args, const std::function<std::shared_ptr<void>()>& makeState);

} // namespace muraltoctl
