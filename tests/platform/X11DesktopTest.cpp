// The bare-X11 back-end against a real X server (Xvfb), and the busy tests with a real
// window manager.
#include "platform/X11Desktop.h"

#include "TestSupport.h"
#include "compose/MWGraphic.h"
#include "desktop/DeskTop.h"
#include "platform/DesktopChoice.h"
#include "platform/Files.h"
#include "platform/Services.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace muralto {
namespace {

// An Xvfb of its own for each test, on a free display number.
class XvfbTest : public test::ProgramTest {
protected:
    // The first display number tried is 80 plus the process id modulo 400, then every seventh
    // number below 1000; for process 1234 that is 114, then 121. Numbers with an X lock file are
    // skipped. After Xvfb starts, the display is polled every 50 ms for up to 10 s, and the wait
    // ends early if the server process stops running.
    void SetUp() override {
        test::ProgramTest::SetUp();
        for (int n = 80 + getpid() % 400; n < 1000 && display_.empty(); n += 7) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            server_.start("Xvfb", {QString(":%1").arg(n), "-noreset", "-nolisten", "tcp", "-screen",
                                   "0", "640x480x24"});
            if (!server_.waitForStarted(5000))
                continue;
            const std::string name = ":" + std::to_string(n);
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 10000 && server_.state() == QProcess::Running) {
                if (Display* d = XOpenDisplay(name.c_str())) {
                    XCloseDisplay(d);
                    display_ = name;
                    break;
                }
                QThread::msleep(50);
            }
        }
        // If no display was reached, the test stops here.
        ASSERT_FALSE(display_.empty()) << "no Xvfb could be started";
        // DISPLAY points the code under test, which opens the display without a name, at this
        // server.
        setenv("DISPLAY", display_.c_str(), 1);
    }
    void TearDown() override {
        // The window manager is stopped before the server it is connected to, each given up to 5
        // s.
        for (QProcess* p : {&windowManager_, &server_}) {
            p->terminate();
            p->waitForFinished(5000);
        }
        unsetenv("DISPLAY");
        test::ProgramTest::TearDown();
    }
    // The root window's pixel at (x, y) as 0xRRGGBB.
    uint32_t RootPixel(int x, int y) {
        Display* d = XOpenDisplay(display_.c_str());
        XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
        const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        XCloseDisplay(d);
        return pixel;
    }
    // Byte x of row y gets the low 8 bits of x*7 + y*13 + seed, so neighbouring bytes differ and
    // two seeds give two different pictures; for x 2, y 1 and seed 1 that is 28.
    std::string Picture(const std::string& name, int w, int h, uint32_t seed) {
        BitmapPtr b(mtgdi_create(w, h, MT_PF24));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x)
                mtgdi_scanline(b.get(), y)[x] = uint8_t(x * 7 + y * 13 + seed);
        SaveBitmapFile(b.get(), home / name);
        return home / name;
    }
    std::string display_;
    QProcess server_;
    QProcess windowManager_;
};

TEST_F(XvfbTest, RootWindowShowsEveryPixelOfThePicture) {
    const std::string path = Picture("a.bmp", 640, 480, 1);
    X11RootSetter setter;
    ASSERT_TRUE(setter.SetWallpaper(path).ok);
    Display* d = XOpenDisplay(display_.c_str());
    XImage* root = XGetImage(d, DefaultRootWindow(d), 0, 0, 640, 480, AllPlanes, ZPixmap);
    ASSERT_NE(root, nullptr);
    const std::string bytes = test::ReadFile(path);
    MTBitmap* raw = nullptr;
    // The root is compared with the BMP as decoded back from the saved file, not with the bytes
    // written into the bitmap.
    ASSERT_EQ(mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &raw),
              MT_OK);
    BitmapPtr picture(raw);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += (uint32_t(XGetPixel(root, x, y)) & 0xFFFFFF) !=
                     mtgdi_get_pixel(picture.get(), x, y);
    XDestroyImage(root);
    XCloseDisplay(d);
    EXPECT_EQ(wrong, 0);
}

