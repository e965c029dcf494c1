/*
 * Runs a window's thumbnail requests on a TNewestRequest worker over one shared cache. The
 * constructor sizes and configures the cache under its lock, then queues a purge as the worker's
 * first task. Each request makes one thumbnail through CachedThumbnail and hands the status, the
 * image and the packed size back to the window's thread through Ready. The destructor stops the
 * worker before it saves the index.
 */
#include "ImgTread.h"

#include "ImgCache.h"
#include "compose/PictureReader.h"
#include "settings/Options.h"

namespace muralto {

TImgThread::TImgThread(std::string indexPath)
    : indexPath_(indexPath.empty() ? LockPreviewIndexPath() : std::move(indexPath)) {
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
    worker_ =
        std::make_unique<TNewestRequest>([path = indexPath_] { LockImageCache(path)->Purge(); });
}

TImgThread::~TImgThread() {
    // The worker is joined first, so a thumbnail still being made no longer uses the cache while
    // the index is saved.
    worker_.reset();
    try {
        TImageCacheHandle cache = LockImageCache(indexPath_);
        if (cache->Count() > 0)
            cache->SaveIndex();
    } catch (const std::exception&) {
        // Thumbnails not indexed are made again next time.
    }
}

void TImgThread::Request(const std::string& fileName) {
    worker_->Request([this, fileName]() -> std::function<void()> {
        // An empty name gives no answer, so Ready is not called for it.
        if (fileName.empty())
            return nullptr;
        TThumbnail made = CachedThumbnail(indexPath_, fileName, TThumbnailKind::Window);
        const int status = made.result == lrLoaded    ? tsReady
                           : made.result == lrMissing ? tsMissing
                                                      : tsUnreadable;
        // Packed as height * 65536 + width, the form SourceSize uses: a 640 x 480 picture gives
        // 480 << 16 | 640 = 31457920. Only a ready thumbnail carries a size.
        const uint32_t size =
            status == tsReady ? uint32_t(made.height) << 16 | uint32_t(made.width & 0xFFFF) : 0;
        QImage image = status == tsReady ? ToImage(made.bitmap.get()) : QImage();
        return [this, status, size, image = std::move(image)] {
            if (Ready)
                Ready(status, image, size);
        };
    });
}

} // namespace muralto
