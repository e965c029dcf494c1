/*
 * Talks to the X server for the desktop session. It measures the monitors and the work area,
 * checks for a screen saver or a maximized window, guesses the desktop family from its drawing
 * window, composes one picture across all monitors and sets the root background. Each public
 * function opens and closes its own connection. ErrorTrap and lastXError turn X errors into values
 * a caller can check. SetWallpaper reads the picture, has DrawInto centre it on each monitor in a
 * ServerImage, copies that into a pixmap that outlives the connection, names the pixmap in both
 * root properties and frees the one it replaced.
 */
#include "X11Desktop.h"

#include "Files.h"
#include "Paths.h"
#include "mtgdi/Bitmap.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace muralto {

namespace {

// An open display that closes itself; null when there is no X server to talk to.
struct DisplayCloser {
    // This runs whenever a DisplayPtr leaves scope, so every early return closes its connection.
    // Resources created after XSetCloseDownMode(RetainPermanent) survive this close.
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A busy server can turn a connection away for a moment; a few tries keep a change from
// losing the screen's size to that.
DisplayPtr OpenDisplay() {
    // With no DISPLAY set, the function returns at once instead of spending the retry sleeps.
    if (Environment("DISPLAY").empty())
        return nullptr;
    for (int attempt = 0;; ++attempt) {
        if (Display* d = XOpenDisplay(nullptr))
            return DisplayPtr(d);
        // Attempts 0 to 4 make five tries with four 50 ms sleeps between them, about 200 ms in all
        // before giving up.
        if (attempt == 4)
            return nullptr;
        usleep(50000);
    }
}

// X errors are answers here (a pixmap that is gone), not reasons to end the program.
int lastXError = 0;
// Only the last error code is kept, in the one global that every ErrorTrap reads. Returning from
// the handler lets the program go on instead of exiting.
int RecordError(Display*, XErrorEvent* e) {
    lastXError = e->error_code;
    return 0;
}

class ErrorTrap {
public:
    // The code is cleared here, so Failed reports only errors caused by requests made while this
    // trap is alive. The destructor puts back whatever handler was installed before.
    explicit ErrorTrap(Display* d) : display_(d), previous_(XSetErrorHandler(RecordError)) {
        lastXError = 0;
    }
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    bool Failed() {
        // XSync waits until the server has handled every request sent so far, so any error they
        // caused has reached RecordError before the code is read.
        XSync(display_, False);
        return lastXError != 0;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

// A window property as a list of 32-bit items (CARDINAL, WINDOW, ATOM, PIXMAP).
std::vector<unsigned long> Property(Display* d, Window w, const char* name, Atom type) {
    std::vector<unsigned long> items;
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // With only_if_exists set, an atom this server has never interned comes back as None. No
    // window can then carry the property, so the empty list is returned without asking.
    const Atom atom = XInternAtom(d, name, True);
    if (atom == None)
        return items;
    // The length counts 32-bit units. Only format-32 data is taken; anything else leaves the list
    // empty.
    if (XGetWindowProperty(d, w, atom, 0, 1 << 20, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands format-32 items to the client as an array of C long, whatever the width of
        // long, so they are read as unsigned long.
        const auto* values = reinterpret_cast<unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

Pixmap RootPixmapOf(Display* d, const char* name) {
    const auto items = Property(d, DefaultRootWindow(d), name, XA_PIXMAP);
    return items.empty() ? None : Pixmap(items[0]);
}

// The pixmap both root properties name; None when they differ, since then it is not
// ours to free.
Pixmap RootPixmapOf(Display* d) {
    const Pixmap a = RootPixmapOf(d, "_XROOTPMAP_ID");
    return a != None && a == RootPixmapOf(d, "ESETROOT_PMAP_ID") ? a : None;
}

struct Monitor {
    int x, y, width, height;
};

// Monitors by XRandR, the primary first; the whole screen when XRandR cannot tell.
std::vector<Monitor> Monitors(Display* d) {
    std::vector<Monitor> monitors;
    int n = 0;
    // Only active monitors are asked for. The primary is moved to the front; when none is flagged,
    // the reported order stays and the first one is used as the primary.
    if (XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &n)) {
        for (int i = 0; i < n; ++i) {
            const Monitor m{info[i].x, info[i].y, info[i].width, info[i].height};
            if (info[i].primary)
                monitors.insert(monitors.begin(), m);
            else
                monitors.push_back(m);
        }
        XRRFreeMonitors(info);
    }
    // The list is never empty, so callers such as Geometry index [0] without checking.
    if (monitors.empty())
        monitors.push_back(
            {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))});
    return monitors;
}

// Counts the trailing zero bits of a colour mask: 0xFF00 gives 8, and a zero mask gives 0.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A screen-sized image whose pixels go to the server through shared memory when it
// offers that (no copy through the socket), else in the request stream.
class ServerImage {
public:
    // Shared memory is tried first. Otherwise a plain image is used, with a zero-filled buffer
    // sized from the bytes_per_line that Xlib computes. If both fail, get() returns null and
    // SetWallpaper reports that memory ran out.
    ServerImage(Display* d, int width, int height) : display_(d) {
        const int screen = DefaultScreen(d);
        Visual* visual = DefaultVisual(d, screen);
        const unsigned depth = unsigned(DefaultDepth(d, screen));
        if (XShmQueryExtension(d))
            AttachShared(visual, depth, width, height);
        if (!image_) {
            image_ = XCreateImage(d, visual, depth, ZPixmap, 0, nullptr, unsigned(width),
                                  unsigned(height), 32, 0);
            if (image_)
                image_->data =
                    static_cast<char*>(std::calloc(size_t(image_->bytes_per_line), size_t(height)));
            if (image_ && !image_->data) {
                XDestroyImage(image_);
                image_ = nullptr;
            }
        }
    }
    ~ServerImage() {
        if (attached_)
            ReleaseShared();
        else if (image_)
            XDestroyImage(image_);
    }
    ServerImage(const ServerImage&) = delete;
    ServerImage& operator=(const ServerImage&) = delete;
    XImage* get() const { return image_; }
    // XSync makes the server finish reading the pixels before Put returns. With shared memory the
    // put is asynchronous, and no completion event is requested.
    void Put(Drawable target, GC gc) {
        const auto w = unsigned(image_->width), h = unsigned(image_->height);
        if (attached_)
            XShmPutImage(display_, target, gc, image_, 0, 0, 0, 0, w, h, False);
        else
            XPutImage(display_, target, gc, image_, 0, 0, 0, 0, w, h);
        XSync(display_, False);
    }

private:
    void AttachShared(Visual* visual, unsigned depth, int width, int height) {
        image_ = XShmCreateImage(display_, visual, depth, ZPixmap, nullptr, &shm_, unsigned(width),
                                 unsigned(height));
        if (!image_)
            return;
        shm_.shmid =
            shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        void* address = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : nullptr;
        // shmat signals failure with (void*)-1, not null, so both cases are checked.
        if (address && address != reinterpret_cast<void*>(-1)) {
            shm_.shmaddr = image_->data = static_cast<char*>(address);
            shm_.readOnly = True;
            ErrorTrap trap(display_); // a server on another machine cannot attach it
            XShmAttach(display_, &shm_);
            attached_ = !trap.Failed();
        }
        if (shm_.shmid >= 0)
            shmctl(shm_.shmid, IPC_RMID, nullptr); // freed once both sides let go
        // data is set to null before XDestroyImage so that Xlib does not free the shared or
        // detached segment as heap memory.
        if (!attached_) {
            if (shm_.shmaddr)
                shmdt(shm_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
        }
    }
    void ReleaseShared() {
        // The server detaches and XSync waits for that before this process detaches with shmdt.
        XShmDetach(display_, &shm_);
        XSync(display_, False);
        shmdt(shm_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        attached_ = false;
    }
    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool attached_ = false;
};

// The picture in the server's pixel format, drawn at the top-left of every monitor.
// Where a picture of bw x bh lands centred and unscaled on a monitor of a screen of
// width x height: a smaller picture gets a black border, a larger one loses equal parts on
// both sides. Target x0, y0; source sx, sy; the size w x h copied.
struct Placement {
    int x0, y0, sx, sy, w, h;
};
// Example: a 2560x1440 picture on a 1920x1080 monitor at x 1920 of a 3840x1080 screen gives dx
// -320 and dy -180. That yields x0 1920, y0 0, sx 320, sy 180, and a copy of 1920x1080. Division
// truncates toward zero, so an odd difference puts the extra pixel on the right or at the bottom.
Placement CentredOn(const Monitor& m, int bw, int bh, int width, int height) {
    const int dx = (m.width - bw) / 2, dy = (m.height - bh) / 2;
    const int x0 = m.x + std::max(dx, 0), y0 = m.y + std::max(dy, 0);
    const int sx = std::max(-dx, 0), sy = std::max(-dy, 0);
    return {x0,
            y0,
            sx,
            sy,
            std::min({bw - sx, m.width - std::max(dx, 0), width - x0}),
            std::min({bh - sy, m.height - std::max(dy, 0), height - y0})};
}

void DrawInto(Display* d, XImage* image, const MTBitmap* bitmap,
              const std::vector<Monitor>& monitors) {
    const int width = image->width, height = image->height;
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    // Black where no picture lands (a smaller picture, or a gap between monitors).
    bool covered = true;
    for (const Monitor& m : monitors)
        covered = covered && mtgdi_width(bitmap) >= m.width && mtgdi_height(bitmap) >= m.height;
    // The image is cleared whenever a pixel may stay unwritten. Only a single monitor that exactly
    // fills the screen, with a picture at least its size, writes every pixel.
    if (!covered || monitors.size() != 1 || monitors[0].width != width ||
        monitors[0].height != height)
        std::memset(image->data, 0, size_t(image->bytes_per_line) * size_t(height));
    // Fast path for 32-bit little-endian pixels with red, green and blue in bytes 2, 1 and 0. The
    // source rows hold three bytes per pixel with blue first, as the slow path's indices show, so
    // bytes map straight across.
    const bool direct = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
                        visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                        image->byte_order == LSBFirst;
    const int rs = ShiftOf(visual->red_mask), gs = ShiftOf(visual->green_mask),
              bs = ShiftOf(visual->blue_mask);
    const int bw = mtgdi_width(bitmap), bh = mtgdi_height(bitmap);
    // Centred on each monitor, unscaled.
    for (const Monitor& m : monitors) {
        const auto [x0, y0, sx, sy, w, h] = CentredOn(m, bw, bh, width, height);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = mtgdi_scanline_const(bitmap, sy + y) + 3 * size_t(sx);
            if (direct) {
                auto* dst = reinterpret_cast<uint32_t*>(
                                image->data + size_t(y0 + y) * size_t(image->bytes_per_line)) +
                            x0;
                for (int x = 0; x < w; ++x, src += 3)
                    dst[x] = uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                // Each 8-bit channel is scaled to its mask's width. For a red mask of 0xF800
                // (shift 11, width 31), the value 128 becomes 128*31/255 = 15 and is shifted back
                // by 11.
                const unsigned long r = (src[3 * x + 2] * (visual->red_mask >> rs) / 255) << rs;
                const unsigned long g = (src[3 * x + 1] * (visual->green_mask >> gs) / 255) << gs;
                const unsigned long b = (src[3 * x] * (visual->blue_mask >> bs) / 255) << bs;
                XPutPixel(image, x0 + x, y0 + y, r | g | b);
            }
        }
    }
}

// On failure the path is put in front of the reason. Any other pixel format is converted to 24
// bits per pixel, the layout that DrawInto and X11SpannedPicture read three bytes at a time.
BitmapPtr ReadBitmap(const std::string& path, std::string& why) {
    BitmapPtr bitmap = ReadBitmapFile(path, why);
    if (!bitmap)
        why = path + ": " + why;
    if (bitmap && mtgdi_format(bitmap.get()) != MT_PF24)
        bitmap.reset(mtgdi_convert(bitmap.get(), MT_PF24));
    return bitmap;
}

} // namespace

// ---------------------------------------------------------------- session

DesktopGeometry X11Session::Geometry() {
    DesktopGeometry g;
    DisplayPtr d = OpenDisplay();
    if (!d)
        return g;
    // Monitors always returns at least one entry, and the primary, if one is flagged, comes first.
    const Monitor primary = Monitors(d.get())[0];
    g.screen = {primary.width, primary.height};
    g.depth = DefaultDepth(d.get(), DefaultScreen(d.get()));
    g.workArea = {primary.x, primary.y, primary.x + primary.width, primary.y + primary.height};
    const auto area = Property(d.get(), DefaultRootWindow(d.get()), "_NET_WORKAREA", XA_CARDINAL);
    // _NET_WORKAREA holds x, y, width and height for each workspace, and the first four values
    // belong to the first workspace. Clamping keeps the area inside the primary monitor.
    if (area.size() >= 4) {
        // The work area of the first desktop, within the primary monitor.
        g.workArea.left = std::max(primary.x, int(area[0]));
        g.workArea.top = std::max(primary.y, int(area[1]));
        g.workArea.right = std::min(primary.x + primary.width, int(area[0] + area[2]));
        g.workArea.bottom = std::min(primary.y + primary.height, int(area[1] + area[3]));
    }
    // Coordinates relative to the primary monitor, as the placement code expects.
    g.workArea.left -= primary.x;
    g.workArea.right -= primary.x;
    g.workArea.top -= primary.y;
    g.workArea.bottom -= primary.y;
    return g;
}

bool X11Session::ScreenSaverRunning() {
    if (DisplayPtr d = OpenDisplay()) {
        int event, error;
        // The X extension is asked first. D-Bus is the answer when there is no display or no
        // extension, or when the extension reports the saver off.
        if (XScreenSaverQueryExtension(d.get(), &event, &error)) {
            XScreenSaverInfo* info = XScreenSaverAllocInfo();
            const bool on = info &&
                            XScreenSaverQueryInfo(d.get(), DefaultRootWindow(d.get()), info) &&
                            info->state == ScreenSaverOn;
            XFree(info);
            if (on)
                return true;
        }
    }
    return DBusScreenSaverActive();
}

bool X11Session::MaximizedWindowExists() {
    DisplayPtr d = OpenDisplay();
    if (!d)
        return false;
    // Atoms that were never interned mean no window can hold these states.
    const Atom vert = XInternAtom(d.get(), "_NET_WM_STATE_MAXIMIZED_VERT", True);
    const Atom horz = XInternAtom(d.get(), "_NET_WM_STATE_MAXIMIZED_HORZ", True);
    if (vert == None || horz == None)
        return false;
    // The trap is never checked. It only keeps errors from windows that vanish mid-loop from
    // ending the program, and Property then returns an empty list for such a window.
    ErrorTrap trap(d.get()); // a window may close while we look
    for (const unsigned long window :
         Property(d.get(), DefaultRootWindow(d.get()), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto states = Property(d.get(), Window(window), "_NET_WM_STATE", XA_ATOM);
        const bool v = std::find(states.begin(), states.end(), vert) != states.end();
        const bool h = std::find(states.begin(), states.end(), horz) != states.end();
        // Only a window maximized both ways counts. A window maximized only vertically does not.
        if (v && h)
            return true;
    }
    return false;
}

std::vector<std::string> X11OutputNames() {
    std::vector<std::string> names;
    DisplayPtr d = OpenDisplay();
    if (!d)
        return names;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d.get(), DefaultRootWindow(d.get()));
    if (!res)
        return names;
    for (int i = 0; i < res->noutput; ++i) {
        if (XRROutputInfo* info = XRRGetOutputInfo(d.get(), res, res->outputs[i])) {
            // Only connected outputs are listed. The name is built from nameLen rather than read
            // up to a terminator.
            if (info->connection == RR_Connected)
                names.emplace_back(info->name, size_t(info->nameLen));
            XRRFreeOutputInfo(info);
        }
    }
    XRRFreeScreenResources(res);
    return names;
}

int X11WorkspaceCount() {
    DisplayPtr d = OpenDisplay();
    if (!d)
        return 0;
    const auto n =
        Property(d.get(), DefaultRootWindow(d.get()), "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
    // No display gives 0. A window manager that does not publish the count is taken as having one
    // workspace.
    return n.empty() ? 1 : int(n[0]);
}

bool DBusScreenSaverActive() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const struct {
        const char* service;
        const char* path;
        const char* interface;
    } savers[] = {
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
         "org.freedesktop.ScreenSaver"},
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    };
    for (const auto& s : savers) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(s.service, s.path, s.interface, "GetActive");
        // Each service gets at most one second, and the first that reports active decides.
        QDBusReply<bool> reply = bus.call(call, QDBus::Block, 1000);
        if (reply.isValid() && reply.value())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- one picture for all monitors

std::string X11SpannedPicture(const std::string& bitmapPath) {
    // An empty string means there is no spanned picture: no display, fewer than two monitors, or a
    // picture or canvas that could not be made.
    DisplayPtr d = OpenDisplay();
    if (!d)
        return {};
    const std::vector<Monitor> monitors = Monitors(d.get());
    if (monitors.size() < 2)
        return {};
    std::string why;
    BitmapPtr read = ReadBitmap(bitmapPath, why);
    if (!read)
        return {};
    BitmapPtr picture(mtgdi_convert(read.get(), MT_PF24));
    const int screen = DefaultScreen(d.get());
    const int width = DisplayWidth(d.get(), screen), height = DisplayHeight(d.get(), screen);
    BitmapPtr canvas(mtgdi_create(width, height, MT_PF24)); // black where nothing lands
    if (!picture || !canvas)
        return {};
    const int bw = mtgdi_width(picture.get()), bh = mtgdi_height(picture.get());
    // Monitors are in screen coordinates and go through the same CentredOn call as DrawInto, so
    // this file matches what the root setter draws. The max(w, 0) keeps a monitor lying beyond the
    // screen from giving a negative length.
    for (const Monitor& m : monitors) {
        const auto [x0, y0, sx, sy, w, h] = CentredOn(m, bw, bh, width, height);
        for (int y = 0; y < h; ++y)
            std::memcpy(mtgdi_scanline(canvas.get(), y0 + y) + 3 * size_t(x0),
                        mtgdi_scanline_const(picture.get(), sy + y) + 3 * size_t(sx),
                        3 * size_t(std::max(w, 0)));
    }
    uint8_t* bytes = nullptr;
    size_t size = 0;
    if (mtgdi_write_bmp(canvas.get(), &bytes, &size) != MT_OK)
        return {};
    // The BMP bytes are copied into the string, so the library's buffer can be freed right away.
    std::string file(reinterpret_cast<const char*>(bytes), size);
    mtgdi_free_memory(bytes);
    return file;
}

// ---------------------------------------------------------------- the desktop on the server

namespace {

std::string TextProperty(Display* d, Window w, const char* name) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    ErrorTrap trap(d);
    // AnyPropertyType accepts both STRING and UTF8_STRING, provided the data is 8-bit. Up to 1024
    // units of 32 bits are read, which is 4096 bytes.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType,
                           &actualType, &format, &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    // The result is ignored. The call delivers any error while this trap's handler is still
    // installed, before the destructor restores the previous one.
    trap.Failed();
    return text;
}

// The instance and class of a window's WM_CLASS, lower-cased, joined by a space.
std::string ClassOf(Display* d, Window w) {
    // WM_CLASS holds the instance and the class, each ending in a NUL. Both NULs turn into spaces,
    // so a trailing space may remain; only substring searches use the result.
    std::string both = TextProperty(d, w, "WM_CLASS");
    for (char& c : both)
        c = c == '\0' ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
    return both;
}

// The first window of desktop type among the top-level windows (the desktop drawers put
// theirs there, whether or not a window manager lists them).
Window DesktopWindow(Display* d, std::string& windowClass) {
    const Atom desktopType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    // The top-level children come first and the window manager's client list is appended after
    // them. A window listed in both is checked twice, which is harmless because the first match
    // returns.
    if (!XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &count))
        return None;
    std::vector<Window> candidates(children, children + count);
    if (children)
        XFree(children);
    for (const unsigned long w : Property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW))
        candidates.push_back(Window(w));
    for (const Window w : candidates) {
        XWindowAttributes attributes{};
        {
            // The trap is scoped to the attribute check. A window that is gone or not viewable is
            // skipped, so a desktop window that is unmapped does not count.
            ErrorTrap trap(d);
            if (!XGetWindowAttributes(d, w, &attributes) || trap.Failed() ||
                attributes.map_state != IsViewable)
                continue;
        }
        for (const unsigned long type : Property(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM))
            if (Atom(type) == desktopType) {
                found = w;
                windowClass = ClassOf(d, w);
                return found;
            }
    }
    return found;
}

} // namespace

std::string X11RunningDesktop(std::string& coveringWindow) {
    coveringWindow.clear();
    DisplayPtr d = OpenDisplay();
    if (!d)
        return {};
    std::string windowClass;
    // coveringWindow is set only when a desktop window exists but its class matches no known
    // drawer.
    if (DesktopWindow(d.get(), windowClass) != None) {
        // Their own desktop windows: the program that draws the desktop tells the family.
        static const std::pair<const char*, const char*> drawers[] = {
            {"xfdesktop", "xfce"},  {"caja", "mate"},          {"nemo-desktop", "cinnamon"},
            {"plasmashell", "kde"}, {"pcmanfm-qt", "lxqt"},    {"pcmanfm", "lxde"},
            {"nautilus", "gnome"},  {"desktop-icons", "gnome"}};
        // Substrings are tested in the order listed, so "pcmanfm-qt" is tried before "pcmanfm". A
        // class containing the first also contains the second and would otherwise read as lxde.
        for (const auto& [drawer, family] : drawers)
            if (windowClass.find(drawer) != std::string::npos)
                return family;
        coveringWindow = windowClass.empty() ? "a window without a class" : windowClass;
        return {};
    }
    // No desktop window: the window manager may draw the background itself.
    const auto check =
        Property(d.get(), DefaultRootWindow(d.get()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // Without a check window there is no EWMH window manager to name, so the family stays unknown.
    if (check.empty())
        return {};
    // The window manager's name is lower-cased so that the substring search ignores case.
    std::string name = TextProperty(d.get(), Window(check[0]), "_NET_WM_NAME");
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, const char*> managers[] = {
        {"gnome shell", "gnome"}, {"muffin", "cinnamon"}, {"kwin", "kde"}};
    for (const auto& [manager, family] : managers)
        if (name.find(manager) != std::string::npos)
            return family;
    return {};
}

// ---------------------------------------------------------------- root pixmap

SetResult X11RootSetter::SetWallpaper(const std::string& bitmapPath) {
    std::string why;
    BitmapPtr bitmap = ReadBitmap(bitmapPath, why);
    // The reason already carries the bitmap path.
    if (!bitmap)
        return SetResult::Failed(why);
    DisplayPtr d = OpenDisplay();
    if (!d)
        return SetResult::Failed("no X display to set the root window of ($DISPLAY is \"" +
                                 Environment("DISPLAY") + "\")");
    Display* dpy = d.get();
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);

    ServerImage image(dpy, width, height);
    if (!image.get())
        return SetResult::Failed("out of memory for a " + std::to_string(width) + "x" +
                                 std::to_string(height) + " root image");
    DrawInto(dpy, image.get(), bitmap.get(), Monitors(dpy));
    // The pixmap outlives this connection; the one it replaces is freed below.
    const Pixmap previous = RootPixmapOf(dpy);
    // Resources of this connection survive the XCloseDisplay at the end of the function, so the
    // new pixmap stays the root background after this process lets go.
    XSetCloseDownMode(dpy, RetainPermanent);
    const Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(width), unsigned(height),
                                        unsigned(DefaultDepth(dpy, screen)));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    image.Put(pixmap, gc);
    XFreeGC(dpy, gc);

    const Atom rootId = XInternAtom(dpy, "_XROOTPMAP_ID", False);
    const Atom esetroot = XInternAtom(dpy, "ESETROOT_PMAP_ID", False);
    // Both properties name the new pixmap, so that the next run's RootPixmapOf sees them agree and
    // may free it.
    for (const Atom atom : {rootId, esetroot})
        XChangeProperty(dpy, root, atom, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(dpy, root, pixmap);
    // Clearing repaints the root window with its new background.
    XClearWindow(dpy, root);
    // XSync lets the new background and properties take effect before the old pixmap's resources
    // are released.
    XSync(dpy, False);
    if (previous != None && previous != pixmap) {
        ErrorTrap trap(dpy); // it may be gone already
        // Calling XKillClient on a resource of a client that closed with RetainPermanent frees all
        // of that client's remaining resources, including the old pixmap.
        XKillClient(dpy, previous);
        trap.Failed();
    }
    // The properties are read back. Any result other than the new pixmap is reported as a failure.
    if (RootPixmapOf(dpy) != pixmap)
        return SetResult::Failed("the root window properties do not name the new pixmap");
    std::string covering;
    // A viewable desktop-type window hides the root background, so this counts as a failure even
    // though the root was set.
    if (DesktopWindow(dpy, covering) != None)
        return SetResult::Failed("the root window was set, but a desktop window (" +
                                 (covering.empty() ? std::string("no class") : covering) +
                                 ") covers it; name its desktop in MURALTO_DESKTOP");
    return SetResult::Done();
}

uint32_t CurrentRootPixmap() {
    DisplayPtr d = OpenDisplay();
    // X resource ids fit in 32 bits. The result is 0 (None) when there is no display, or when the
    // properties are missing or disagree.
    return d ? uint32_t(RootPixmapOf(d.get())) : 0;
}

bool PixmapExists(uint32_t pixmap) {
    DisplayPtr d = OpenDisplay();
    if (!d || pixmap == 0)
        return false;
    ErrorTrap trap(d.get());
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    // A freed id makes XGetGeometry raise an error, which the trap catches and reports as the
    // pixmap being gone.
    XGetGeometry(d.get(), pixmap, &root, &x, &y, &w, &h, &border, &depth);
    return !trap.Failed();
}

} // namespace muralto
