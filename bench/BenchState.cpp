// The program's state for a benchmark program, made before its main runs, with the
// session's desktop chosen when first asked for, as in the program.
#include "core/ProgramState.h"
#include "platform/DesktopChoice.h"

namespace {
const muralto::TProgramState state;
const bool sessionDesktop = (muralto::UseSessionDesktop(), true);
} // namespace