// Smaller and larger pictures are centred, as every other back-end shows them.
TEST_F(XvfbTest, PicturesOfAnotherSizeAreCentred) {
    X11RootSetter setter;
    // A picture of one colour, but for column `mark` painted red.
    const auto solid = [&](const char* name, int w, int h, uint32_t rgb, int mark) {
        BitmapPtr b(mtgdi_create(w, h, MT_PF24));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = x == mark ? 0xFF0000 : rgb;
                uint8_t* p = mtgdi_scanline(b.get(), y) + 3 * x;
                p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
            }
        SaveBitmapFile(b.get(), home / name);
    };
    solid("small.bmp", 40, 20, 0x00FF00, -1);
    ASSERT_TRUE(setter.SetWallpaper(home / "small.bmp").ok);
    EXPECT_EQ(RootPixel(300, 230), 0x00FF00u); // the picture spans 300..339 x 230..249
    EXPECT_EQ(RootPixel(339, 249), 0x00FF00u);
    // Pixel (299, 240) lies just left of the picture and (320, 250) just below it, and both must
    // be black.
    EXPECT_EQ(RootPixel(299, 240), 0u);
    EXPECT_EQ(RootPixel(320, 250), 0u);
    EXPECT_EQ(RootPixel(0, 0), 0u);

    solid("large.bmp", 840, 480, 0x0000FF, 100); // column 100 is the left edge shown
    ASSERT_TRUE(setter.SetWallpaper(home / "large.bmp").ok);
    // Red at x 0 and blue at x 1 show the picture was cropped by (840 - 640) / 2 = 100 columns on
    // each side.
    EXPECT_EQ(RootPixel(0, 10), 0xFF0000u);
    EXPECT_EQ(RootPixel(1, 10), 0x0000FFu);
}

// Started outside the session, the program asks the server what draws the desktop; a
// desktop window of no known family hides the root window, and setting it says so.
TEST_F(XvfbTest, TheRunningDesktopIsFoundOnTheServer) {
    // With these variables cleared, the choice has to come from the server, and a bare Xvfb gives
    // "x11".
    for (const char* v :
         {"MURALTO_DESKTOP", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY"})
        unsetenv(v);
    EXPECT_EQ(ChooseDesktopName(), "x11");
    Display* d = XOpenDisplay(display_.c_str());
    const Window root = DefaultRootWindow(d);
    // Marks a full-screen window as the desktop type with the given class name and class, maps it,
    // and syncs so the server has it before the next query.
    const auto desktopWindow = [&](const char* windowClass) {
        const Window w = XCreateSimpleWindow(d, root, 0, 0, 640, 480, 0, 0, 0);
        const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
        const Atom desktop = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&desktop), 1);
        XClassHint hint{const_cast<char*>(windowClass), const_cast<char*>(windowClass)};
        XSetClassHint(d, w, &hint);
        XMapWindow(d, w);
        XSync(d, False);
        return w;
    };
    const Window xfdesktop = desktopWindow("xfdesktop");
    EXPECT_EQ(ChooseDesktopName(), "xfce");
    XDestroyWindow(d, xfdesktop);
    const Window mystery = desktopWindow("mystery-desktop");
    EXPECT_EQ(ChooseDesktopName(), "x11");
    // A desktop window of an unknown class covers the root window, so setting the wallpaper fails
    // and the reason names that class.
    const SetResult hidden = X11RootSetter().SetWallpaper(Picture("a.bmp", 64, 64, 3));
    EXPECT_FALSE(hidden.ok);
    EXPECT_NE(hidden.reason.find("mystery-desktop"), std::string::npos) << hidden.reason;
    // The mystery window is removed so that only the window-manager check below decides the next
    // answer.
    XDestroyWindow(d, mystery);

    // No desktop window, but a window manager that draws the background itself.
    const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    // The root names a check window whose _NET_WM_NAME is given in UTF8_STRING, without the
    // closing NUL: sizeof name - 1 is 11 bytes.
    const Atom supporting = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d, root, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    const char name[] = "GNOME Shell";
    XChangeProperty(d, check, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), int(sizeof name - 1));
    XSync(d, False);
    EXPECT_EQ(ChooseDesktopName(), "gnome");
    XCloseDisplay(d);
}

