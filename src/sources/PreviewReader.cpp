#include "PreviewReader.h"

#include "compose/PictureReader.h"

#include <QMetaObject>

namespace muralto {

TPreviewReader::TPreviewReader(QObject* parent) : QObject(parent) {
    // Plug-ins are loaded on this thread, never on the worker.
    PictureFormats().LoadPending();
    worker_ = std::thread([this] { Run(); });
}

TPreviewReader::~TPreviewReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void TPreviewReader::Request(const std::string& fileName, int boxWidth, int boxHeight) {
    {
        const std::lock_guard lock(mutex_);
        requested_ = fileName;
        boxWidth_ = boxWidth;
        boxHeight_ = boxHeight;
        ++requestNumber_;
    }
    wake_.notify_all();
}

void TPreviewReader::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || requestNumber_ != doneNumber_; });
        if (stopping_)
            return;
        const std::string fileName = requested_;
        const int boxWidth = boxWidth_, boxHeight = boxHeight_;
        const uint64_t number = doneNumber_ = requestNumber_;
        if (fileName.empty())
            continue;
        lock.unlock();
        TBoxedPicture boxed = ReadPictureInBox(fileName, boxWidth, boxHeight);
        QImage picture = boxed.result == lrLoaded ? ToImage(boxed.bitmap.get()) : QImage();
        boxed.bitmap.reset();
        lock.lock();
        if (number != requestNumber_)
            continue; // asked for another picture meanwhile
        // Queued to this object: dropped by Qt when the object is gone first.
        QMetaObject::invokeMethod(
            this,
            [this, number, fileName, result = boxed.result, picture = std::move(picture),
             width = boxed.width, height = boxed.height] {
                {
                    const std::lock_guard guard(mutex_);
                    if (number != requestNumber_)
                        return;
                }
                if (Ready)
                    Ready(fileName, result, picture, width, height);
            },
            Qt::QueuedConnection);
    }
}

} // namespace muralto

#include "moc_PreviewReader.cpp"
