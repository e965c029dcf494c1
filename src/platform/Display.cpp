#include "Display.h"

#include "Paths.h"

#include <X11/Xlib.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace muralto {

namespace {
constexpr int kDisplayAnswerMs = 3000;
} // namespace

bool X11DisplayReachable() {
    const std::string name = Environment("DISPLAY");
    if (name.empty())
        return false;
    // A server that takes the connection and never answers would keep the opening waiting
    // for ever: it runs aside, and is left behind when it takes too long.
    auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = opened->get_future();
    std::thread([name, opened] {
        Display* display = XOpenDisplay(name.c_str());
        if (display)
            XCloseDisplay(display);
        opened->set_value(display != nullptr);
    }).detach();
    return answer.wait_for(std::chrono::milliseconds(kDisplayAnswerMs)) ==
               std::future_status::ready &&
           answer.get();
}

bool WaylandDisplayReachable() {
    std::string path = Environment("WAYLAND_DISPLAY");
    if (path.empty())
        return false;
    if (path.front() != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket that takes the connection is not yet a compositor: one that hangs would hang
    // the toolkit's start. The display's "sync" request is answered by any compositor at
    // once; no answer within a few seconds is no compositor.
    constexpr uint32_t kDisplayObject = 1, kSyncRequest = 0, kCallbackObject = 2;
    const uint32_t sync[3] = {kDisplayObject, (uint32_t(sizeof sync) << 16) | kSyncRequest,
                              kCallbackObject};
    bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    send(fd, sync, sizeof sync, MSG_NOSIGNAL) == ssize_t(sizeof sync);
    if (answered) {
        pollfd wait{fd, POLLIN, 0};
        char reply[64];
        answered = poll(&wait, 1, kDisplayAnswerMs) == 1 && recv(fd, reply, sizeof reply, 0) > 0;
    }
    close(fd);
    return answered;
}

std::string Unreachable(const char* variable) {
    return std::string(variable) + "=" + Environment(variable) +
           (std::strcmp(variable, "DISPLAY") == 0 ? " (no X server answers)"
                                                  : " (no Wayland compositor answers)");
}

std::string PrepareDisplayPlatform() {
    const bool x11Named = !Environment("DISPLAY").empty();
    const bool waylandNamed = !Environment("WAYLAND_DISPLAY").empty();
    const std::string chosen = Environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        // A list of platforms is Qt's to try one after another; of a single one, only the
        // two that need a server are checked.
        if (chosen.rfind("xcb", 0) == 0 && chosen.find(';') == std::string::npos &&
            !X11DisplayReachable())
            return x11Named ? Unreachable("DISPLAY")
                            : "QT_QPA_PLATFORM=xcb, but DISPLAY is not set";
        if (chosen.rfind("wayland", 0) == 0 && chosen.find(';') == std::string::npos &&
            !WaylandDisplayReachable())
            return waylandNamed ? Unreachable("WAYLAND_DISPLAY")
                                : "QT_QPA_PLATFORM=wayland, but WAYLAND_DISPLAY is not set";
        return "";
    }
    if (!x11Named && !waylandNamed) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return "";
    }
    const bool x11 = x11Named && X11DisplayReachable();
    const bool wayland = waylandNamed && WaylandDisplayReachable();
    if (x11 && wayland)
        return ""; // Qt's own choice between the two
    if (x11 || wayland) {
        setenv("QT_QPA_PLATFORM", x11 ? "xcb" : "wayland", 1);
        return "";
    }
    std::string why;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (!Environment(variable).empty())
            why += (why.empty() ? "" : "; ") + Unreachable(variable);
    return why;
}

} // namespace muralto
