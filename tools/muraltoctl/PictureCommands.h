#pragma once
// The commands that read, render or show pictures, or reach the desktop or the running
// program. They run in the picture module, with the graphical part of Qt.
#include "Commands.h"

namespace muraltoctl {

int Load(const Arguments& args);
int Reduce(const Arguments& args);
int Render(const Arguments& args);
int Plugins(const Arguments& args);
int DesktopInfo(const Arguments& args);
int Next(const Arguments& args);
int Quit(const Arguments& args);
int Show(const Arguments& args);
int SetWallpaper(const Arguments& args);

} // namespace muraltoctl
