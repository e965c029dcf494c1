#pragma once
// Work for a window done on a worker thread, where only the newest request counts: a
// request made while another is in hand replaces any waiting one, and an answer reaches
// the window's thread only when no newer request came meanwhile. Nothing ever blocks the
// window but the end, which waits for the work in hand.
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace muralto {

class TNewestRequest : public QObject {
    Q_OBJECT
public:
    // The work: runs on the worker and returns what to do on this object's thread (or
    // nothing).
    using Work = std::function<std::function<void()>()>;

    // first, when given, runs on the worker before any request.
    explicit TNewestRequest(std::function<void()> first = {}, QObject* parent = nullptr);
    ~TNewestRequest() override;
    TNewestRequest(const TNewestRequest&) = delete;
    TNewestRequest& operator=(const TNewestRequest&) = delete;

    void Request(Work work);

private:
    void Run(const std::function<void()>& first);

    std::mutex mutex_;
    std::condition_variable wake_;
    Work waiting_; // guarded by mutex_
    uint64_t requestNumber_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace muralto
