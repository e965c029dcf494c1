#pragma once
// The single-instance rule of the program's start.

namespace muralto {

// True when this start may go on (always when skip, the "/DA" start). A running program
// is told of the second start (which then ends); a marker left by a program that ended
// abnormally asks whether to restart.
bool CheckSingleInstance(bool skip);
// Removes this run's single-instance marker.
void ReleaseSingleInstance();

} // namespace muralto
