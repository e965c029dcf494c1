/*
 * Checks TDeskTop against a fake desktop back-end: each test sets the fake's geometry (screen
 * size, work area, colour depth) or its answer, then reads back what the desk reports. The tests
 * cover the task bar's edge and size, the desktop size under each calculation mode, and which
 * SpiFlags values set and record a wallpaper. The last test sets environment variables and checks
 * which back-end ChooseDesktopName picks and how MakeDesktopBackend answers unknown and "none"
 * names.
 */
#include "desktop/DeskTop.h"
#include "core/CmdParam.h"

#include "TestSupport.h"
#include "platform/DesktopChoice.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

class DeskTopTest : public test::ProgramTest {
protected:
    // The static_cast assumes the fixture installed a FakeDesktop as Platform().desktop; any other
    // back-end here would be undefined behaviour.
    FakeDesktop& Fake() { return static_cast<FakeDesktop&>(*Platform().desktop); }
};

// Each expected size is two pixels less than the strip the work area leaves. For example, 768 −
// 740 = 28 gives a height of 26, and the full 1024 width gives 1022.
TEST_F(DeskTopTest, TaskBarEdgeFromTheWorkArea) {
    const struct {
        ScreenRect workArea;
        int edge;
        int width, height;
    } cases[] = {
        {{0, 0, 1024, 740}, 3, 1022, 26},  // bottom bar of a 768-pixel screen
        {{60, 0, 1024, 768}, 1, 58, 766},  // left bar, 60 wide
        {{0, 30, 1024, 768}, 0, 1022, 28}, // top bar spanning the width
        {{0, 0, 990, 768}, 2, 32, 766},    // right bar
    };
    TDeskTop& desk = DeskTop();
    for (const auto& c : cases) {
        // The third field is the colour depth, as GetColorDepth returns it in the next test. The
        // task bar is queried after each assignment, so every case is read from the current
        // geometry.
        Fake().geometry = {{1024, 768}, c.workArea, 24};
        EXPECT_EQ(desk.TaskBar().BarEdge(), c.edge) << c.edge;
        EXPECT_EQ(desk.TaskBar().BarWidth(), c.width) << c.edge;
        EXPECT_EQ(desk.TaskBar().BarHeight(), c.height) << c.edge;
        EXPECT_TRUE(desk.TaskBar().BarTakesSpace());
    }
    // A work area equal to the whole screen leaves no bar taking space.
    Fake().geometry = {{1024, 768}, {0, 0, 1024, 768}, 24};
    EXPECT_FALSE(desk.TaskBar().BarTakesSpace());
}

TEST_F(DeskTopTest, DesktopSizeFollowsCalculation) {
    Fake().geometry = {{1024, 768}, {0, 0, 1024, 740}, 16};
    TDeskTop& desk = DeskTop();
    // Under ctScreen, index 3 is the full 768 screen height. Under ctWorkArea it is the 740-pixel
    // work area height, and index 6 is outside the known indices, so it gives −1.
    desk.SetCalculation(ctScreen);
    EXPECT_EQ(desk.DesktopSize(0), desk.DesktopSize(2));
    EXPECT_EQ(desk.DesktopSize(3), 768);
    desk.SetCalculation(ctWorkArea);
    EXPECT_EQ(desk.DesktopSize(0), desk.DesktopSize(1));
    EXPECT_EQ(desk.DesktopSize(3), 740);
    EXPECT_EQ(desk.DesktopSize(6), -1);
    EXPECT_EQ(desk.GetColorDepth(), 16);
    // Sets the calculation back to ctScreen so the desk is left in screen mode.
    desk.SetCalculation(ctScreen);
}

// Unset SpiFlags both sets and records the path. A value of 2 sets the wallpaper without recording
// it, 7 does neither, and a failing back-end's reason is passed through unchanged.
TEST_F(DeskTopTest, SpiOptionDecidesWhatIsSetAndRecorded) {
    TDeskTop& desk = DeskTop();
    EXPECT_TRUE(desk.SetWallpaper("/w/a.bmp").ok);
    EXPECT_EQ(desk.GetWallpaper(), "/w/a.bmp");
    EXPECT_EQ(Fake().setCalls.size(), 1u);

    desk.SpiFlags = 2;
    EXPECT_TRUE(desk.SetWallpaper("/w/b.bmp").ok);
    EXPECT_EQ(desk.GetWallpaper(), "/w/a.bmp"); // "/SPI" never records the path
    EXPECT_EQ(Fake().setCalls.size(), 2u);

    desk.SpiFlags = 7;
    EXPECT_TRUE(desk.SetWallpaper("/w/c.bmp").ok);
    EXPECT_EQ(Fake().setCalls.size(), 2u); // outside 1..3: nothing at all

    desk.SpiFlags.reset();
    Fake().result = SetResult::Failed("the desktop said no");
    const SetResult failed = desk.SetWallpaper("/w/d.bmp");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.reason, "the desktop said no");
}

TEST_F(DeskTopTest, BackendChosenFromTheEnvironment) {
    const struct {
        const char* current;
        const char* session;
        const char* wayland;
        const char* display;
        const char* chosen;
    } cases[] = {
        {"ubuntu:GNOME", "", "", ":0", "gnome"},
        {"KDE", "", "wayland-0", "", "kde"},
        {"XFCE", "", "", ":0", "xfce"},
        {"X-Cinnamon", "", "", ":0", "cinnamon"},
        {"", "mate", "", ":0", "mate"},
        {"LXQt", "", "", ":0", "lxqt"},
        {"sway", "", "wayland-1", "", "sway"},
        {"", "", "wayland-1", "", "sway"},
        {"", "", "", ":5", "x11"},
        {"", "", "", "", "none"},
    };
    unsetenv("MURALTO_DESKTOP");
    for (const auto& c : cases) {
        // An empty string sets the variable to empty rather than removing it; the cases expect
        // empty to count as absent. A Wayland display without a known desktop gives "sway",
        // DISPLAY alone gives "x11", and nothing gives "none".
        setenv("XDG_CURRENT_DESKTOP", c.current, 1);
        setenv("DESKTOP_SESSION", c.session, 1);
        setenv("WAYLAND_DISPLAY", c.wayland, 1);
        setenv("DISPLAY", c.display, 1);
        EXPECT_EQ(ChooseDesktopName(), c.chosen) << c.current << "/" << c.session;
    }
    setenv("MURALTO_DESKTOP", "kde", 1);
    EXPECT_EQ(ChooseDesktopName(), "kde");
    // "KDE" gives "kde", so the name is expected to match regardless of case.
    EXPECT_EQ(MakeDesktopBackend("KDE")->Name(), "kde");
    // A misspelt name is an error at every change, never a silent "none".
    const SetResult bogus = MakeDesktopBackend("bogus")->SetWallpaper("/tmp/x.bmp");
    EXPECT_FALSE(bogus.ok);
    EXPECT_NE(bogus.reason.find("unknown desktop back-end \"bogus\" (known: gnome"),
              std::string::npos)
        << bogus.reason;
    const SetResult none = MakeDesktopBackend("none")->SetWallpaper("/tmp/x.bmp");
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.reason, "no desktop to hand it to: only the file was written");
    // Removes every variable the test touched so later tests see none of them.
    for (const char* v : {"MURALTO_DESKTOP", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                          "WAYLAND_DISPLAY", "DISPLAY"})
        unsetenv(v);
}

} // namespace
} // namespace muralto