// Desktops that draw one picture over all monitors get one the size of the screen with the
// picture centred on each monitor, so each shows all of it.
TEST_F(XvfbTest, ASpannedPictureCentresOnEveryMonitor) {
    const std::string picture = home / "small.bmp";
    BitmapPtr small(mtgdi_create(40, 20, MT_PF24));
    for (int y = 0; y < 20; ++y)
        std::memset(mtgdi_scanline(small.get(), y), 0xFF, 120);
    SaveBitmapFile(small.get(), picture);
    EXPECT_EQ(X11SpannedPicture(picture), ""); // one monitor: the picture itself serves

    Display* d = XOpenDisplay(display_.c_str());
    const Window root = DefaultRootWindow(d);
    // The screen is split into two RandR monitors, each 320 by 480, at x 0 and x 320. Only the
    // left one is given an output, taken from the screen's first output.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, root);
    const struct {
        const char* name;
        int x;
    } halves[] = {{"LEFT", 0}, {"RIGHT", 320}};
    for (const auto& h : halves) {
        XRRMonitorInfo* m = XRRAllocateMonitor(d, h.x == 0 ? 1 : 0);
        m->name = XInternAtom(d, h.name, False);
        m->x = h.x, m->y = 0, m->width = 320, m->height = 480;
        m->mwidth = 100, m->mheight = 150;
        if (h.x == 0)
            m->outputs[0] = res->outputs[0];
        XRRSetMonitor(d, root, m);
        XRRFreeMonitors(m);
    }
    XRRFreeScreenResources(res);
    XSync(d, False);
    XCloseDisplay(d);

    const std::string bytes = X11SpannedPicture(picture);
    MTBitmap* raw = nullptr;
    ASSERT_EQ(mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &raw),
              MT_OK);
    BitmapPtr spanned(raw);
    ASSERT_EQ(mtgdi_width(spanned.get()), 640);
    ASSERT_EQ(mtgdi_height(spanned.get()), 480);
    // At centre 160 the 40 by 20 picture spans x 140..179 and y 230..249, so centre - 21 (139) and
    // y 229 fall just outside it and must be black; centre 480 works the same way.
    for (const int centre : {160, 480}) {
        EXPECT_EQ(mtgdi_get_pixel(spanned.get(), centre, 240), 0xFFFFFFu) << centre;
        EXPECT_EQ(mtgdi_get_pixel(spanned.get(), centre - 21, 240), 0u) << centre;
        EXPECT_EQ(mtgdi_get_pixel(spanned.get(), centre, 229), 0u) << centre;
    }
}

TEST_F(XvfbTest, EachChangeFreesThePixmapItReplaces) {
    const std::string first = Picture("a.bmp", 320, 240, 1);
    const std::string second = Picture("b.bmp", 320, 240, 99);
    X11RootSetter setter;
    ASSERT_TRUE(setter.SetWallpaper(first).ok);
    // Pictures alternate over 100 changes; each change must put a new non-zero pixmap on the root
    // and free the one it replaced.
    for (int i = 0; i < 100; ++i) {
        const uint32_t before = CurrentRootPixmap();
        ASSERT_TRUE(setter.SetWallpaper(i % 2 ? first : second).ok);
        const uint32_t now = CurrentRootPixmap();
        ASSERT_NE(now, 0u);
        ASSERT_NE(now, before);
        EXPECT_TRUE(PixmapExists(now));
        EXPECT_FALSE(PixmapExists(before)) << "change " << i << " leaked its pixmap";
    }
    // A smaller picture sits in the middle; the rest of the screen is black.
    EXPECT_EQ(RootPixel(500, 400), 0u);
    EXPECT_EQ(RootPixel(10, 10), 0u);
}

