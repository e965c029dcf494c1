#pragma once
// A decoration list as the change draws from it: the patterns by name or at random, each
// drawn by its own drawer for the change's context.
#include "NameDraw.h"
#include "compose/ChangeParts.h"

#include <string>

namespace muralto {

template <class List> class TPatternDrawing : public TDecorationList {
public:
    explicit TPatternDrawing(List& list) : list_(list) {}
    int IndexOfName(const std::string& name) const override { return list_.IndexOfName(name); }
    int Count() const override { return list_.Count(); }
    // An empty name is no pattern: it draws nothing.
    void DrawByName(const std::string& name, BitmapPtr& bitmap,
                    const TChangeContext& context) override {
        if (!name.empty())
            DrawPattern(bitmap, list_.Find(name), context);
    }
    void DrawByIndex(int index, BitmapPtr& bitmap, const TChangeContext& context) override {
        DrawPattern(bitmap, &list_.Item(index), context);
    }

private:
    List& list_;
};

} // namespace muralto
