#pragma once
// What a wallpaper change asks of the decorations and the effects: small interfaces, so
// the change reaches them without knowing their lists.
#include "ChangeContext.h"
#include "base/PatternKind.h"
#include "platform/mtgdi/Bitmap.h"

#include <string>

namespace muralto {

// A named list of decoration patterns (calendar, date, file name).
class TDecorationList {
public:
    virtual ~TDecorationList() = default;
    virtual int IndexOfName(const std::string& name) const = 0;
    virtual int Count() const = 0;
    // Drawn for the change's context: its screen and task bar, its moment, its file name.
    virtual void DrawByName(const std::string& name, BitmapPtr& bitmap,
                            const TChangeContext& context) = 0;
    virtual void DrawByIndex(int index, BitmapPtr& bitmap, const TChangeContext& context) = 0;
};

// The effect library and the effect patterns.
class TEffectRunner {
public:
    virtual ~TEffectRunner() = default;
    virtual void RunEffectByName(const std::string& name, BitmapPtr& bitmap) = 0;
    virtual int Count() const = 0;
    virtual void RunPatternByName(const std::string& name, BitmapPtr& bitmap) = 0;
    virtual void RunPattern(int index, BitmapPtr& bitmap) = 0;
};

} // namespace muralto
