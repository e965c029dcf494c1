#pragma once
// Which desktop back-end a run uses: by name, or chosen from the environment and the X
// server.
#include "Desktop.h"

#include <memory>
#include <string>
#include <vector>

namespace muralto {

// The names MURALTO_DESKTOP accepts, in the order they are tried by the environment.
const std::vector<std::string>& DesktopNames();
// The back-end by name ("gnome", "kde", "xfce", "mate", "cinnamon", "lxqt", "lxde",
// "sway", "x11", "none"); an unknown name gives one whose every change fails saying so.
std::unique_ptr<DesktopBackend> MakeDesktopBackend(const std::string& name);
// The name the environment points at: MURALTO_DESKTOP, else XDG_CURRENT_DESKTOP and
// DESKTOP_SESSION, else "sway" under a wlroots compositor, "x11" with a display, "none".
std::string ChooseDesktopName();
std::unique_ptr<DesktopBackend> ChooseDesktopBackend();
// Has SessionDesktop choose the session's back-end (by ChooseDesktopBackend) when first
// asked for.
void UseSessionDesktop();

} // namespace muralto
