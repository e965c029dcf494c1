#pragma once
// A stream written front to back, for data files too large to build whole in memory: the
// bytes gather in a window that goes on to a sink (a file) whenever it fills, and a few
// bytes already handed over (a size known only at the end of what it counts) can still be
// written again in place. Without a sink it is the memory stream it was given.
#include "MemoryStream.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace muralto {

class TByteSink {
public:
    virtual void Append(std::string_view bytes) = 0;
    // Writes bytes again at an offset of what was appended.
    virtual void Overwrite(uint64_t at, std::string_view bytes) = 0;

protected:
    ~TByteSink() = default;
};

// Passes the appends on to another sink from a thread of its own, so the writer makes the
// next bytes while the last ones are written: each append is copied into one of two
// buffers, and waits only while both are still being written. An overwrite waits for the
// appends before it. A failure of the sink is raised by the next call, or by Finish.
class TWriteBehind : public TByteSink {
public:
    explicit TWriteBehind(TByteSink& sink);
    // Without Finish, what is still queued is dropped.
    ~TWriteBehind();
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

    void Append(std::string_view bytes) override;
    void Overwrite(uint64_t at, std::string_view bytes) override;
    // Waits until everything appended is in the sink.
    void Finish();

private:
    void Run();
    void WaitForAll(std::unique_lock<std::mutex>& hold);
    void RaiseFailure();

    TByteSink& sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string buffers_[2];
    std::deque<int> queued_; // buffers waiting for the sink or being written, oldest first
    bool stop_ = false;
    std::exception_ptr failure_;
    int next_ = 0;
    std::thread thread_;
};

class TOutStream {
public:
    // Everything stays in target, written from its position on.
    explicit TOutStream(TMemoryStream& target) : window_(target) {}
    // Through window, handed to sink whenever it holds windowSize bytes or more.
    TOutStream(TMemoryStream& window, TByteSink& sink, size_t windowSize);
    TOutStream(const TOutStream&) = delete;
    TOutStream& operator=(const TOutStream&) = delete;

    // Where the next byte goes, counted over everything written.
    uint64_t Position() const { return handedOver_ + window_.Position(); }
    // The bytes not yet handed over, for writers of a memory stream; they append only.
    TMemoryStream& Window() { return window_; }
    void Write(std::string_view bytes) { window_.Write(bytes); }
    void WriteInt32(int32_t value) { window_.WriteInt32(value); }
    void WriteInt32At(uint64_t at, int32_t value);

    // Called by writers between items: hands the window over when it is full.
    void Spill() {
        if (sink_ && window_.Size() >= windowSize_)
            HandOver();
    }
    // Hands over everything written; the sink then holds the whole stream.
    void Flush() {
        if (sink_ && window_.Size() > 0)
            HandOver();
    }

private:
    void HandOver();

    TMemoryStream& window_;
    TByteSink* sink_ = nullptr;
    size_t windowSize_ = 0;
    uint64_t handedOver_ = 0;
};

} // namespace muralto
