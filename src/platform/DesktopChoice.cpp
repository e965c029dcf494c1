/*
 * Maps a desktop name, either given or read from the environment, to a back-end that pairs one
 * family's wallpaper setter with a session for the current display. Families holds each family's
 * name, the desktop names that identify it, and a factory for its setter; its order is the order
 * of DesktopNames. ChooseDesktopName finds the name and MakeDesktopBackend builds the back-end.
 * The session is picked separately, from which display variables are set and whether Qt runs on a
 * real window platform.
 */
#include "DesktopChoice.h"

#include "CommandDesktops.h"
#include "DBusDesktops.h"
#include "GSettingsDesktop.h"
#include "Paths.h"
#include "Services.h"
#include "Text.h"
#include "X11Desktop.h"

#include <QGuiApplication>
#include <QScreen>

namespace muralto {

namespace {

// No display at all: nothing to ask, nothing busy.
class NoSession final : public DesktopSession {
public:
    DesktopGeometry Geometry() override { return {}; }
    bool ScreenSaverRunning() override { return DBusScreenSaverActive(); }
    bool MaximizedWindowExists() override { return false; }
};

// A Wayland session: the compositor tells Qt its screens; it does not say whether a
// window is maximised, so that test answers false there.
class QtSession final : public DesktopSession {
public:
    DesktopGeometry Geometry() override {
        DesktopGeometry g;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return g;
        const QRect all = screen->geometry(), free = screen->availableGeometry();
        g.screen = {all.width(), all.height()};
        // QRect's right() and bottom() are inclusive, hence the +1, and the result is made
        // relative to the screen's origin. For example, a screen at (1920,0) of 1920 x 1080 with a
        // 32-pixel top panel gives {0,32,1920,1080}.
        g.workArea = {free.left() - all.left(), free.top() - all.top(),
                      free.right() + 1 - all.left(), free.bottom() + 1 - all.top()};
        g.depth = screen->depth();
        return g;
    }
    bool ScreenSaverRunning() override { return DBusScreenSaverActive(); }
    bool MaximizedWindowExists() override { return false; }
};

class NoSetter final : public WallpaperSetter {
public:
    SetResult SetWallpaper(const std::string&) override {
        SetResult done = SetResult::Done();
        // The result stays ok; a run without a desktop only carries a note.
        done.reason = "no desktop to hand it to: only the file was written";
        return done;
    }
};

// A back-end name nobody knows: every change fails and says which names there are.
class UnknownSetter final : public WallpaperSetter {
public:
    explicit UnknownSetter(std::string name) : name_(std::move(name)) {}
    SetResult SetWallpaper(const std::string&) override {
        // Joins the known names with single spaces, for example "gnome kde ... none", rebuilding
        // the list on each call.
        std::string known;
        for (const std::string& n : DesktopNames())
            known += (known.empty() ? "" : " ") + n;
        return SetResult::Failed("unknown desktop back-end \"" + name_ + "\" (known: " + known +
                                 ")");
    }

private:
    std::string name_;
};

std::unique_ptr<DesktopSession> SessionOfThisRun() {
    // Wayland geometry comes from Qt only when a QGuiApplication exists on a platform other than
    // offscreen. Otherwise, with DISPLAY set (also under Wayland), the X11 session answers, and
    // with neither, NoSession does.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                     QGuiApplication::platformName() != "offscreen";
    if (!Environment("WAYLAND_DISPLAY").empty() && gui)
        return std::make_unique<QtSession>();
    if (!Environment("DISPLAY").empty())
        return std::make_unique<X11Session>();
    return std::make_unique<NoSession>();
}

struct Family {
    const char* name;
    std::vector<const char*> desktopNames; // as XDG_CURRENT_DESKTOP or DESKTOP_SESSION say
    // Builds a new setter on each call, so every back-end owns its own setter.
    std::unique_ptr<WallpaperSetter> (*make)();
};

// Built once, on the first call. x11 and none have no desktop names, so the environment loop never
// matches them; only the fallbacks or an explicit name reach them.
const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"gnome",
         {"GNOME", "GNOME-Classic", "GNOME-Flashback", "Unity", "Budgie", "Pantheon", "ubuntu"},
         [] { return std::unique_ptr<WallpaperSetter>(new GSettingsSetter(GnomeKeys())); }},
        {"kde",
         {"KDE", "plasma", "plasmawayland"},
         [] { return std::unique_ptr<WallpaperSetter>(new KdeSetter); }},
        {"xfce",
         {"XFCE", "xfce4"},
         [] { return std::unique_ptr<WallpaperSetter>(new XfceSetter); }},
        {"mate",
         {"MATE"},
         [] { return std::unique_ptr<WallpaperSetter>(new GSettingsSetter(MateKeys())); }},
        {"cinnamon",
         {"X-Cinnamon", "Cinnamon"},
         [] { return std::unique_ptr<WallpaperSetter>(new GSettingsSetter(CinnamonKeys())); }},
        {"lxqt",
         {"LXQt"},
         [] {
             return std::unique_ptr<WallpaperSetter>(new PcmanfmSetter(
                 "pcmanfm-qt", "pcmanfm-qt/lxqt/settings.conf", "Desktop/Wallpaper", "center"));
         }},
        {"lxde",
         {"LXDE"},
         [] {
             return std::unique_ptr<WallpaperSetter>(new PcmanfmSetter(
                 "pcmanfm", "pcmanfm/LXDE/desktop-items-0.conf", "*/wallpaper", "screen"));
         }},
        {"sway",
         {"sway", "Hyprland", "river", "wayfire", "labwc", "wlroots"},
         [] { return std::unique_ptr<WallpaperSetter>(new SwaySetter); }},
        {"x11", {}, [] { return std::unique_ptr<WallpaperSetter>(new X11RootSetter); }},
        {"none", {}, [] { return std::unique_ptr<WallpaperSetter>(new NoSetter); }},
    };
    return families;
}

} // namespace

