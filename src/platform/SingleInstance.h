#pragma once
// The single-instance rule: a marker file in the user's runtime folder stands for the
// running program (it outlives a crash, so a stale one can be seen) and a local socket
// named after the main window class stands for its window.
#include <QObject>
#include <memory>
#include <string>

namespace muralto {

class InstanceMarker {
public:
    InstanceMarker();
    bool Exists() const;
    // Creates the marker with this process's id; false when another process made it first.
    bool Add();
    void Delete();
    // Process id written into an existing marker (0 when unknown or gone).
    long OwnerProcess() const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The running program's end of the socket. Each message received is handed on as a
// signal: the activation notice of a second start, or a command line of muraltoctl.
class InstanceWindow : public QObject {
    Q_OBJECT
public:
    explicit InstanceWindow(QObject* parent = nullptr);
    ~InstanceWindow() override;
    bool Listen();

signals:
    void Activated();
    // "next" (change now, as a tray click would), "show" (the bar to the front) or "quit"
    // (save and end). The handler may set the answer sent back to the sender, one line:
    // "ok" unless it says otherwise ("busy WHY", "failed WHY").
    void CommandReceived(const QString& command, QString* answer);

private:
    void Accept();
    void Read(int fd);
    struct Server; // the listening socket and the connections being read
    std::unique_ptr<Server> server_;
};

// The second start's side: true when a running program's window answered; it is sent the
// activation notice (message 2146).
// With `activate` false it only asks whether one answers.
bool SignalRunningInstance(int waitMilliseconds, bool activate = true);
// Sends a command line to the running program; false when none answered.
bool SendToRunningInstance(const std::string& command, int waitMilliseconds);

// A command sent to the running program and what came back.
struct InstanceAnswer {
    bool reached = false;  // a running program's socket took the command
    bool answered = false; // and it answered within the time
    std::string text;      // its answer line, without the line end
    long process = 0;      // the running program's process id (0 when unknown)
};
// Sends a command line and waits up to answerMilliseconds for the answer.
InstanceAnswer AskRunningInstance(const std::string& command, int connectMilliseconds,
                                  int answerMilliseconds);
// Waits until the process has ended (a zombie counts as ended); false when it still runs
// after waitMilliseconds.
bool WaitForProcessEnd(long process, int waitMilliseconds);

std::string RuntimeFolder();

} // namespace muralto
