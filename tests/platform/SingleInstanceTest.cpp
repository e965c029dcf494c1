// The running program's socket: whole lines are its commands however they arrive, other
// words are ignored, and a line without end closes only its own connection.
#include "platform/SingleInstance.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace muralto {
namespace {

class InstanceSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? old : "";
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        QObject::connect(&window, &InstanceWindow::CommandReceived,
                         [this](const QString& command) { commands += command + ";"; });
        QObject::connect(&window, &InstanceWindow::Activated, [this] { commands += "2146;"; });
    }
    void TearDown() override {
        if (saved.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }

    // A client of our own, to send bytes in pieces.
    int Connect() {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = runtime / "muralto-TMTOwner";
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
    void Send(int fd, const std::string& bytes) {
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Runs the event loop until the commands read so or a second has passed.
    void WaitFor(const QString& expected) {
        QElapsedTimer timer;
        timer.start();
        while (commands != expected && timer.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    test::TempDir runtime;
    std::string saved;
    InstanceWindow window;
    QString commands;
};

TEST_F(InstanceSocketTest, WholeLinesAreCommandsHoweverTheyArrive) {
    EXPECT_FALSE(SendToRunningInstance("next", 100)); // nobody listens yet
    ASSERT_TRUE(window.Listen());
    InstanceWindow second;
    EXPECT_FALSE(second.Listen()); // the first one answers, so its socket stays

    EXPECT_TRUE(SendToRunningInstance("next", 1000));
    EXPECT_TRUE(SignalRunningInstance(1000));
    const int client = Connect();
    Send(client, "qu");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Send(client, "it\nreboot\n show \n");
    WaitFor("next;2146;quit;show;");
    EXPECT_EQ(commands.toStdString(), "next;2146;quit;show;");
    close(client);

    // A line longer than any command ends its connection, not the listening.
    const int flood = Connect();
    Send(flood, std::string(4096, 'x') + "\nnext\n");
    const int later = Connect();
    Send(later, "show\n");
    WaitFor("next;2146;quit;show;show;");
    EXPECT_EQ(commands.toStdString(), "next;2146;quit;show;show;");
    close(flood);
    close(later);
}

// A command's sender gets the handler's answer and the program's process id; with nobody
// listening it learns that at once, and a silent program is waited for only so long.
TEST_F(InstanceSocketTest, TheSenderGetsTheAnswer) {
    EXPECT_FALSE(AskRunningInstance("next", 100, 100).reached);
    ASSERT_TRUE(window.Listen());
    QString reply = "busy a window of Muralto is open";
    QObject::connect(&window, &InstanceWindow::CommandReceived,
                     [&](const QString&, QString* answer) { *answer = reply; });
    auto ask = [](const char* command, int answerMs) {
        InstanceAnswer answer;
        std::thread asker([&] { answer = AskRunningInstance(command, 1000, answerMs); });
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        asker.join();
        return answer;
    };
    InstanceAnswer answer = ask("next", 2000);
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.text, "busy a window of Muralto is open");
    EXPECT_EQ(answer.process, long(getpid()));
    reply = "ok";
    EXPECT_EQ(ask("quit", 2000).text, "ok");
    // A word that is no command gets no answer: the sender stops waiting in time.
    answer = ask("reboot", 300);
    EXPECT_TRUE(answer.reached);
    EXPECT_FALSE(answer.answered);
}

TEST(ProcessEndTest, AZombieHasEndedAndARunningProcessIsWaitedForInTime) {
    const pid_t child = fork();
    if (child == 0) {
        usleep(200000);
        _exit(0);
    }
    EXPECT_FALSE(WaitForProcessEnd(child, 50));
    EXPECT_TRUE(WaitForProcessEnd(child, 5000)); // not waited for: a zombie
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(WaitForProcessEnd(child, 0));
}

} // namespace
} // namespace muralto
