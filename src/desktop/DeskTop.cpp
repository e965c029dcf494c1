/*
 * Answers the desktop questions from the session's geometry, fetched anew on each call, and sets
 * the wallpaper either as the "/SPI" flags demand or after recording the path in the registry.
 * TTaskBar works only on the geometry it copied, so a bar taken from TDeskTop describes the
 * desktop as it was at that moment.
 */
#include "DeskTop.h"

#include "base/Current.h"

#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"

namespace muralto {

// ---------------------------------------------------------------- TDeskTop

namespace {
const char* const kDesktopKey = "Control Panel\\desktop";
} // namespace

DesktopGeometry TDeskTop::Geometry() {
    return SessionDesktop().Geometry();
}

int TDeskTop::GetColorDepth() {
    return Geometry().depth;
}

std::string TDeskTop::GetWallpaper() {
    const auto value =
        SettingsRegistry().ReadValue(RegistryRoot::CurrentUser, kDesktopKey, "Wallpaper");
    // A missing value, or one that is not a string, gives an empty path.
    return value && value->type == ValueType::String ? FromStored(value->data) : std::string();
}

int DesktopSizeOf(const DesktopGeometry& g, TCalcType calculation, int kind) {
    switch (kind) {
    case 0:
        // Only kinds 0 and 3 follow the calculation mode: with a 1920×1080 screen and a work area
        // 1040 high, kind 3 is 1080 under ctScreen and 1040 under ctWorkArea.
        return calculation == ctScreen ? g.screen.width : g.workArea.Width();
    case 1:
        return g.workArea.Width();
    case 2:
        return g.screen.width;
    case 3:
        return calculation == ctScreen ? g.screen.height : g.workArea.Height();
    case 4:
        return g.workArea.Height();
    case 5:
        return g.screen.height;
    default:
        return -1;
    }
}

int TDeskTop::DesktopSize(int kind) {
    return DesktopSizeOf(Geometry(), calculation_, kind);
}

bool TDeskTop::DesktopBusy(int kind) {
    switch (kind) {
    case 0:
        return SessionDesktop().ScreenSaverRunning();
    case 1:
        return SessionDesktop().MaximizedWindowExists();
    default:
        return false;
    }
}

SetResult TDeskTop::SetWallpaper(const std::string& path) {
    if (SpiFlags) {
        const int flags = *SpiFlags;
        // 1 stores the setting, 2 has the desktop redraw, 3 both: on these desktops one
        // act does both; any other value sets nothing.
        if (flags < 1 || flags > 3)
            return SetResult::Done();
        return SessionDesktop().SetWallpaper(path);
    }
    // The value is written only when it differs, so setting the same file again leaves the
    // registry untouched.
    if (GetWallpaper() != path) {
        try {
            SettingsRegistry().WriteValue(RegistryRoot::CurrentUser, kDesktopKey, "Wallpaper",
                                          ValueType::String, path);
        } catch (const RegistryError&) {
            // Recording the path is a courtesy; the desktop is still set.
        }
    }
    return SessionDesktop().SetWallpaper(path);
}

TDeskTop& DeskTop() {
    return Current<TDeskTop>("the desktop");
}

// ---------------------------------------------------------------- TTaskBar

ScreenRect TTaskBar::Rect() const {
    const DesktopGeometry& g = geometry_;
    const ScreenRect& w = g.workArea;
    const int width = g.screen.width, height = g.screen.height;
    // The first side with a gap wins, in the order top, bottom, left, right: a work area ending at
    // 1040 on a 1080 screen gives the strip 0,1040 to 1920,1080.
    if (w.top > 0)
        return {0, 0, width, w.top};
    if (w.bottom < height)
        return {0, w.bottom, width, height};
    if (w.left > 0)
        return {0, 0, w.left, height};
    if (w.right < width)
        return {w.right, 0, width, height};
    return {};
}

int TTaskBar::BarWidth() const {
    const ScreenRect r = Rect();
    // Two less than the strip: that strip gives 1918 by 38; with no bar both are -2.
    return r.right - r.left - 2;
}

int TTaskBar::BarHeight() const {
    const ScreenRect r = Rect();
    return r.bottom - r.top - 2;
}

int TTaskBar::BarEdge() const {
    const ScreenRect r = Rect();
    const int half = geometry_.screen.height / 2;
    if (r.left >= 1)
        return 2;
    if (r.top >= half)
        return 3;
    // A strip narrower than half the screen height counts as left; a full-width strip at the top
    // is 0. An empty rectangle also lands here and gives 1.
    if (r.right - r.left < half)
        return 1;
    return 0;
}

bool TTaskBar::BarTakesSpace() const {
    const DesktopGeometry& g = geometry_;
    return g.workArea.Width() < g.screen.width || g.workArea.Height() < g.screen.height;
}

} // namespace muralto
