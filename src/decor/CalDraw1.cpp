/*
 * Draws a pattern's calendar onto a picture: either a month grid under weekday headers or a strip
 * of the month's days, coloured by weekday, with today and holidays marked. Both forms are
 * rendered into a transparent 32-bit coverage image, placed by position, margins and task bar, and
 * blended at the pattern's alpha level. A key colour is found by stepping away from the frame or
 * font colour until it differs from each day colour. The key is placed behind the strip written to
 * a file and behind the image Render returns. The search directions persist for the process, so
 * successive draws take different keys.
 */
#include "CalDraw1.h"

#include "TextCanvas.h"
#include "compose/LayList.h"
#include "compose/MWGraphic.h"
#include "desktop/DeskTop.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "settings/DateFormat.h"

#include <algorithm>

namespace muralto {

namespace {

// The directions of the calendar's key-colour search, for the life of the process.
TKeyDirections& CalenderDirections() {
    // Created on first use and shared by every draw; GetBounds works on a copy, so a query leaves
    // it unchanged.
    static TKeyDirections directions;
    return directions;
}

// One channel's step: off the ends, otherwise two in the channel's direction (wrapping).
uint8_t Step(uint8_t value, bool& up) {
    // Example: going down from 6 gives 4, 2, 0; at 0 the channel turns up and this step returns 2,
    // and at 255 it turns down and returns 253.
    if (value == 0) {
        up = true;
        return 2;
    }
    if (value == 255) {
        up = false;
        return 253;
    }
    return uint8_t(up ? value + 2 : value - 2);
}

// The four one-pixel offsets of an outline: right, down, up, left.
constexpr int kOutline[4][2] = {{1, 0}, {0, 1}, {0, -1}, {-1, 0}};

// No picture is larger than MTGDI_MAX_SIDE a side: a strip longer than that (a huge font
// with wide spacing) draws the part that fits instead of failing the change.
BitmapPtr NewImage(int width, int height) {
    BitmapPtr image(mtgdi_create(std::clamp(width, 1, int(MTGDI_MAX_SIDE)),
                                 std::clamp(height, 1, int(MTGDI_MAX_SIDE)), MT_PF32));
    if (!image)
        throw Exception("カレンダーの画像を作れません（大きすぎるか、メモリ不足）。");
    return image;
}

const THolidayList* HolidaysOf(const TCalenderItem& item) {
    const auto* list = dynamic_cast<const TCalenderList*>(&item.Owner());
    return list ? &list->Holidays() : nullptr;
}

} // namespace

TColor FindKeyColor(TColor base, const std::vector<TColor>& avoid, TKeyDirections& directions) {
    // channel[0] is the low byte and channel[2] holds bits 16..23; any higher byte of base is
    // dropped.
    uint8_t channel[3] = {uint8_t(base), uint8_t(base >> 8), uint8_t(base >> 16)};
    auto colour = [&] {
        return TColor(channel[0]) | TColor(channel[1]) << 8 | TColor(channel[2]) << 16;
    };
    // A handful of colours to avoid ends the search within a few rounds; the bound only
    // guards against a list that covers every colour the steps reach.
    for (int round = 0; round < 4096; ++round)
        for (int c = 0; c < 3; ++c) {
            // Each step changes one channel and tests the result at once. From base 0x000000 with
            // channel 0 going down, the first step gives 0x000002, which is returned unless it is
            // avoided.
            channel[c] = Step(channel[c], directions.Up[c]);
            if (std::find(avoid.begin(), avoid.end(), colour()) == avoid.end())
                return colour();
        }
    // After 4096 rounds without a free colour, the last colour reached is returned even if it is
    // in the list.
    return colour();
}

void BlendCoverage(BitmapPtr& target, BitmapPtr image, uint8_t alpha, int x, int y) {
    // Blending the layer straight onto the picture gives the pixels a copy of the picture
    // as the bottom layer would, without copying the whole screen.
    TLayerList layers;
    TLayer& layer = layers.Add();
    layer.Bitmap = std::move(image);
    layer.Alpha = alpha;
    layer.Coverage = true;
    layer.SetPosition(x, y);
    // The target becomes 32-bit before the layer draws, so callers may pass a picture of any
    // format.
    ConvertTo(target, MT_PF32);
    layer.Draw(target);
}

BitmapPtr OnKey(const MTBitmap* coverage, TColor key) {
    // Flattens the coverage onto a solid key-coloured bitmap of its size. BlendCoverage takes
    // ownership of the image it is given, so a copy is blended and the caller's coverage stays
    // intact.
    BitmapPtr keyed(mtgdi_create(mtgdi_width(coverage), mtgdi_height(coverage), MT_PF32));
    if (!keyed)
        throw Exception("カレンダーの画像を作れません（大きすぎるか、メモリ不足）。");
    TTextCanvas(keyed.get()).Fill(key);
    BitmapPtr copy;
    CopyBitmap(coverage, copy);
    BlendCoverage(keyed, std::move(copy), 0, 0, 0);
    return keyed;
}

TPoint32 AnchorPoint(int position, int marginX, int marginY, int width, int height,
                     int referenceWidth, int referenceHeight) {
    // Example: a 200×150 image on 1024×768 with margins 10 and 20 lands at (834, 638) for position
    // 4 and at (422, 329) for position 2; values other than 1..4 give (10, 20).
    const int right = referenceWidth - width, bottom = referenceHeight - height;
    switch (position) {
    case 1:
        return {marginX, marginY + bottom};
    case 2:
        return {marginX + right / 2, marginY + bottom / 2};
    case 3:
        return {marginX + right, marginY};
    case 4:
        return {marginX + right, marginY + bottom};
    default:
        return {marginX, marginY};
    }
}

TBarPlacement BarPlacementOf(const TChangeContext& context) {
    TBarPlacement bar;
    bar.ScreenWidth = context.DesktopSize(2);
    bar.ScreenHeight = context.DesktopSize(5);
    // The bar's edge and size are read only when the change keeps clear of the task bar; otherwise
    // they keep their defaults.
    bar.Active = context.KeepsClearOfTaskBar();
    if (bar.Active) {
        const TTaskBar taskBar = context.TaskBar();
        bar.Edge = taskBar.BarEdge();
        bar.Width = taskBar.BarWidth();
        bar.Height = taskBar.BarHeight();
    }
    return bar;
}

std::string StripBitmapPath() {
    return WritableProgramFolder() + "muralto.BMP";
}

TCalenderDraw::TCalenderDraw(TCalenderItem& item, TChangeContext context)
    : item_(item), context_(std::move(context)), today_(DecodeDateTime(context_.moment)) {}

TColor TCalenderDraw::KeyColor(TKeyDirections& directions) const {
    const TCalenderRec& r = item_.Data;
    // The key starts from the outline colour when outlines are drawn and from the font colour
    // otherwise; it must differ from today's, each weekday's and the holiday colour.
    const TColor base = item_.Option(coDrawFrame) ? r.FrameColor : item_.Font.Color;
    return FindKeyColor(base,
                        {r.TodayColor, r.SundayColor, r.MondayColor, r.TuesdayColor,
                         r.WednesdayColor, r.ThursdayColor, r.FridayColor, r.SaturdayColor,
                         r.HolidayColor},
                        directions);
}

TColor TCalenderDraw::NextKeyColor() {
    return KeyColor(CalenderDirections());
}

BitmapPtr TCalenderDraw::Render(TColor key) {
    BitmapPtr image = RenderCoverage(key);
    // A type that renders nothing, and the strip's fifth position, give null rather than a keyed
    // image.
    return image ? OnKey(image.get(), key) : nullptr;
}

BitmapPtr TCalenderDraw::RenderCoverage(TColor key) {
    switch (item_.Data.DrawType) {
    case 0:
        return RenderGrid();
    case 1:
        return RenderStrip(key);
    default:
        return nullptr;
    }
}

void TCalenderDraw::Draw(BitmapPtr& bitmap, bool preview) {
    ConvertTo(bitmap, MT_PF32);
    // Every draw takes the next key and moves the shared directions, even for the grid, which
    // ignores the key.
    BitmapPtr image = RenderCoverage(NextKeyColor());
    if (!image)
        return;
    const int w = mtgdi_width(image.get()), h = mtgdi_height(image.get());
    // A preview puts the calendar at the origin, without margins or task bar.
    const TPoint32 at = preview
                            ? TPoint32{0, 0}
                            : Position(w, h, mtgdi_width(bitmap.get()), mtgdi_height(bitmap.get()));
    BlendCoverage(bitmap, std::move(image), item_.Data.AlphaLevel, at.X, at.Y);
}

TRect32 TCalenderDraw::GetBounds(TRect32 rect) {
    TKeyDirections scratch = CalenderDirections(); // a query moves no direction
    BitmapPtr image = RenderCoverage(KeyColor(scratch));
    // A type that renders nothing leaves the given rect unchanged.
    if (!image)
        return rect;
    const TBarPlacement bar = BarPlacementOf(context_);
    const int w = mtgdi_width(image.get()), h = mtgdi_height(image.get());
    const TPoint32 at = Position(w, h, bar.ScreenWidth, bar.ScreenHeight);
    return {at.X, at.Y, at.X + w, at.Y + h};
}

TPoint32 TCalenderDraw::Position(int width, int height, int referenceWidth,
                                 int referenceHeight) const {
    const TCalenderRec& r = item_.Data;
    const TBarPlacement bar = BarPlacementOf(context_);
    const int mx = r.MarginX, my = r.MarginY, p = r.Position;
    int x = mx, y = my;
    // The strip uses the screen size, not the reference size. Example: position 1 on a 1920-wide
    // screen with a strip 40 wide and margin 5 gives x = 1920 - 40 + 5 = 1885; position 3 sets y
    // from the bottom in the same way.
    if (r.DrawType == 1) {
        // The strip stands against the screen's edges.
        if (p == 1)
            x = bar.ScreenWidth - width + mx;
        if (p == 3)
            y = bar.ScreenHeight - height + my;
        if (bar.Active) {
            if (bar.Edge == 0 && p <= 2)
                y += bar.Height;
            if (bar.Edge == 1 && (p == 0 || p == 2 || p == 3))
                x += bar.Width;
            if (bar.Edge == 2 && p == 1)
                x -= bar.Width;
            if (bar.Edge == 3 && p == 3)
                y -= bar.Height;
        }
        return {x, y};
    }
    const TPoint32 anchor = AnchorPoint(p, mx, my, width, height, referenceWidth, referenceHeight);
    x = anchor.X;
    y = anchor.Y;
    if (!bar.Active)
        return {x, y};
    const int w = bar.Width, h = bar.Height;
    // For the grid the bar's full size moves the anchors on its side and half of it moves the
    // centre: a 40-pixel bar on edge 0 moves positions 0 and 3 down by 40 and position 2 by 20.
    switch (bar.Edge) {
    case 0:
        y += p == 0 || p == 3 ? h : p == 2 ? h / 2 : 0;
        break;
    case 1:
        x += p == 0 || p == 1 ? w : p == 2 ? w / 2 : 0;
        break;
    case 2:
        x -= p == 3 || p == 4 ? w : p == 2 ? w / 2 : 0;
        break;
    default:
        y -= p == 1 || p == 4 ? h : p == 2 ? h / 2 : 0;
        break;
    }
    return {x, y};
}

BitmapPtr TCalenderDraw::RenderGrid() {
    const TCalenderRec& r = item_.Data;
    const TPatternFont& font = item_.Font;
    const auto& headers = FormatNames().CalendarDayNames;
    int cw = 0, ch = 0;
    for (const std::string& text : headers) {
        const TTextExtent e = TextExtent(font, text);
        cw = std::max(cw, e.Width);
        ch = std::max(ch, e.Height);
    }
    const int hs = r.HSpace, vs = r.VSpace;
    // Seven cells of the widest and tallest header per side, with a gap before each and after the
    // last: cw 30 and hs 4 give 7 × 30 + 8 × 4 = 242.
    BitmapPtr image = NewImage(7 * cw + 8 * hs, 7 * ch + 8 * vs);

    // Row 0 the weekday names, rows 1..6 the weeks of the month.
    std::string texts[7][7];
    for (int c = 0; c < 7; ++c)
        texts[0][c] = headers[size_t(c)];
    // With first = 3, day 5 falls in cell 7: row 2, column 0. The last possible cell, 6 + 31 - 1 =
    // 36, lands in row 6, so six week rows always suffice.
    const int first = DayOfWeek(EncodeDateTime({today_.year, today_.month, 1}));
    const int days = DaysInMonth(today_.year, today_.month);
    for (int day = 1; day <= days; ++day) {
        const int cell = first + day - 1;
        texts[1 + cell / 7][cell % 7] = std::to_string(day);
    }

    const THolidayList* holidays = HolidaysOf(item_);
    const std::string todayText = std::to_string(today_.day);
    const int d = font.Size / 6;
    TTextCanvas canvas(image.get(), true);
    canvas.Clear();
    canvas.SetFont(font);
    for (int row = 0; row < 7; ++row)
        for (int c = 0; c < 7; ++c) {
            const std::string& text = texts[row][c];
            // Example: cw 30, hs 4, ch 20 and vs 2 put row 2, column 3 at (3 × 34 + 4, 2 × 22 + 2)
            // = (106, 46).
            const int left = c * (cw + hs) + hs, top = row * (ch + vs) + vs;
            auto drawAt = [&](int dx, int dy, TColor colour) {
                canvas.TextRect(left + dx, top + dy, left + dx + cw, top + dy + ch, text, colour);
            };
            if (item_.Option(coDrawFrame) && !text.empty())
                for (const auto& o : kOutline)
                    drawAt(o[0], o[1], 0x000000); // the grid's outline is always black
            if (item_.Option(coDrawShadow)) {
                const bool italic = item_.Option(coItalicShadow);
                canvas.SetFont(font, italic ? fsItalic : 0);
                drawAt(d, italic ? 0 : d, r.ShadowColor);
                canvas.SetFont(font);
            }
            TColor colour = item_.Color(4 + c); // Sunday ... Saturday
            // Today's number takes its colour over both the weekday and the holiday colour.
            if (text == todayText) {
                colour = r.TodayColor;
            } else if (row > 0 && holidays) {
                const int number = text.empty() ? 255 : std::stoi(text);
                // Holidays are keyed as month × 100 + day, so the 3rd in November is 1103.
                if (holidays->IndexOf(today_.month * 100 + number) >= 0)
                    colour = r.HolidayColor;
            }
            drawAt(0, 0, colour);
        }
    return image;
}

BitmapPtr TCalenderDraw::RenderStrip(TColor key) {
    const TCalenderRec& r = item_.Data;
    const int p = r.Position;
    // The strip has four positions; the fifth draws nothing.
    if (p > 3)
        return nullptr;
    const TPatternFont& font = item_.Font;
    const int days = DaysInMonth(today_.year, today_.month);
    std::vector<TTextExtent> extents;
    int cw = 0, ch = 0;
    // Every day number is measured: vertical strips give all cells the widest width, horizontal
    // strips give each number its own width.
    for (int k = 1; k <= days; ++k) {
        extents.push_back(TextExtent(font, std::to_string(k)));
        cw = std::max(cw, extents.back().Width);
        ch = std::max(ch, extents.back().Height);
    }
    const int hs = r.HSpace, cell = ch + r.VSpace;
    const bool vertical = p <= 1;
    std::vector<TRect32> rects;
    int x = 0;
    for (int k = 1; k <= days; ++k) {
        if (vertical) {
            rects.push_back({0, (k - 1) * cell, cw + hs, k * cell});
        } else {
            const int wk = extents[size_t(k - 1)].Width;
            // Example: widths 8 and 9 with hs 4 give boxes 0..12 and 12..25, and x ends as the
            // strip's length.
            rects.push_back({x, 0, x + wk + hs, cell});
            x += wk + hs;
        }
    }
    BitmapPtr image = vertical ? NewImage(cw + hs, days * cell) : NewImage(x, cell);

    const THolidayList* holidays = HolidaysOf(item_);
    const int first = DayOfWeek(EncodeDateTime({today_.year, today_.month, 1}));
    const int d = font.Size / 6;
    {
        TTextCanvas canvas(image.get(), true);
        canvas.Clear();
        canvas.SetFont(font);
        for (int k = 1; k <= days; ++k) {
            const TRect32& box = rects[size_t(k - 1)];
            const std::string text = std::to_string(k);
            auto drawAt = [&](int dx, int dy, TColor colour) {
                canvas.TextRect(box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy, text,
                                colour);
            };
            // Today's circle, or else a holiday's circle, goes under the number, since the texts
            // are drawn after it.
            if (k == today_.day)
                canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom, r.TodayColor);
            else if (holidays && holidays->IsHoliday(today_.month, k))
                canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom, r.HolidayColor);
            if (item_.Option(coDrawFrame))
                for (const auto& o : kOutline)
                    drawAt(o[0], o[1], r.FrameColor);
            if (item_.Option(coDrawShadow)) {
                const bool italic = item_.Option(coItalicShadow);
                canvas.SetFont(font, italic ? fsItalic : 0);
                drawAt(d, italic ? 0 : d, r.ShadowColor);
                canvas.SetFont(font);
            }
            // (first + k - 1) % 7 is day k's column in the grid's Sunday-first order, so the strip
            // uses the same weekday colours.
            drawAt(0, 0, item_.Color(4 + (first + k - 1) % 7));
        }
    }
    // Others read the strip from this file; a folder that cannot take it must not stop
    // the change.
    try {
        // The file gets the keyed image, with solid key behind the numbers, while the change
        // blends the transparent coverage that is returned.
        SaveBitmapFile(OnKey(image.get(), key).get(), StripBitmapPath());
    } catch (const std::exception&) {
    }
    return image;
}

void DrawPattern(BitmapPtr& bitmap, TCalenderItem* item, const TChangeContext& context) {
    // A null item draws nothing; a real draw is always placed for the picture, never as a preview.
    if (item)
        TCalenderDraw(*item, context).Draw(bitmap, false);
}

} // namespace muralto
