#pragma once
// The calendar of a pattern for the current month: a month grid or a strip of day
// numbers, drawn on a coverage layer and blended onto the picture. The strip is also
// written as a file on a key colour, for others that read it.
#include "OptList.h"
#include "settings/Options.h"

#include <initializer_list>
#include <vector>

namespace muralto {

// Which way each channel of a key colour steps; kept from one search to the next.
struct TKeyDirections {
    bool Up[3] = {true, true, true}; // red, green, blue
};

// A colour near the base colour that none of the avoided colours equals.
TColor FindKeyColor(TColor base, const std::vector<TColor>& avoid, TKeyDirections& directions);

// Blends a coverage image onto the target (made 32 bits per pixel) at (x, y) with the
// layers' transparency rule.
void BlendCoverage(BitmapPtr& target, BitmapPtr image, uint8_t alpha, int x, int y);
// A coverage image laid on a plain key colour.
BitmapPtr OnKey(const MTBitmap* coverage, TColor key);

// Where a box of width x height stands on a reference of its size by the anchor (0
// top-left, 1 bottom-left, 2 centre, 3 top-right, 4 bottom-right), margins added; the
// centre's halves truncate toward zero.
TPoint32 AnchorPoint(int position, int marginX, int marginY, int width, int height,
                     int referenceWidth, int referenceHeight);

// The task-bar terms the decorations place themselves by: only in work-area mode and when
// the work area is smaller than the screen is there a bar to keep clear of.
struct TBarPlacement {
    bool Active = false;
    int Edge = 0; // 0 top, 1 left, 2 right, 3 bottom
    int Width = 0, Height = 0;
    int ScreenWidth = 0, ScreenHeight = 0;
};
TBarPlacement BarPlacementOf(const TChangeContext& context);

class TCalenderDraw {
public:
    // For the context's moment (its month and day) and its screen.
    explicit TCalenderDraw(TCalenderItem& item, TChangeContext context = CurrentChangeContext());
    void Draw(BitmapPtr& bitmap, bool preview);
    // Where the calendar would land on a screen-sized picture; the rectangle is left as
    // passed for a type that draws nothing.
    TRect32 GetBounds(TRect32 rect);
    // The grid or strip alone, on the key colour; null when the type draws nothing.
    BitmapPtr Render(TColor key);
    // The key colour of the next draw (the search's directions move on).
    TColor NextKeyColor();

private:
    TColor KeyColor(TKeyDirections& directions) const;
    // The grid or strip as a coverage image; the key is the strip file's background.
    BitmapPtr RenderCoverage(TColor key);
    BitmapPtr RenderGrid();
    BitmapPtr RenderStrip(TColor key);
    TPoint32 Position(int width, int height, int referenceWidth, int referenceHeight) const;

    TCalenderItem& item_;
    TChangeContext context_;
    DateParts today_;
};

// A pattern of the list drawn for the change; nothing for none.
void DrawPattern(BitmapPtr& bitmap, TCalenderItem* item, const TChangeContext& context);

// Where the strip drawing is also written, as a bitmap beside the program.
std::string StripBitmapPath();

} // namespace muralto
