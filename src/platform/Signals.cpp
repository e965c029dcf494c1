/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit call on the Qt event loop through a self-pipe: the
 * handler only sets a flag and writes one byte, and a socket notifier on the pipe's read end
 * drains it and calls quit on the loop's thread.
 */
#include "Signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace muralto {

namespace {

int pipeEnds[2] = {-1, -1};
volatile sig_atomic_t terminationRequested = 0;

void OnSignal(int) {
    terminationRequested = 1;
    const char byte = 1;
    // write may be called from a signal handler; the pipe is non-blocking, so a full pipe drops
    // the byte rather than stalling the handler.
    [[maybe_unused]] const ssize_t n = write(pipeEnds[1], &byte, 1);
}

} // namespace

bool TerminationRequested() {
    return terminationRequested != 0;
}

void SetTerminationRequested(bool requested) {
    terminationRequested = requested ? 1 : 0;
}

void QuitOnTerminationSignals(QObject* owner, std::function<void()> quit) {
    if (pipeEnds[0] < 0 && pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit] {
        char buffer[16];
        while (read(pipeEnds[0], buffer, sizeof buffer) > 0) {
        }
        quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
}

} // namespace muralto
