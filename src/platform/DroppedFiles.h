#pragma once
// What a drop from a file manager names: its local files and folders.
#include <string>
#include <vector>

class QMimeData;

namespace muralto {

// The local paths of a drop's URLs as the file system spells them: a name that is not
// UTF-8 stays percent-encoded in the URL, and toLocalFile() would turn its bytes into U+FFFD.
std::vector<std::string> DroppedPaths(const QMimeData& mime);

} // namespace muralto
