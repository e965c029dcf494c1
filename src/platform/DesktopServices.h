#pragma once
// The graphical program's services, apart from the console defaults, so that a program
// without windows links neither the window toolkit nor the sound library.

namespace muralto {

// Message boxes, the keyboard of the display and sound through the desktop's server.
void UseDesktopServices();

} // namespace muralto
