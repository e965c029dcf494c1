#pragma once
// Which display a graphical start can open, found out before Qt is asked to open one: Qt
// ends the whole process when the display it picks cannot be opened.
#include <string>

namespace muralto {

// Whether the X server that DISPLAY names takes a connection.
bool X11DisplayReachable();
// Whether a Wayland compositor listens on the socket WAYLAND_DISPLAY names.
bool WaylandDisplayReachable();
// What a display variable names and that nothing answers there ("DISPLAY=:5 (no X server
// answers)"), for the message that no display could be opened.
std::string Unreachable(const char* variable);

// Chooses Qt's platform for a program that may show windows: with no display named, the
// off-screen one; otherwise one whose server answers (QT_QPA_PLATFORM as the user set it,
// else set to the one that answers). Returns why no display can be opened, or "".
std::string PrepareDisplayPlatform();

} // namespace muralto
