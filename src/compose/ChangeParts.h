#pragma once
// What a wallpaper change asks of the decorations and the effects: small interfaces, so
// the change reaches them without knowing their lists.
#include "platform/mtgdi/Bitmap.h"

#include <string>

namespace muralto {

// A named list of decoration patterns (calendar, date, file name).
class TDecorationList {
public:
    virtual ~TDecorationList() = default;
    virtual int IndexOfName(const std::string& name) const = 0;
    virtual int Count() const = 0;
    virtual void DrawByName(const std::string& name, BitmapPtr& bitmap) = 0;
    virtual void DrawByIndex(int index, BitmapPtr& bitmap) = 0;
    // Only the file-name list uses it: the name to draw.
    virtual void SetFileName(const std::string& fileName) { (void)fileName; }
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

enum TDecorationKind { dkFileName = 0, dkAnnoDomini = 1, dkCalender = 2 };

} // namespace muralto
