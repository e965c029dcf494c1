#pragma once
// The program's start: the command line, the display, the single-instance rule, the data
// start-up, the main form and its end.
#include <string>
#include <vector>

namespace muralto {

// The whole program: returns the exit status.
int RunProgram(int argc, char** argv);

} // namespace muralto
