#pragma once
// The desktop's own thumbnail cache ($XDG_CACHE_HOME/thumbnails, shared by the file
// managers and image viewers): a thumbnail already made there for a picture, when it is
// still that picture's (the same URI and modification time). Only ever read.
#include <string>

namespace muralto {

struct SharedThumbnail {
    std::string path;          // the thumbnail's PNG file; empty when there is none
    int width = 0, height = 0; // the picture's own size, as the thumbnail says it
};

// The smallest valid thumbnail of the picture whose longer side reaches minSide (or the
// picture's own longer side, when that is smaller); only those that state the picture's
// size are taken. Empty path when there is none.
SharedThumbnail FindSharedThumbnail(const std::string& picturePath, int minSide);

// The file URI the desktop's thumbnail cache names a local file by.
std::string FileUri(const std::string& absolutePath);

} // namespace muralto
