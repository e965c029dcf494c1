#pragma once
// A dialog's picture preview: the file chosen last is read fitted into a box on a worker
// thread, the newest request wins, and the answer comes back on the dialog's thread, so a
// large or slow picture never holds the dialog up.
#include "NewestRequest.h"
#include "compose/Bitmaps.h"

#include <QImage>

#include <functional>
#include <string>

namespace muralto {

class TPreviewReader : public TNewestRequest {
public:
    explicit TPreviewReader(QObject* parent = nullptr);

    // The picture to read next, fitted into boxWidth x boxHeight; an empty name forgets
    // what was asked before.
    void Request(const std::string& fileName, int boxWidth, int boxHeight);

    // The answer to the newest request: lrLoaded with the picture fitted into the box and
    // its own size, or why not.
    std::function<void(const std::string& fileName, TLoadResult result, const QImage& picture,
                       int width, int height)>
        Ready;
};

} // namespace muralto
