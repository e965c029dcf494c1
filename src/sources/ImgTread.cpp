#include "ImgTread.h"

#include "ImgCache.h"
#include "compose/PictureReader.h"
#include "settings/Options.h"

#include <QMetaObject>

#include <utility>

namespace muralto {

TImgThread::TImgThread(std::string indexPath, QObject* parent)
    : QObject(parent),
      indexPath_(indexPath.empty() ? LockPreviewIndexPath() : std::move(indexPath)) {
    {
        // The settings are read here, on the window's thread.
        TImageCacheHandle cache = LockImageCache(indexPath_);
        cache->SetWidth(kBox);
        cache->SetHeight(kBox);
        cache->SetEnabledDate(Setting().CCache);
        cache->SetStores(Setting().SystemBool(sbCacheThumbnails));
    }
    // Plug-ins are loaded on this thread, never on the worker.
    PictureFormats().LoadPending();
    worker_ = std::thread([this] { Run(); });
}

TImgThread::~TImgThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    try {
        TImageCacheHandle cache = LockImageCache(indexPath_);
        if (cache->Count() > 0)
            cache->SaveIndex();
    } catch (const std::exception&) {
        // Thumbnails not indexed are made again next time.
    }
}

void TImgThread::Request(const std::string& fileName) {
    {
        const std::lock_guard lock(mutex_);
        requested_ = fileName;
        ++requestNumber_;
    }
    wake_.notify_all();
}

void TImgThread::Run() {
    {
        TImageCacheHandle cache = LockImageCache(indexPath_);
        cache->Purge();
    }
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || requestNumber_ != doneNumber_; });
        if (stopping_)
            return;
        const std::string fileName = requested_;
        const uint64_t number = requestNumber_;
        lock.unlock();
        TThumbnail made;
        if (!fileName.empty())
            made = CachedThumbnail(indexPath_, fileName, TThumbnailKind::Window);
        const int status = made.result == lrLoaded    ? tsReady
                           : made.result == lrMissing ? tsMissing
                                                      : tsUnreadable;
        const uint32_t size =
            status == tsReady ? uint32_t(made.height) << 16 | uint32_t(made.width & 0xFFFF) : 0;
        QImage image = status == tsReady ? ToImage(made.bitmap.get()) : QImage();
        lock.lock();
        doneNumber_ = number;
        // Only the answer to the newest request reaches the window.
        if (number == requestNumber_ && !fileName.empty())
            Deliver(fileName, status, size, std::move(image));
    }
}

void TImgThread::Deliver(const std::string& fileName, int status, uint32_t size, QImage image) {
    // Queued to this object: dropped by Qt when the object is gone first.
    QMetaObject::invokeMethod(
        this,
        [this, fileName, status, size, image = std::move(image)]() mutable {
            {
                const std::lock_guard lock(mutex_);
                if (requested_ != fileName)
                    return; // asked for another file meanwhile
            }
            if (Ready)
                Ready(status, image, size);
        },
        Qt::QueuedConnection);
}

} // namespace muralto
