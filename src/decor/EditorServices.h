#pragma once
// What the pattern editors need of the layers above the decorations: the registered-file
// picker's thumbnails and the wallpaper a file makes (registration), the image view, the
// change and the draw-position window. Each is a function filled by the main form
// (PatternEditorServices in core/Unit1.cpp); an empty one is a feature that is not there,
// and the editor disables its button.
//
// Usage: TPatternEditorServices services = PatternEditorServices(); then
//   TAnnoDlg editor(services, parent); editor.exec();
// Tests fill only what they drive (registration.PreviewWallpaper for the live preview).
#include "base/PatternKind.h"
#include "buffer/BufServices.h"

#include <functional>
#include <string>

class QWidget;

namespace muralto {

struct TPatternEditorServices {
    // The picker's thumbnails (MakeThumbnails) and the wallpaper a file with given
    // attributes makes (PreviewWallpaper), for the live preview's background.
    TBufFormServices registration;
    // The image view of a registered file drawn as a wallpaper with only these parts
    // (1 effects, 2 calendar, 4 date, 8 file name), the edited kind drawn with the file's
    // named pattern whatever its run type; shown modally over parent.
    std::function<void(QWidget* parent, const std::string& file, int parts, TPatternKind edited)>
        Preview;
    // "再描画": the wallpaper made again from a registered file (a change of it, mode 0).
    std::function<void(const std::string& file)> RedrawWallpaper;
    // The draw-position window with the editor's pattern alone over the sample file: true
    // after its OK (the pattern's margins may have changed).
    std::function<bool(QWidget* parent, TPatternKind kind, const std::string& patternName,
                       const std::string& sampleFile)>
        OpenDrawPositions;
};

} // namespace muralto
