/*
 * Turns a drop's local-file URLs into paths, decoding each percent-encoded path itself so names
 * keep their raw bytes.
 */
#include "DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace muralto {

std::vector<std::string> DroppedPaths(const QMimeData& mime) {
    std::vector<std::string> paths;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile())
            paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                                .toStdString());
    return paths;
}

} // namespace muralto
