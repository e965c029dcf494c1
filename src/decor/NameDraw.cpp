/*
 * Picks the text a file-name pattern shows from a path and hands it to a text renderer that is
 * built anew on each call from the pattern's style and the context's placement.
 */
#include "NameDraw.h"

namespace muralto {

std::string TDrawFileName::TextOf(const std::string& path) const {
    if (item_.Option(toFullPath))
        return path;
    // With no slash, npos + 1 wraps to 0, so the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (item_.Option(toHideExtension)) {
        // Only the last dot is cut: "a.tar.gz" gives "a.tar".
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

TTextDraw TDrawFileName::Renderer() {
    return TTextDraw(TextStyleOf(item_, 3), BarPlacementOf(context_));
}

void TDrawFileName::Draw(BitmapPtr& bitmap, const std::string& path) {
    Renderer().Draw(bitmap, TextOf(path));
}

void TDrawFileName::DrawSample(BitmapPtr& bitmap, const std::string& path) {
    Renderer().DrawSample(bitmap, TextOf(path));
}

TRect32 TDrawFileName::GetBounds(const std::string& path) {
    return Renderer().GetBounds(TextOf(path));
}

void DrawPattern(BitmapPtr& bitmap, TDrawNameItem* item, const TChangeContext& context) {
    if (item)
        TDrawFileName(*item, context).Draw(bitmap, context.fileName);
}

} // namespace muralto
