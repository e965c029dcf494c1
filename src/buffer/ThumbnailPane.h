#pragma once
// A window's thumbnail and its size label, fed by the window's thumbnail requests: a file
// is asked for once until another is shown, "作成中" stands until the answer, and the
// answer shows the thumbnail with "%d x %d" or clears both on a failure.
#include "BufServices.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;

namespace muralto {

class TThumbnailPane {
public:
    using Make = std::function<std::unique_ptr<TThumbnailRequests>()>;
    // The requests are made at the first file shown; none without make.
    TThumbnailPane(Make make, QLabel* image, QLabel* size);
    ~TThumbnailPane();
    TThumbnailPane(const TThumbnailPane&) = delete;
    TThumbnailPane& operator=(const TThumbnailPane&) = delete;

    // Asks for the file's thumbnail, unless it is the one asked last or does not exist.
    void Show(const std::string& path);
    // The next Show asks again, whatever the file.
    void Forget() { last_.clear(); }
    void Clear();

private:
    Make make_;
    QLabel* image_;
    QLabel* size_;
    std::string last_;
    std::unique_ptr<TThumbnailRequests> requests_;
};

} // namespace muralto
