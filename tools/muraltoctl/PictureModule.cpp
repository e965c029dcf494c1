// The entry of the picture module, which muraltoctl loads for the commands that read,
// render or show pictures or reach the desktop: they run here with Qt's graphical
// application, its fonts and the desktop back-ends.
#include "Commands.h"
#include "Tool.h"
#include "core/ProgramState.h"
#include "platform/DesktopChoice.h"
#include "platform/Display.h"
#include "settings/Options.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

extern "C" __attribute__((visibility("default"))) int MuraltoctlPictures(int argc, char** argv) {
    muraltoctl::FilterQtMessages();
    const muraltoctl::Arguments args(argv + 1, argv + argc);
    // Text drawing wants the graphical application with its fonts; no window is shown, so
    // no display is needed. Only a Wayland compositor can tell its screens to a client of
    // its own: "desktop" asks it there.
    const bool forDesktop = !args.empty() && args[0] == "desktop";
    const bool askCompositor = forDesktop && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                               qEnvironmentVariableIsEmpty("DISPLAY");
    std::string unreachable;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        unreachable = muralto::PrepareDisplayPlatform(); // the platform a user chose
    else if (askCompositor && !muralto::WaylandDisplayReachable())
        unreachable = muralto::Unreachable("WAYLAND_DISPLAY");
    else if (forDesktop && !qEnvironmentVariableIsEmpty("DISPLAY") &&
             !muralto::X11DisplayReachable())
        unreachable = muralto::Unreachable("DISPLAY"); // the X back-end asks the server itself
    if (!unreachable.empty()) {
        std::fprintf(stderr, "muraltoctl: no display could be opened: %s\n", unreachable.c_str());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", askCompositor ? "wayland" : "offscreen");
    // Qt would take arguments such as "--plugin" for itself: it sees only the program name.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    return muraltoctl::RunTool(args, [] {
        auto state = std::make_shared<muralto::TProgramState>();
        // A command that reads no settings (load, reduce) works with their defaults: the
        // plug-ins of the program folder among them.
        muralto::Setting().ResetDefaults();
        muralto::UseSessionDesktop();
        return std::shared_ptr<void>(state);
    });
}
