#pragma once
// Ends the event loop in an orderly way on SIGTERM, SIGINT and SIGHUP, so the data files
// are saved as at a normal exit.
#include <functional>

class QObject;

namespace muralto {

// The watcher lives as long as its owner.
void QuitOnTerminationSignals(QObject* owner, std::function<void()> quit);

// True once one of those signals arrived. Set by the signal itself, so also a wait that
// runs outside the event loop (a start-up window, a lock) or before it started sees it.
bool TerminationRequested();
// For tests: as if a signal had arrived, or forgotten again.
void SetTerminationRequested(bool requested);

} // namespace muralto
