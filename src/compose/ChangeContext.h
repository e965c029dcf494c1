#pragma once
// What one wallpaper change is made for, taken once when it starts: the desktop's geometry
// and calculation mode, the scaler's quality and the default resize style, the moment the
// date and calendar show, and the picture's path the file-name decoration shows. The
// graphic server and the decorations read it instead of asking the desktop, the settings
// and the clock again part-way through.
#include "desktop/DeskTop.h"

#include <string>

namespace muralto {

struct TChangeContext {
    DesktopGeometry geometry;
    TCalcType calculation = ctScreen;
    int quality = 1;            // "Resize32Settiing": 1 the filtered scaler, 0 the fast one
    int defaultResizeStyle = 0; // "DefaultResizeStyle", for pictures that name none
    double moment = 0;          // days since 1899-12-30
    std::string fileName;

    // Kinds 0..5 as TDeskTop::DesktopSize.
    int DesktopSize(int kind) const { return DesktopSizeOf(geometry, calculation, kind); }
    ScreenSize Screen() const { return geometry.screen; }
    TTaskBar TaskBar() const { return TTaskBar(geometry); }
    // In work-area mode, with a bar that takes room, pictures and decorations keep clear.
    bool KeepsClearOfTaskBar() const {
        return calculation == ctWorkArea && TaskBar().BarTakesSpace();
    }
};

// A change starting now: the desktop as it is, the settings, the clock.
TChangeContext CurrentChangeContext(const std::string& fileName = {});

} // namespace muralto
