#pragma once
// The program's view of the desktop: its sizes by the calculation mode, the task bar as the
// strip outside the work area, the busy tests and the wallpaper setter call.
#include "platform/Desktop.h"

#include <optional>
#include <string>

namespace muralto {

enum TCalcType { ctScreen = 0, ctWorkArea = 1 };

// Kinds 0..5 of a desktop's geometry in a calculation mode: desktop, work-area and screen
// width, then the same heights; -1 else.
int DesktopSizeOf(const DesktopGeometry& geometry, TCalcType calculation, int kind);

// The task bar of a desktop's geometry, as the strip of the screen outside the work area.
class TTaskBar {
public:
    explicit TTaskBar(const DesktopGeometry& geometry) : geometry_(geometry) {}
    int BarWidth() const;
    int BarHeight() const;
    // 0 top, 1 left, 2 right, 3 bottom.
    int BarEdge() const;
    bool BarTakesSpace() const;
    // The bar's rectangle in screen coordinates (all zero when there is none).
    ScreenRect Rect() const;

private:
    DesktopGeometry geometry_;
};

// The program's single view of the desktop: sizes, busy tests and the wallpaper setter.
class TDeskTop {
public:
    TTaskBar TaskBar() { return TTaskBar(Geometry()); }
    int GetColorDepth();
    // The "Wallpaper" value of the user's "Control Panel\desktop" key.
    std::string GetWallpaper();
    // Kinds 0..5: desktop, work-area and screen width, then the same heights; -1 else.
    int DesktopSize(int kind);
    // 0: a screen saver runs; 1: a window is maximised; other kinds: false.
    bool DesktopBusy(int kind);
    // Makes the file the wallpaper as the start's "/SPI" flags say (without them: record
    // the path, then set); the result says whether the desktop took it.
    SetResult SetWallpaper(const std::string& path);
    // The value of "/SPI" when the program was started with it.
    std::optional<int> SpiFlags;
    TCalcType Calculation() const { return calculation_; }
    void SetCalculation(TCalcType value) {
        if (value != calculation_)
            calculation_ = value;
    }
    DesktopGeometry Geometry();

private:
    TCalcType calculation_ = ctScreen;
};

// The desktop of the run.
TDeskTop& DeskTop();

} // namespace muralto
