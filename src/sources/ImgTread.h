#pragma once
// The thumbnail thread of a window: the window asks for the thumbnail of one file at a
// time, the newest request wins, and the answer comes back as a signal on the window's
// thread, never blocking it. Thumbnails come from the shared 131 x 131 cache
// ("Data/LockPrev.clo") and are stored in it when the settings keep thumbnails.
#include "buffer/BufServices.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace muralto {

class TImgThread : public QObject, public TThumbnailRequests {
    Q_OBJECT
public:
    // Starts the worker on the cache of that index file (the registration windows' one
    // when empty), its lifetime the "CCache" days; its old entries are purged first.
    explicit TImgThread(std::string indexPath = {}, QObject* parent = nullptr);
    // Waits for a thumbnail in the making (a picture's decode) and saves the cache.
    ~TImgThread() override;
    TImgThread(const TImgThread&) = delete;
    TImgThread& operator=(const TImgThread&) = delete;

    // The file the window wants to see next; a request for the file last answered is
    // answered again.
    void Request(const std::string& fileName) override;

private:
    void Run();
    void Deliver(const std::string& fileName, int status, uint32_t size, QImage image);

    const std::string indexPath_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string requested_; // guarded by mutex_
    uint64_t requestNumber_ = 0, doneNumber_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace muralto
