// The program's state for a benchmark program, made before its main runs.
#include "core/ProgramState.h"

namespace {
const muralto::TProgramState state;
} // namespace
