/*
 * Maps each pattern kind except effect to a table of three function pointers: draw, sample and
 * bounds. Each pointer casts the generic option item to that kind's item class and hands it to
 * that kind's drawing class. TPatternDrawing binds one kind's run list to its table, so a change
 * can draw that kind's patterns by name or by index.
 */
#include "PatternDrawing.h"

#include "ADDraw.h"
#include "CalDraw1.h"
#include "DecorKinds.h"
#include "NameDraw.h"

#include <stdexcept>
#include <string>

namespace muralto {

namespace {

// The static_cast relies on the item really being of that class. Each table is only returned for
// its own kind, so items must come from the matching kind's list.
template <class Item> Item& As(TOptionItem& item) {
    return static_cast<Item&>(item);
}

template <class Item>
void DrawItem(BitmapPtr& bitmap, TOptionItem* item, const TChangeContext& context) {
    DrawPattern(bitmap, static_cast<Item*>(item), context);
}

void CalendarSample(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext& context) {
    TCalenderDraw(As<TCalenderItem>(item), context).Draw(bitmap, true);
}
TRect32 CalendarBounds(TOptionItem& item, const TChangeContext& context) {
    return TCalenderDraw(As<TCalenderItem>(item), context).GetBounds({0, 0, 0, 0});
}
void DateSample(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext& context) {
    TAnnoDraw(As<TAnnoItem>(item), context).DrawSample(bitmap);
}
TRect32 DateBounds(TOptionItem& item, const TChangeContext& context) {
    return TAnnoDraw(As<TAnnoItem>(item), context).GetBounds();
}
void NameSample(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext& context) {
    TDrawFileName(As<TDrawNameItem>(item), context).DrawSample(bitmap, context.fileName);
}
TRect32 NameBounds(TOptionItem& item, const TChangeContext& context) {
    return TDrawFileName(As<TDrawNameItem>(item), context).GetBounds(context.fileName);
}

} // namespace

const TDecorDrawer& DrawerOf(TPatternKind kind) {
    // These are function-local statics, built on the first call. The returned references therefore
    // stay valid, and TPatternDrawing can keep one in drawer_.
    static const TDecorDrawer calendar{&DrawItem<TCalenderItem>, &CalendarSample, &CalendarBounds};
    static const TDecorDrawer date{&DrawItem<TAnnoItem>, &DateSample, &DateBounds};
    static const TDecorDrawer fileName{&DrawItem<TDrawNameItem>, &NameSample, &NameBounds};
    switch (kind) {
    case pkCalendar:
        return calendar;
    case pkDate:
        return date;
    case pkFileName:
        return fileName;
    default:
        // Any kind without a table, such as pkEffect, throws here instead of returning a drawer.
        throw std::logic_error("no drawer for pattern kind " + std::to_string(int(kind)));
    }
}

TPatternDrawing::TPatternDrawing(TPatternKind kind)
    : list_(DecorKindOf(kind).list()), drawer_(DrawerOf(kind)) {}

void TPatternDrawing::DrawByName(const std::string& name, BitmapPtr& bitmap,
                                 const TChangeContext& context) {
    if (!name.empty())
        drawer_.draw(bitmap, list_.FindByName(name), context);
}

void TPatternDrawing::DrawByIndex(int index, BitmapPtr& bitmap, const TChangeContext& context) {
    // The index must be valid for the list, because Items(index) is taken by reference before
    // drawing.
    drawer_.draw(bitmap, &list_.Items(index), context);
}

} // namespace muralto
