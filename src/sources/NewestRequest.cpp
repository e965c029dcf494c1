/*
 * Runs a single worker thread that takes the latest Work from one slot guarded by mutex_, while
 * requestNumber_ counts the requests. An answer is posted to the object's thread and runs only if
 * the number it was made for is still current. So a stale request does nothing, whether it was
 * still waiting or already in hand. The destructor sets stopping_, wakes the worker and joins it.
 */
#include "NewestRequest.h"

#include <QMetaObject>

#include <utility>

namespace muralto {

TNewestRequest::TNewestRequest(std::function<void()> first, QObject* parent) : QObject(parent) {
    worker_ = std::thread([this, first = std::move(first)] { Run(first); });
}

TNewestRequest::~TNewestRequest() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void TNewestRequest::Request(Work work) {
    {
        const std::lock_guard lock(mutex_);
        waiting_ = std::move(work);
        ++requestNumber_;
    }
    wake_.notify_all();
}

void TNewestRequest::Run(const std::function<void()>& first) {
    if (first)
        first();
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || waiting_; });
        if (stopping_)
            return;
        const Work work = std::exchange(waiting_, nullptr);
        // Read under the same lock as the work, so any Request after this point changes the number
        // and discards this answer.
        const uint64_t number = requestNumber_;
        lock.unlock();
        std::function<void()> answer = work();
        lock.lock();
        if (!answer || number != requestNumber_)
            continue; // asked again meanwhile
        // Queued to this object: dropped by Qt when the object is gone first.
        QMetaObject::invokeMethod(
            this,
            [this, number, answer = std::move(answer)] {
                {
                    const std::lock_guard guard(mutex_);
                    if (number != requestNumber_)
                        return;
                }
                answer();
            },
            Qt::QueuedConnection);
    }
}

} // namespace muralto
