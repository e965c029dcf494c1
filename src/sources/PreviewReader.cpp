/*
 * Each request is read on TNewestRequest's worker, fitted into the box and turned into a QImage
 * there; the closure the worker returns is what later hands the result to Ready.
 */
#include "PreviewReader.h"

#include "compose/PictureReader.h"

namespace muralto {

TPreviewReader::TPreviewReader(QObject* parent) : TNewestRequest({}, parent) {
    // Plug-ins are loaded on this thread, never on the worker.
    PictureFormats().LoadPending();
}

void TPreviewReader::Request(const std::string& fileName, int boxWidth, int boxHeight) {
    TNewestRequest::Request([this, fileName, boxWidth, boxHeight]() -> std::function<void()> {
        // Returning no closure means Ready is never called for an empty name.
        if (fileName.empty())
            return nullptr;
        TBoxedPicture boxed = ReadPictureInBox(fileName, boxWidth, boxHeight);
        // Any result but lrLoaded goes back with an empty image.
        QImage picture = boxed.result == lrLoaded ? ToImage(boxed.bitmap.get()) : QImage();
        return [this, fileName, result = boxed.result, picture = std::move(picture),
                width = boxed.width, height = boxed.height] {
            if (Ready)
                Ready(fileName, result, picture, width, height);
        };
    });
}

} // namespace muralto
