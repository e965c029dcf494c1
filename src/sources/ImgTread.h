#pragma once
// The thumbnail thread of a window: the window asks for the thumbnail of one file at a
// time, the newest request wins, and the answer comes back on the window's thread, never
// blocking it. Thumbnails come from the shared 131 x 131 cache ("Data/LockPrev.clo") and
// are stored in it when the settings keep thumbnails.
#include "NewestRequest.h"
#include "buffer/BufServices.h"

#include <memory>
#include <string>

namespace muralto {

class TImgThread : public TThumbnailRequests {
public:
    // Starts the worker on the cache of that index file (the registration windows' one
    // when empty), its lifetime the "CCache" days; its old entries are purged first.
    explicit TImgThread(std::string indexPath = {});
    // Waits for a thumbnail in the making (a picture's decode) and saves the cache.
    ~TImgThread() override;
    TImgThread(const TImgThread&) = delete;
    TImgThread& operator=(const TImgThread&) = delete;

    // The file the window wants to see next; a request for the file last answered is
    // answered again.
    void Request(const std::string& fileName) override;

private:
    const std::string indexPath_;
    std::unique_ptr<TNewestRequest> worker_;
};

} // namespace muralto
