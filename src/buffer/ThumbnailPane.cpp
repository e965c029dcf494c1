/*
 * Shows a file's thumbnail and pixel size in two labels. It asks a request object made at first
 * use and fills the labels from that object's Ready callback.
 */
#include "ThumbnailPane.h"

#include "platform/Paths.h"

#include <QLabel>
#include <QPixmap>

namespace muralto {

TThumbnailPane::TThumbnailPane(Make make, QLabel* image, QLabel* size)
    : make_(std::move(make)), image_(image), size_(size) {}

TThumbnailPane::~TThumbnailPane() = default;

void TThumbnailPane::Show(const std::string& path) {
    if (path == last_ || !FileExists(path))
        return;
    last_ = path;
    size_->setText("作成中");
    if (!requests_) {
        if (!make_)
            return;
        requests_ = make_();
        // The callback captures this; requests_ belongs to the pane and goes with it. The size
        // packs width low and height high: 0x03000400 shows 1024 x 768.
        requests_->Ready = [this](int status, const QImage& thumbnail, uint32_t size) {
            if (status != TThumbnailRequests::tsReady) {
                Clear();
                return;
            }
            image_->setPixmap(QPixmap::fromImage(thumbnail));
            size_->setText(QString::asprintf("%d x %d", int(size & 0xFFFF), int(size >> 16)));
        };
    }
    requests_->Request(path);
}

void TThumbnailPane::Clear() {
    image_->clear();
    size_->clear();
}

} // namespace muralto
