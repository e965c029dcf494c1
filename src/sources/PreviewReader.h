#pragma once
// A dialog's picture preview: the file chosen last is read fitted into a box on a worker
// thread, the newest request wins, and the answer comes back on the dialog's thread, so a
// large or slow picture never holds the dialog up.
#include "compose/Bitmaps.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace muralto {

class TPreviewReader : public QObject {
    Q_OBJECT
public:
    explicit TPreviewReader(QObject* parent = nullptr);
    // Waits for a read in hand (one picture, fitted into its box).
    ~TPreviewReader() override;
    TPreviewReader(const TPreviewReader&) = delete;
    TPreviewReader& operator=(const TPreviewReader&) = delete;

    // The picture to read next, fitted into boxWidth x boxHeight; an empty name forgets
    // what was asked before.
    void Request(const std::string& fileName, int boxWidth, int boxHeight);

    // The answer to the newest request: lrLoaded with the picture fitted into the box and
    // its own size, or why not.
    std::function<void(const std::string& fileName, TLoadResult result, const QImage& picture,
                       int width, int height)>
        Ready;

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_.
    std::string requested_;
    int boxWidth_ = 0, boxHeight_ = 0;
    uint64_t requestNumber_ = 0, doneNumber_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace muralto