const std::vector<std::string>& DesktopNames() {
    // Computed once from Families, so the names keep the families' order and the returned
    // reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Family& f : Families())
            n.emplace_back(f.name);
        return n;
    }();
    return names;
}

std::unique_ptr<DesktopBackend> MakeDesktopBackend(const std::string& name) {
    // Names match case-insensitively in ASCII, and the back-end takes the family's own spelling,
    // so KDE gives a back-end named kde. An unknown name keeps its spelling as given.
    for (const Family& f : Families())
        if (SameTextAscii(name, f.name))
            return std::make_unique<ComposedDesktop>(f.name, f.make(), SessionOfThisRun());
    return std::make_unique<ComposedDesktop>(name, std::make_unique<UnknownSetter>(name),
                                             SessionOfThisRun());
}

std::string ChooseDesktopName() {
    // A set MURALTO_DESKTOP wins without any check; if it names no family, MakeDesktopBackend
    // gives the back-end that always fails.
    const std::string chosen = Environment("MURALTO_DESKTOP");
    if (!chosen.empty())
        return chosen;
    // XDG_CURRENT_DESKTOP may list several names ("ubuntu:GNOME"); the first known wins.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
        const std::string value = Environment(variable);
        size_t start = 0;
        // The loop runs while start is at most the length, so the last part is taken even when
        // empty. For example, "ubuntu:GNOME" yields ubuntu first, which already matches gnome, and
        // an unset variable yields one empty part that matches nothing. After the last part, start
        // passes the length and the loop ends.
        while (start <= value.size()) {
            size_t end = value.find(':', start);
            if (end == std::string::npos)
                end = value.size();
            const std::string part = value.substr(start, end - start);
            for (const Family& f : Families())
                for (const char* n : f.desktopNames)
                    if (SameTextAscii(part, n))
                        return f.name;
            start = end + 1;
        }
    }
    // With no recognised name, any Wayland session is handed to the sway family.
    if (!Environment("WAYLAND_DISPLAY").empty())
        return "sway";
    if (!Environment("DISPLAY").empty()) {
        // Started outside the session (cron, a user unit, ssh): ask the server itself.
        std::string covering;
        // A non-empty answer from the X server is returned as it stands; an empty one falls back
        // to x11.
        const std::string running = X11RunningDesktop(covering);
        return running.empty() ? "x11" : running;
    }
    return "none";
}

std::unique_ptr<DesktopBackend> ChooseDesktopBackend() {
    return MakeDesktopBackend(ChooseDesktopName());
}

void UseSessionDesktop() {
    // Stores the function rather than a back-end, so nothing is chosen until it is called.
    Platform().chooseDesktop = &ChooseDesktopBackend;
}

} // namespace muralto