TEST_F(XvfbTest, PixmapOfAnotherProgramIsLeftAlone) {
    // Only one root property names it: it is not ours to free.
    Display* d = XOpenDisplay(display_.c_str());
    // RetainPermanent keeps the pixmap alive after this connection closes below, as if another
    // program had made it.
    XSetCloseDownMode(d, RetainPermanent);
    const Pixmap foreign = XCreatePixmap(d, DefaultRootWindow(d), 8, 8, 24);
    // Only _XROOTPMAP_ID is set to the foreign pixmap here.
    const Atom rootId = XInternAtom(d, "_XROOTPMAP_ID", False);
    XChangeProperty(d, DefaultRootWindow(d), rootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&foreign), 1);
    XCloseDisplay(d);
    ASSERT_TRUE(X11RootSetter().SetWallpaper(Picture("a.bmp", 64, 64, 3)).ok);
    EXPECT_TRUE(PixmapExists(uint32_t(foreign)));
}

TEST_F(XvfbTest, SessionAnswersFromTheServer) {
    X11Session session;
    // Geometry and depth match the 640x480x24 screen Xvfb was started with.
    const DesktopGeometry g = session.Geometry();
    EXPECT_EQ(g.screen.width, 640);
    EXPECT_EQ(g.screen.height, 480);
    EXPECT_EQ(g.depth, 24);
    EXPECT_FALSE(session.ScreenSaverRunning());
    EXPECT_FALSE(session.MaximizedWindowExists());

    // A panel's strut shrinks the work area the window manager publishes.
    Display* d = XOpenDisplay(display_.c_str());
    // Properties of format 32 are passed as longs: x 0, y 0, width 640, height 450 leave 30 rows
    // free below the work area.
    const long area[4] = {0, 0, 640, 450};
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    // The screen saver is forced on so ScreenSaverRunning reads true, then reset once the checks
    // are done.
    XForceScreenSaver(d, ScreenSaverActive);
    XSync(d, False);
    EXPECT_EQ(session.Geometry().workArea.bottom, 450);
    EXPECT_TRUE(session.ScreenSaverRunning());
    XForceScreenSaver(d, ScreenSaverReset);
    XCloseDisplay(d);

    // Installing the x11 back-end makes DeskTop answer from this session; at edge 3 its size
    // follows the work area (450) or the screen (480), depending on the calculation chosen.
    Platform().desktop = MakeDesktopBackend("x11");
    TDeskTop& desk = DeskTop();
    EXPECT_EQ(desk.TaskBar().BarEdge(), 3);
    EXPECT_TRUE(desk.TaskBar().BarTakesSpace());
    desk.SetCalculation(ctWorkArea);
    EXPECT_EQ(desk.DesktopSize(3), 450);
    desk.SetCalculation(ctScreen);
    EXPECT_EQ(desk.DesktopSize(3), 480);
}

TEST_F(XvfbTest, MaximisedWindowUnderARealWindowManager) {
    windowManager_.start("openbox", {"--sm-disable"});
    ASSERT_TRUE(windowManager_.waitForStarted(5000));
    Display* d = XOpenDisplay(display_.c_str());
    // Wait until the window manager has taken the screen.
    QElapsedTimer timer;
    timer.start();
    // The window manager has taken the screen once it sets _NET_SUPPORTING_WM_CHECK on the root;
    // this polls for that for up to 10 s, freeing the data each round.
    while (timer.elapsed() < 10000) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d),
                           XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
        if (data)
            XFree(data);
        if (count)
            break;
        QThread::msleep(50);
    }
    X11Session session;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    // The pause gives the window manager time to manage the new window before it is checked as not
    // maximised.
    QThread::msleep(300);
    EXPECT_FALSE(session.MaximizedWindowExists());
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    // This is a _NET_WM_STATE client message: 1 asks to add both maximised states. It goes to the
    // root with the substructure masks so that the window manager receives it.
    e.xclient.data.l[0] = 1; // add
    e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XSync(d, False);
    bool maximised = false;
    timer.restart();
    // The window manager acts on its own time, so the state is polled for up to 10 s instead of
    // read once.
    while (!maximised && timer.elapsed() < 10000) {
        QThread::msleep(50);
        maximised = session.MaximizedWindowExists();
    }
    EXPECT_TRUE(maximised);
    XCloseDisplay(d);
}

} // namespace
} // namespace muralto
