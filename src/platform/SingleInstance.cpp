#include "SingleInstance.h"

#include "Files.h"
#include "Paths.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace muralto {

namespace {

const char kActivate[] = "2146\n";

std::string SocketPath() {
    return RuntimeFolder() + "muralto-TMTOwner";
}

// The socket's address; false when the path does not fit one.
bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits up to the given time for the socket to be ready for the events.
bool WaitFor(int fd, short events, int milliseconds) {
    pollfd ready{fd, events, 0};
    int n;
    while ((n = poll(&ready, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return n == 1 && (ready.revents & events);
}

// A connection to the running program's socket, or -1 when none answers in time.
int ConnectToRunning(int waitMilliseconds) {
    sockaddr_un address;
    if (!AddressOf(SocketPath(), address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    // A full queue of connections: the program is there but busy, so it is waited for.
    int error = 0;
    socklen_t length = sizeof error;
    if ((errno == EAGAIN || errno == EINPROGRESS) && WaitFor(fd, POLLOUT, waitMilliseconds) &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
        return fd;
    close(fd);
    return -1;
}

// Sends the bytes whole (a line is far smaller than the socket's buffer); false when no
// program answered in time.
bool SendToRunning(std::string_view bytes, int waitMilliseconds) {
    const int fd = ConnectToRunning(waitMilliseconds);
    if (fd < 0)
        return false;
    while (!bytes.empty() && WaitFor(fd, POLLOUT, 1000)) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR && errno != EAGAIN)
            break;
        if (sent > 0)
            bytes.remove_prefix(size_t(sent));
    }
    close(fd);
    return true;
}

} // namespace

std::string RuntimeFolder() {
    std::string folder = Environment("XDG_RUNTIME_DIR");
    if (folder.empty() || folder.front() != '/') { // a relative one is ignored
        folder = "/tmp/muralto-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
    }
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

InstanceMarker::InstanceMarker() : path_(RuntimeFolder() + "muralto-QX Soft [MURALTO]") {}

bool InstanceMarker::Exists() const {
    return FileExists(path_);
}

bool InstanceMarker::Add() {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string pid = std::to_string(getpid()) + "\n";
    const bool written = write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
    close(fd);
    return written;
}

void InstanceMarker::Delete() {
    unlink(path_.c_str());
}

long InstanceMarker::OwnerProcess() const {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[32] = {};
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return 0;
    const long pid = std::strtol(buffer, nullptr, 10);
    if (pid <= 0 || (kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return 0;
    return pid;
}

struct InstanceWindow::Server {
    int listener = -1;
    std::unique_ptr<QSocketNotifier> accepting;
    struct Client {
        std::unique_ptr<QSocketNotifier> reading;
        std::string pending; // the part of a line received so far
    };
    std::map<int, Client> clients;
    // Notifiers of ended connections: one may not be deleted inside its own signal, so
    // they go at the next connection or with the server.
    std::vector<std::unique_ptr<QSocketNotifier>> ended;

    ~Server() {
        accepting.reset();
        ended.clear();
        for (auto& [fd, client] : clients) {
            client.reading.reset();
            close(fd);
        }
        if (listener >= 0)
            close(listener);
    }
};

InstanceWindow::InstanceWindow(QObject* parent)
    : QObject(parent), server_(std::make_unique<Server>()) {}

InstanceWindow::~InstanceWindow() = default;

bool InstanceWindow::Listen() {
    const std::string path = SocketPath();
    sockaddr_un address;
    // Another running copy's socket (a "/DA" start) stays; only one a crash left goes.
    if (server_->listener >= 0 || !AddressOf(path, address) || SignalRunningInstance(200, false))
        return false;
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only this user may send the program commands.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return false;
    }
    server_->listener = fd;
    server_->accepting = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(server_->accepting.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void InstanceWindow::Accept() {
    server_->ended.clear();
    int fd;
    while ((fd = accept4(server_->listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
        auto& client = server_->clients[fd];
        client.reading = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client.reading.get(), &QSocketNotifier::activated, this, [this, fd] { Read(fd); });
    }
}

void InstanceWindow::Read(int fd) {
    const auto found = server_->clients.find(fd);
    if (found == server_->clients.end())
        return;
    std::string& pending = found->second.pending;
    // The lines are handed on after the connection's state is settled: a handler may end
    // the program's loop, but never runs while this connection is half read.
    std::vector<std::string> lines;
    char buffer[512];
    ssize_t n;
    // No line worth reading is longer than the buffer: a longer one ends the connection.
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && pending.size() <= sizeof buffer) {
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            lines.push_back(pending.substr(0, end));
    }
    const bool closing =
        n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || pending.size() > sizeof buffer;
    if (closing) {
        found->second.reading->setEnabled(false);
        server_->ended.push_back(std::move(found->second.reading));
        server_->clients.erase(found);
        close(fd);
    }
    for (const std::string& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line == "2146") {
            emit Activated();
        } else if (line == "next" || line == "quit" || line == "show") {
            QString answer = "ok";
            emit CommandReceived(line, &answer);
            // A sender that no longer waits loses its answer, nothing else.
            if (!closing) {
                const std::string bytes = answer.simplified().toStdString() + "\n";
                [[maybe_unused]] const ssize_t n =
                    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
    }
}

bool SendToRunningInstance(const std::string& command, int waitMilliseconds) {
    return SendToRunning(command + "\n", waitMilliseconds);
}

InstanceAnswer AskRunningInstance(const std::string& command, int connectMilliseconds,
                                  int answerMilliseconds) {
    InstanceAnswer result;
    const int fd = ConnectToRunning(connectMilliseconds);
    if (fd < 0)
        return result;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0)
        result.process = peer.pid;
    const std::string line = command + "\n";
    result.reached = WaitFor(fd, POLLOUT, connectMilliseconds) &&
                     send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(answerMilliseconds);
    std::string received;
    while (result.reached && received.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitFor(fd, POLLIN, int(left.count())))
            break;
        char buffer[256];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN)))
            break;
        if (n > 0)
            received.append(buffer, size_t(n));
    }
    close(fd);
    if (const size_t end = received.find('\n'); end != std::string::npos) {
        result.answered = true;
        result.text = received.substr(0, end);
    }
    return result;
}

namespace {

bool ProcessRuns(long process) {
    if (kill(pid_t(process), 0) != 0 && errno == ESRCH)
        return false;
    // An ended child its parent has not waited for yet is a zombie: it runs no more.
    const std::string stat = ReadFileHead("/proc/" + std::to_string(process) + "/stat", 256);
    const size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() || stat[nameEnd + 2] != 'Z';
}

} // namespace

bool WaitForProcessEnd(long process, int waitMilliseconds) {
    if (process <= 0)
        return true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    while (ProcessRuns(process)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        usleep(20000);
    }
    return true;
}

bool SignalRunningInstance(int waitMilliseconds, bool activate) {
    return SendToRunning(activate ? kActivate : "", waitMilliseconds);
}

} // namespace muralto

#include "moc_SingleInstance.cpp"
