/*
 * TOutStream gathers bytes in a memory window and, when there is a sink, passes the whole window
 * to it and counts the bytes handed over. Its position therefore runs over everything written, and
 * WriteInt32At can still patch bytes on either side of the hand-over point. TWriteBehind is one
 * such sink: it copies each append into one of two alternating buffers. A thread of its own passes
 * those buffers on to the real sink, and a mutex and condition variable guard the queue and the
 * first failure.
 */
#include "OutStream.h"

#include <algorithm>

namespace muralto {

// Clearing drops whatever the memory stream held, so the offsets below start at zero; reserving up
// front lets the window grow to windowSize without reallocating.
TOutStream::TOutStream(TMemoryStream& window, TByteSink& sink, size_t windowSize)
    : window_(window), sink_(&sink), windowSize_(windowSize) {
    window_.Clear();
    window_.Reserve(windowSize);
}

void TOutStream::WriteInt32At(uint64_t at, int32_t value) {
    const auto v = uint32_t(value);
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    const std::string_view all(bytes, 4);
    // The part already handed over is written again in the sink, the rest in the window.
    const size_t inSink = at < handedOver_ ? size_t(std::min<uint64_t>(handedOver_ - at, 4)) : 0;
    if (inSink)
        sink_->Overwrite(at, all.substr(0, inSink));
    if (inSink < 4) {
        const size_t end = window_.Position();
        window_.Seek(size_t(at + inSink - handedOver_));
        window_.Write(all.substr(inSink));
        window_.Seek(end);
    }
}

void TOutStream::HandOver() {
    sink_->Append(window_.Bytes());
    // Adding the window's size keeps Position() continuous across the hand-over.
    handedOver_ += window_.Size();
    window_.Clear(); // keeps its room: the next window reuses the same memory
}

TWriteBehind::TWriteBehind(TByteSink& sink) : sink_(sink) {
    thread_ = std::thread([this] { Run(); });
}

TWriteBehind::~TWriteBehind() {
    {
        const std::lock_guard hold(mutex_);
        // Setting stop_ under the lock makes Run return at its next wake, even if buffers are
        // still queued.
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TWriteBehind::Run() {
    std::unique_lock hold(mutex_);
    for (;;) {
        changed_.wait(hold, [&] { return stop_ || !queued_.empty(); });
        if (stop_)
            return;
        // The reference stays in use after unlocking; Append will not refill this buffer while its
        // index is still queued.
        const std::string& bytes = buffers_[queued_.front()]; // left alone while queued
        hold.unlock();
        std::exception_ptr failure;
        try {
            sink_.Append(bytes);
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        // The index is popped only after the sink returns, so Append cannot overwrite bytes that
        // are still being written.
        queued_.pop_front(); // the buffer is free again
        // Only the first failure is kept; later ones are dropped.
        if (failure && !failure_)
            failure_ = failure;
        changed_.notify_all();
    }
}

void TWriteBehind::RaiseFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
}

void TWriteBehind::WaitForAll(std::unique_lock<std::mutex>& hold) {
    changed_.wait(hold, [&] { return queued_.empty(); });
    RaiseFailure();
}

void TWriteBehind::Append(std::string_view bytes) {
    std::unique_lock hold(mutex_);
    RaiseFailure();
    // The buffer to fill is free once it is no longer queued.
    const int mine = next_;
    changed_.wait(hold, [&] {
        return failure_ || std::find(queued_.begin(), queued_.end(), mine) == queued_.end();
    });
    RaiseFailure();
    hold.unlock();
    // The copy runs without the lock, so the thread can keep writing the other buffer meanwhile.
    buffers_[mine].assign(bytes);
    hold.lock();
    queued_.push_back(mine);
    next_ = 1 - mine;
    changed_.notify_all();
}

void TWriteBehind::Overwrite(uint64_t at, std::string_view bytes) {
    std::unique_lock hold(mutex_);
    // Every queued append must reach the sink first, so that the offset refers to bytes the sink
    // already holds.
    WaitForAll(hold);
    sink_.Overwrite(at, bytes);
}

void TWriteBehind::Finish() {
    std::unique_lock hold(mutex_);
    WaitForAll(hold);
}

} // namespace muralto
