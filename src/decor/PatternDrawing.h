#pragma once
// How each decoration kind's patterns are drawn, and a kind's list as the change draws
// from it: the patterns by name or at random, each drawn by its kind's drawer for the
// change's context. Apart from the lists, so programs that only keep the data link no text
// drawing.
#include "OptList.h"
#include "base/PatternKind.h"
#include "compose/ChangeParts.h"
#include "settings/Options.h"

#include <string>

namespace muralto {

struct TDecorDrawer {
    // An item drawn as a change draws it (none: nothing).
    void (*draw)(BitmapPtr& bitmap, TOptionItem* item, const TChangeContext& context);
    // The editors' sample: the item alone at (0, 0) of the bitmap (a file name shows the
    // context's file).
    void (*drawSample)(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext& context);
    // Where a change would draw it on a screen of the context's size.
    TRect32 (*bounds)(TOptionItem& item, const TChangeContext& context);
};
const TDecorDrawer& DrawerOf(TPatternKind kind);

class TPatternDrawing : public TDecorationList {
public:
    // The kind's list of the run.
    explicit TPatternDrawing(TPatternKind kind);
    int IndexOfName(const std::string& name) const override { return list_.IndexOfName(name); }
    int Count() const override { return list_.Count(); }
    // An empty name is no pattern: it draws nothing.
    void DrawByName(const std::string& name, BitmapPtr& bitmap,
                    const TChangeContext& context) override;
    void DrawByIndex(int index, BitmapPtr& bitmap, const TChangeContext& context) override;

private:
    TOptionList& list_;
    const TDecorDrawer& drawer_;
};

} // namespace muralto
