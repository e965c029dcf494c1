/*
 * Tests the decoration drawers on real bitmaps: the key-colour search, the calendar grid and
 * strip, the date text and the file name. Most tests paint a one-colour bitmap with Plain, draw a
 * pattern on it, and find the pixels of one exact colour with InkOf. They then compare those
 * pixels' count or bounding box with what the layout rules predict. The Decorations fixture fixes
 * the clock, so dates, today and holidays repeat on every run. UseWorkArea sets a 1024 by 768 fake
 * desktop whose work area leaves room for a task bar.
 */
#include "TestSupport.h"
#include "compose/MWGraphic.h"
#include "decor/ADDraw.h"
#include "decor/CalDraw1.h"
#include "decor/NameDraw.h"
#include "decor/PatternDrawing.h"
#include "decor/TextCanvas.h"
#include "desktop/DeskTop.h"
#include "platform/Services.h"
#include "settings/DateFormat.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <random>

namespace muralto {
namespace {

using test::SamePixels;

// Where the pixels of exactly one colour lie.
struct Ink {
    // count is the number of matching pixels. The bounds start inverted so that the first match
    // sets all four of them; an Ink with no match keeps them inverted.
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
};

// Scans area, with Right and Bottom exclusive and clipped to the image, and compares each pixel
// exactly with colour after RgbToColor. The Ink's right and bottom are inclusive, so a single
// match at (5, 7) gives left = right = 5 and top = bottom = 7.
Ink InkOf(const MTBitmap* image, TColor colour, TRect32 area = {0, 0, INT_MAX, INT_MAX}) {
    Ink ink;
    const uint32_t rgb = RgbToColor(colour); // the swap is its own inverse
    // Clipping to the image lets the default INT_MAX area read nothing outside it.
    const int w = std::min(mtgdi_width(image), area.Right);
    const int h = std::min(mtgdi_height(image), area.Bottom);
    // A negative Left or Top starts the scan at 0.
    for (int y = std::max(0, area.Top); y < h; ++y)
        for (int x = std::max(0, area.Left); x < w; ++x)
            if (mtgdi_get_pixel(image, x, y) == rgb) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// Builds a 24-bit image and writes colour's high byte first in each three-byte pixel. When another
// format is asked for, it converts the image, so the 8- and 1-bit targets start from the same
// picture.
BitmapPtr Plain(int width, int height, TColor colour, int format = MT_PF24) {
    BitmapPtr image(mtgdi_create(width, height, MT_PF24));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = mtgdi_scanline(image.get(), y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(colour >> 16);
            row[3 * x + 1] = uint8_t(colour >> 8);
            row[3 * x + 2] = uint8_t(colour);
        }
    }
    // mtgdi_convert reads the 24-bit image before reset replaces it.
    if (format != MT_PF24)
        image.reset(mtgdi_convert(image.get(), format));
    return image;
}

class Decorations : public test::ProgramTest {
protected:
    // Each test starts at 14:05:07 on 9 March 2026, so date texts and the calendar's today are the
    // same on every run.
    void SetUp() override {
        ProgramTest::SetUp();
        SetToday(2026, 3, 9, 14, 5, 7);
    }
    void SetToday(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
        // The new clock is read by drawers built after this call, so tests call SetToday before
        // they make items.
        Platform().clock = std::make_unique<FixedClock>(EncodeDateTime({y, mo, d, h, mi, s}));
    }
    // The static_cast holds only while the program test's platform holds a FakeDesktop.
    FakeDesktop& Desk() { return static_cast<FakeDesktop&>(*Platform().desktop); }
    // The task bar as the strip outside the work area, in work-area mode.
    void UseWorkArea(ScreenRect workArea) {
        // The screen stays 1024 by 768 and only the work area changes. ctWorkArea makes the
        // drawers take the bar's strip into account.
        Desk().geometry = {{1024, 768}, workArea, 24};
        DeskTop().SetCalculation(ctWorkArea);
    }
};

// ---------------------------------------------------------------- the key colour

TEST(KeyColor, StepsEachChannelInTurnAndTurnsAtTheEnds) {
    // Each case starts from fresh directions. From black the search steps red by 2, and each
    // avoided result moves on to the next channel: green gives 0x000202, then blue gives 0x020202.
    // After that it comes back to red, still upward. 0x0000FF cannot go up, so it turns down to
    // 0x0000FD.
    const struct {
        TColor base;
        std::vector<TColor> avoid;
        TColor expected;
    } cases[] = {
        {0x000000, {}, 0x000002},
        {0x000000, {0x000002}, 0x000202},
        {0x000000, {0x000002, 0x000202}, 0x020202},
        {0x000000, {0x000002, 0x000202, 0x020202}, 0x020204}, // red again, still up
        {0x0000FF, {}, 0x0000FD},
        {0x101010, {}, 0x101012},
    };
    for (const auto& c : cases) {
        TKeyDirections directions;
        EXPECT_EQ(FindKeyColor(c.base, c.avoid, directions), c.expected) << std::hex << c.base;
    }
    // The direction found at an end holds for the next search.
    TKeyDirections directions;
    // One TKeyDirections carries the turn between searches. After 0x0000FF turns red downward,
    // 0x000080 also steps down to 0x00007E. Black can only go up, which turns red upward again, so
    // the next 0x000080 gives 0x000082.
    EXPECT_EQ(FindKeyColor(0x0000FF, {}, directions), 0x0000FDu);
    EXPECT_EQ(FindKeyColor(0x000080, {}, directions), 0x00007Eu);
    EXPECT_EQ(FindKeyColor(0x000000, {}, directions), 0x000002u);
    EXPECT_EQ(FindKeyColor(0x000080, {}, directions), 0x000082u);
}

TEST(KeyColor, NeverReturnsAColourToAvoid) {
    // A fixed seed of 7 makes the 2000 random bases the same on each run, so a failure repeats.
    std::mt19937 random(7);
    TKeyDirections directions;
    for (int round = 0; round < 2000; ++round) {
        const TColor base = random() & 0xFFFFFF;
        std::vector<TColor> avoid;
        // probe is a copy, so collecting candidates leaves the real directions untouched. Each
        // search sees the growing avoid list, so the nine entries are the first nine colours the
        // search would try.
        TKeyDirections probe = directions;
        // Avoid the first few candidates the search would try, and some others.
        for (int i = 0; i < 9; ++i) {
            avoid.push_back(FindKeyColor(base, avoid, probe));
            probe = directions;
        }
        // The real search must get past all nine and still return none of them.
        const TColor key = FindKeyColor(base, avoid, directions);
        EXPECT_EQ(std::find(avoid.begin(), avoid.end(), key), avoid.end());
    }
}

// ---------------------------------------------------------------- the calendar

class Calendar : public Decorations {
protected:
    // Font size 16 and no frame, so text and shadow colours are the only ink on the key.
    TCalenderItem& NewItem() {
        TCalenderItem& item = CalenderList().AddItem();
        item.Font.Size = 16;
        item.SetOption(coDrawFrame, false);
        return item;
    }
    // The grid's cell size as the layout defines it: the widest and highest header.
    static TTextExtent Cell(const TCalenderItem& item) {
        // With header names measuring 20x18 and 22x17, the cell is 22x18.
        TTextExtent cell;
        for (const std::string& text : FormatNames().CalendarDayNames) {
            const TTextExtent e = TextExtent(item.Font, text);
            cell.Width = std::max(cell.Width, e.Width);
            cell.Height = std::max(cell.Height, e.Height);
        }
        return cell;
    }
    // Row 0 holds the headers, and a spacing comes before each cell. With a 22x18 cell, HSpace 4
    // and VSpace 3, row 1 column 2 starts at x = 2*(22+4)+4 = 56 and y = 1*(18+3)+3 = 24.
    static TRect32 CellRect(const TCalenderItem& item, int row, int column) {
        const TTextExtent c = Cell(item);
        const int h = item.Data.HSpace, v = item.Data.VSpace;
        const int left = column * (c.Width + h) + h, top = row * (c.Height + v) + v;
        return {left, top, left + c.Width, top + c.Height};
    }
    // Counts the pixels in cell that differ from the key; 0 means nothing was drawn there, since
    // the grid is rendered over the key.
    static int InkIn(const MTBitmap* grid, const TRect32& cell, TColor key) {
        int count = 0;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x)
                count += mtgdi_get_pixel(grid, x, y) != RgbToColor(key);
        return count;
    }
};

TEST_F(Calendar, GridPlacesTheDaysUnderTheirWeekdays) {
    const TColor key = 0x00123456;
    // August 2026 starts on a Saturday and has 31 days: all six week rows.
    SetToday(2026, 8, 20);
    // 6 is Saturday here, so the 1st is in the last column of the first day row.
    ASSERT_EQ(DayOfWeek(EncodeDateTime({2026, 8, 1})), 6);
    TCalenderItem& item = NewItem();
    item.Data.HSpace = 4;
    item.Data.VSpace = 3;
    BitmapPtr grid = TCalenderDraw(item).Render(key);
    const TTextExtent c = Cell(item);
    // Seven columns and seven rows (the header plus six weeks), with one spacing before each and
    // one after the last: 8 gaps each way.
    EXPECT_EQ(mtgdi_width(grid.get()), 7 * c.Width + 8 * 4);
    EXPECT_EQ(mtgdi_height(grid.get()), 7 * c.Height + 8 * 3);
    // Columns 0 to 5 of row 1 come before the 1st and must stay key-coloured.
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(InkIn(grid.get(), CellRect(item, 1, column), key), 0) << column;
    EXPECT_GT(InkIn(grid.get(), CellRect(item, 1, 6), key), 0);                 // the 1st
    EXPECT_GT(InkIn(grid.get(), CellRect(item, 6, 1), key), 0);                 // the 31st
    EXPECT_EQ(InkIn(grid.get(), CellRect(item, 6, 2), key), 0);                 // nothing after
    EXPECT_GT(InkOf(grid.get(), item.Color(4), CellRect(item, 2, 0)).count, 0); // Sunday red
}

TEST_F(Calendar, TodayHolidaysAndHeaderColours) {
    const TColor key = 0x00123456;
    SetToday(2026, 3, 9); // March 2026 starts on a Sunday: the 9th is row 2, column 1
    // The entries read as month and day: 309 is 9 March and 320 is 20 March, the days the checks
    // below look at.
    CalenderList().Holidays().LoadFromText("309\n320\n");
    // Header column 3 reads "9", so the check at row 0 shows that a header matching today's number
    // also takes the today colour.
    FormatNames().CalendarDayNames[3] = "9"; // a header that reads as today's number
    TCalenderItem& item = NewItem();
    BitmapPtr grid = TCalenderDraw(item).Render(key);
    // Color(3) is used as today's colour and Color(11) as the holiday colour.
    const TColor today = item.Color(3), holiday = item.Color(11);
    // Today wins over the holiday on the same day; the 20th (Friday) is a holiday.
    EXPECT_GT(InkOf(grid.get(), today, CellRect(item, 2, 1)).count, 0);
    EXPECT_EQ(InkOf(grid.get(), holiday, CellRect(item, 2, 1)).count, 0);
    EXPECT_GT(InkOf(grid.get(), holiday, CellRect(item, 3, 5)).count, 0);
    EXPECT_GT(InkOf(grid.get(), today, CellRect(item, 0, 3)).count, 0);
}

TEST_F(Calendar, StripMarksTodayAndHolidaysWithDiscs) {
    SetToday(2026, 3, 9);
    CalenderList().Holidays().LoadFromText("309\n320\n");
    TCalenderItem& item = NewItem();
    // DrawType 1 is the strip, with one cell per day of the month.
    item.Data.DrawType = 1;
    item.Data.Position = 0;
    const TColor key = 0x00123456;
    BitmapPtr strip = TCalenderDraw(item).Render(key);
    // March has 31 days, so each day's box is the strip's height divided by 31, and k counts from
    // 1.
    const int days = 31;
    const int cellHeight = mtgdi_height(strip.get()) / days;
    auto dayBox = [&](int k) {
        return TRect32{0, (k - 1) * cellHeight, mtgdi_width(strip.get()), k * cellHeight};
    };
    // More than 20 pixels of the colour means a disc, not an antialiased trace.
    EXPECT_GT(InkOf(strip.get(), item.Color(3), dayBox(9)).count, 20);
    EXPECT_EQ(InkOf(strip.get(), item.Color(11), dayBox(9)).count, 0);
    EXPECT_GT(InkOf(strip.get(), item.Color(11), dayBox(20)).count, 20);
    EXPECT_EQ(InkOf(strip.get(), item.Color(3), dayBox(10)).count, 0);
    // Written beside the program too, for others to read.
    BitmapPtr written = test::ReadBmpFile(StripBitmapPath());
    ASSERT_TRUE(written);
    EXPECT_EQ(mtgdi_height(written.get()), mtgdi_height(strip.get()));
}

// A strip taller than any picture may be (a 255-point font, vertical space 100) draws the
// part that fits instead of failing the change.
// Antialiased edges blend into the picture: white numbers on a light grey picture give
// only shades between the two, however dark the key colour of the strip file is.
TEST_F(Calendar, EdgesBlendIntoThePictureWithoutAKeyColouredRim) {
    TCalenderItem& item = NewItem();
    item.Data.AlphaLevel = 0;
    item.Font.Color = 0x000000; // the key is searched from here: near black
    for (int c = 3; c <= 11; ++c)
        item.SetColor(c, 0xFFFFFF);
    BitmapPtr target = Plain(600, 400, 0xC0C0C0);
    TCalenderDraw(item).Draw(target, true);
    // On the grey picture, white numbers and their blends have equal channels, so the low byte is
    // enough. edges counts pixels that are neither pure white nor the picture's grey.
    int darkest = 255, edges = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const uint32_t p = mtgdi_get_pixel(target.get(), x, y) & 0xFFFFFF;
            darkest = std::min(darkest, int(p & 0xFF));
            edges += p != 0xFFFFFF && p != 0xC0C0C0;
        }
    EXPECT_GT(edges, 50); // antialiased, so there are edges to look at
    // Any dark key colour mixed into an edge would drop it below the picture's 0xC0.
    EXPECT_GE(darkest, 0xC0);
}

TEST_F(Calendar, AStripLongerThanAnyPictureDrawsWhatFits) {
    TCalenderItem& item = NewItem();
    item.Data.DrawType = 1;
    // Font 255 with VSpace 100 makes a strip far taller than the 400-row target. The target keeps
    // its size.
    item.Font.Size = 255;
    item.Data.VSpace = 100;
    item.Data.AlphaLevel = 0;
    BitmapPtr target = Plain(200, 400, 0x000000, MT_PF24);
    EXPECT_NO_THROW(TCalenderDraw(item).Draw(target, false));
    EXPECT_EQ(mtgdi_height(target.get()), 400);
}

TEST_F(Calendar, AStripFileThatCannotBeWrittenDoesNotStopTheDrawing) {
    // A directory at the strip's path makes the write fail, and the drawing must still reach the
    // picture.
    std::filesystem::create_directories(StripBitmapPath()); // a folder in the file's place
    TCalenderItem& item = NewItem();
    item.Data.DrawType = 1;
    BitmapPtr target = Plain(300, 900, 0x404040);
    EXPECT_NO_THROW(TCalenderDraw(item).Draw(target, false));
    EXPECT_GT(InkOf(target.get(), item.Color(5)).count, 0); // Monday's white numbers
}

TEST_F(Calendar, NothingDrawnButTheTargetBecomes32Bits) {
    // DrawType 1 at position 4, DrawType 2 and DrawType 255 all leave every pixel as it was, yet
    // the target comes back as 32 bits per pixel.
    const struct { int drawType, position; } cases[] = {{1, 4}, {2, 0}, {255, 0}};
    for (const auto& c : cases) {
        TCalenderItem& item = NewItem();
        item.Data.DrawType = uint8_t(c.drawType);
        item.Data.Position = uint8_t(c.position);
        BitmapPtr target = Plain(200, 150, 0x336699);
        BitmapPtr before = Plain(200, 150, 0x336699);
        TCalenderDraw(item).Draw(target, false);
        EXPECT_EQ(mtgdi_format(target.get()), MT_PF32);
        EXPECT_TRUE(SamePixels(target.get(), before.get())) << c.drawType << "/" << c.position;
        // Unknown names draw nothing.
        TPatternDrawing(pkCalendar).DrawByName("no such pattern", target, CurrentChangeContext());
        EXPECT_TRUE(SamePixels(target.get(), before.get()));
        const TRect32 untouched{1, 2, 3, 4};
        // The rectangle passed in comes back with Right 3 for every draw type other than 1.
        const TRect32 bounds = TCalenderDraw(item).GetBounds(untouched);
        if (c.drawType != 1) {
            EXPECT_EQ(bounds.Right, 3);
        }
    }
}

TEST_F(Calendar, AlphaLevelFromOpaqueToInvisible) {
    TCalenderItem& item = NewItem();
    // AlphaLevel 255 is fully transparent: not one pixel changes.
    item.Data.AlphaLevel = 255;
    BitmapPtr target = Plain(400, 300, 0x202020);
    TCalenderDraw(item).Draw(target, false);
    EXPECT_TRUE(SamePixels(target.get(), Plain(400, 300, 0x202020).get()));

    // AlphaLevel 0 is opaque.
    item.Data.AlphaLevel = 0;
    TCalenderDraw(item).Draw(target, false);
    EXPECT_GT(InkOf(target.get(), item.Color(5)).count, 50);

    item.Data.AlphaLevel = 128; // half way: white over black gives grey 127
    BitmapPtr half = Plain(400, 300, 0x000000);
    TCalenderDraw(item).Draw(half, false);
    // Half-blended, no pixel keeps the pure white.
    EXPECT_EQ(InkOf(half.get(), item.Color(5)).count, 0);
    EXPECT_GT(InkOf(half.get(), 0x7F7F7F).count, 50);
}

TEST_F(Calendar, PositionsMarginsAndTheTaskBar) {
    TCalenderItem& item = NewItem();
    const TTextExtent c = Cell(item);
    // w and h leave out spacing, which the expectations take as zero for a new item.
    const int w = 7 * c.Width, h = 7 * c.Height;
    item.Data.MarginX = 5;
    item.Data.MarginY = -7;
    // FakeDesktop: 1024 x 768; bars as the strip outside the work area (extent minus 2).
    const struct {
        ScreenRect workArea;
        int position, x, y;
    } cases[] = {
        {{0, 0, 1024, 768}, 0, 5, -7},
        {{0, 0, 1024, 768}, 4, 5 + 1024 - w, -7 + 768 - h},
        {{0, 0, 1024, 768}, 2, 5 + (1024 - w) / 2, -7 + (768 - h) / 2},
        {{0, 0, 1024, 740}, 4, 5 + 1024 - w, -7 + 768 - h - 26}, // bottom bar
        {{0, 0, 1024, 740}, 2, 5 + (1024 - w) / 2, -7 + (768 - h) / 2 - 13},
        {{0, 0, 1024, 740}, 0, 5, -7},
        {{0, 40, 1024, 768}, 3, 5 + 1024 - w, -7 + 38},         // top bar
        {{60, 0, 1024, 768}, 1, 5 + 58, -7 + 768 - h},          // left bar
        {{0, 0, 964, 768}, 4, 5 + 1024 - w - 58, -7 + 768 - h}, // right bar
    };
    // Bottom bar: the work area ends at 740, 28 rows short of 768, and the expected lift is 26 (28
    // minus 2); centring moves by half of that, 13. A top bar of 40 pushes position 3 down by 38,
    // and a left bar of 60 moves position 1 right by 58.
    for (const auto& k : cases) {
        UseWorkArea(k.workArea);
        item.Data.Position = uint8_t(k.position);
        const TRect32 r = TCalenderDraw(item).GetBounds({});
        EXPECT_EQ(r.Left, k.x) << k.position << " in " << k.workArea.right;
        EXPECT_EQ(r.Top, k.y) << k.position << " in " << k.workArea.bottom;
        EXPECT_EQ(r.Right - r.Left, w);
    }
    // The screen mode ignores the bar.
    DeskTop().SetCalculation(ctScreen);
    item.Data.Position = 4;
    EXPECT_EQ(TCalenderDraw(item).GetBounds({}).Top, -7 + 768 - h);
}

TEST_F(Calendar, PreviewStandsAtTheOriginWhateverThePosition) {
    TCalenderItem& item = NewItem();
    item.Data.Position = 4;
    item.Data.MarginX = 300;
    item.Data.AlphaLevel = 0;
    BitmapPtr target = Plain(900, 700, 0x000000);
    // Draw with true is the preview. It ignores Position and MarginX, so the white ink stays
    // within the grid plus 10 pixels, starting at the top-left.
    TCalenderDraw(item).Draw(target, true);
    const Ink white = InkOf(target.get(), item.Color(5));
    ASSERT_GT(white.count, 0);
    EXPECT_LT(white.right, 7 * Cell(item).Width + 10);
    EXPECT_LT(white.bottom, 7 * Cell(item).Height + 10);
}

TEST_F(Calendar, ShadowOffsetIsASixthOfTheFontSize) {
    SetToday(2026, 3, 1);
    TCalenderItem& item = NewItem();
    item.Font.Size = 24; // d = 4
    item.SetOption(coDrawShadow, true);
    item.SetColor(2, 0x00FF8000);
    for (int c = 3; c <= 11; ++c)
        item.SetColor(c, 0x00FFFFFF);
    const TColor key = 0x00123456;
    BitmapPtr grid = TCalenderDraw(item).Render(key);
    const Ink text = InkOf(grid.get(), 0xFFFFFF), shadow = InkOf(grid.get(), 0x00FF8000);
    // 24 / 6 = 4: the shadow ends 4 pixels right of and below the text.
    EXPECT_EQ(shadow.right - text.right, 4);
    EXPECT_EQ(shadow.bottom - text.bottom, 4);
    item.SetOption(coItalicShadow, true);
    grid = TCalenderDraw(item).Render(key);
    // With the italic shadow, only the shadow's bottom is checked to equal the text's.
    EXPECT_EQ(InkOf(grid.get(), 0x00FF8000).bottom, InkOf(grid.get(), 0xFFFFFF).bottom);
}

// ---------------------------------------------------------------- the date

class DateDrawing : public Decorations {
protected:
    // Font 24 and no frame, so the text and shadow colours are the only ink.
    TAnnoItem& NewItem() {
        TAnnoItem& item = AnnoList().AddItem();
        item.Font.Size = 24;
        item.SetOption(toDrawFrame, false);
        return item;
    }
};

TEST_F(DateDrawing, TextFromTheDatePartsOrTheFormat) {
    FormatNames().DateSeparator = "_";
    // Bit 0 picks the year, bit 1 the month and bit 2 the day, as the cases show: 0b110 gives
    // "3.9".
    const struct {
        uint8_t parts;
        const char* separator;
        const char* expected;
    } cases[] = {
        {0, ".", "2026_03_09 14:05:07"}, // no parts: the empty format is "c" (yyyy/mm/dd)
        {0b110, ".", "3.9"},
        {0b100, ".", "9"},
        {0b001, ".", "2026"},
        {0b111, "-", "2026-3-9"},
        {0b111, "/", "2026_3_9"}, // the separator is a format, unquoted
        {0b110, "d", "309"},      // ... so letters in it are letters: "mdd"
        {0b101, " 年 ", "2026 年 9"},
    };
    // Set before any GetText, so the no-parts case shows this format, with the time added as the
    // case's comment says.
    FormatNames().ShortDateFormat = "yyyy/mm/dd";
    for (const auto& c : cases) {
        TAnnoItem& item = NewItem();
        item.Data.DateParts = c.parts;
        item.Separator = c.separator;
        EXPECT_EQ(TAnnoDraw(item).GetText(), c.expected) << c.expected;
    }
    TAnnoItem& item = NewItem();
    item.SetOption(toUseFormat, true);
    // With toUseFormat, FormatString is used; for 9 March 2026 it gives the era, the year of the
    // era and the weekday name.
    item.FormatString = "gg e'年' dddd";
    EXPECT_EQ(TAnnoDraw(item).GetText(), "令和 8年 月曜日");
}

TEST_F(DateDrawing, ShadowIsOffsetByFourAndItalicOnlyToTheRight) {
    TAnnoItem& item = NewItem();
    item.SetOption(toDrawShadow, true);
    // Color(2) is the shadow colour, as the checks below read it.
    item.SetColor(2, 0x000080FF);
    BitmapPtr target = Plain(600, 200, 0x000000);
    TAnnoDraw(item).Draw(target);
    const Ink text = InkOf(target.get(), 0xFFFFFF), shadow = InkOf(target.get(), 0x000080FF);
    ASSERT_GT(text.count, 0);
    // 4 pixels both ways at any font size, unlike the calendar's sixth of the size.
    EXPECT_EQ(shadow.right - text.right, 4);
    EXPECT_EQ(shadow.bottom - text.bottom, 4);

    item.SetOption(toItalicShadow, true);
    target = Plain(600, 200, 0x000000);
    TAnnoDraw(item).Draw(target);
    const Ink upright = InkOf(target.get(), 0xFFFFFF), slanted = InkOf(target.get(), 0x000080FF);
    EXPECT_EQ(slanted.bottom, upright.bottom);
    // The italic shadow slants right: same bottom row, further right.
    EXPECT_GT(slanted.right, upright.right);
}

TEST_F(DateDrawing, LayeredDrawingLosesTheOutlinesLeftAndTopAndShiftsTheShadow) {
    TAnnoItem& item = NewItem();
    item.SetOption(toDrawFrame, true);
    item.SetOption(toDrawShadow, true);
    item.SetColor(1, 0x0000FF00);
    item.SetColor(2, 0x00FF0000);
    item.Data.MarginX = 20;
    item.Data.MarginY = 20;
    BitmapPtr direct = Plain(600, 200, 0x000000);
    TAnnoDraw(item).Draw(direct);
    // toAlphaChannel with AlphaLevel 0 draws through a fully opaque layer and leaves the target as
    // 32 bits.
    item.SetOption(toAlphaChannel, true);
    item.Data.AlphaLevel = 0;
    BitmapPtr layered = Plain(600, 200, 0x000000);
    TAnnoDraw(item).Draw(layered);
    EXPECT_EQ(mtgdi_format(layered.get()), MT_PF32);

    const Ink text1 = InkOf(direct.get(), 0xFFFFFF), text2 = InkOf(layered.get(), 0xFFFFFF);
    EXPECT_EQ(text1.left, text2.left); // the text itself stands where it stood, opaque
    EXPECT_EQ(text1.top, text2.top);
    // The layer starts at the text's origin: nothing of the outline left of it or above it.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 600; ++x) {
            // The margins of 20 put the text's origin at (20, 20). Every pixel left of it or above
            // it must stay black, so the outline that direct drawing puts there is gone.
            if (x < 20 || y < 20) {
                ASSERT_EQ(mtgdi_get_pixel(layered.get(), x, y), 0u) << x << "," << y;
            }
        }
    EXPECT_GT(text2.count, 0);
    const Ink shadow1 = InkOf(direct.get(), 0x00FF0000), shadow2 = InkOf(layered.get(), 0x00FF0000);
    // The layered shadow ends 3 pixels further right than the direct one, on the same bottom row.
    EXPECT_EQ(shadow2.right - shadow1.right, 3);
    EXPECT_EQ(shadow2.bottom, shadow1.bottom);
}

// Without outline and shadow, a layered text at full opacity is the text drawn straight
// on the picture: its antialiased edges take the picture's colour, not a key colour's.
TEST_F(DateDrawing, AnOpaqueLayeredTextEqualsTheTextDrawnDirectly) {
    // Dark, mid and white backgrounds, so the edge blends differ in each pass.
    for (const TColor background : {0x000000u, 0xC08040u, 0xFFFFFFu}) {
        TAnnoItem& item = NewItem();
        item.SetOption(toDrawFrame, false);
        item.SetOption(toDrawShadow, false);
        item.Font.Color = 0x2060E0;
        item.Data.MarginX = 20;
        item.Data.MarginY = 20;
        BitmapPtr direct = Plain(600, 200, background, MT_PF32);
        TAnnoDraw(item).Draw(direct);
        item.SetOption(toAlphaChannel, true);
        item.Data.AlphaLevel = 0;
        BitmapPtr layered = Plain(600, 200, background, MT_PF32);
        TAnnoDraw(item).Draw(layered);
        int worst = 0, edges = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 600; ++x) {
                const uint32_t a = mtgdi_get_pixel(direct.get(), x, y);
                const uint32_t b = mtgdi_get_pixel(layered.get(), x, y);
                // edges counts pixels that are neither background nor text, which proves there are
                // antialiased edges to compare.
                edges += (a & 0xFFFFFF) != RgbToColor(background) &&
                         (a & 0xFFFFFF) != RgbToColor(item.Font.Color);
                // worst is the largest difference over the three low bytes. A limit of 2 leaves
                // room for rounding in the blend.
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst,
                                     std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            }
        EXPECT_GT(edges, 20) << std::hex << background;
        EXPECT_LE(worst, 2) << std::hex << background;
    }
}

TEST_F(DateDrawing, PositionsAndTheTaskBarRule) {
    TAnnoItem& item = NewItem();
    item.Data.MarginX = -4;
    item.Data.MarginY = 6;
    // tw and th are the text's extent; the bounds must be 3 larger in each direction.
    const TTextExtent e = TextExtent(item.Font, TAnnoDraw(item).GetText());
    const int tw = e.Width, th = e.Height;
    const struct {
        ScreenRect workArea;
        int position, x, y;
    } cases[] = {
        {{0, 0, 1024, 768}, 4, -4 + 1024 - tw, 6 + 768 - th},
        {{0, 0, 1024, 740}, 4, -4 + 1024 - tw, 6 + 768 - th - 26},
        {{0, 40, 1024, 768}, 1, -4, 6 + 768 - th - 38}, // top bar lifts the bottom too
        {{0, 40, 1024, 768}, 0, -4, 6},
        {{0, 40, 1024, 768}, 2, -4 + (1024 - tw) / 2, 6 + (768 - th) / 2},
        {{60, 0, 1024, 768}, 4, -4 + 1024 - tw - 58, 6 + 768 - th}, // left bar: left
        {{0, 0, 964, 768}, 3, -4 + 1024 - tw - 58, 6},
        {{60, 0, 1024, 768}, 1, -4, 6 + 768 - th},
    };
    // For the date, a bar moves the side away from it: a top bar of 40 leaves position 0 at y 6
    // but lifts bottom-anchored text by 38. Left and right bars of 60 both move right-anchored
    // text left by 58, and position 1 stays at x -4.
    for (const auto& c : cases) {
        UseWorkArea(c.workArea);
        item.Data.Position = uint8_t(c.position);
        const TRect32 r = TAnnoDraw(item).GetBounds();
        EXPECT_EQ(r.Left, c.x) << c.position;
        EXPECT_EQ(r.Top, c.y) << c.position;
        EXPECT_EQ(r.Right - r.Left, tw + 3);
        EXPECT_EQ(r.Bottom - r.Top, th + 3);
    }
}

TEST_F(DateDrawing, SampleIsTheTextsSize) {
    TAnnoItem& item = NewItem();
    BitmapPtr sample = Plain(10, 10, 0x000000);
    // DrawSample resizes the 10x10 target to the text's extent plus 3.
    TAnnoDraw(item).DrawSample(sample);
    const TTextExtent e = TextExtent(item.Font, TAnnoDraw(item).GetText());
    EXPECT_EQ(mtgdi_width(sample.get()), e.Width + 3);
    EXPECT_EQ(mtgdi_height(sample.get()), e.Height + 3);
    EXPECT_GT(InkOf(sample.get(), 0xFFFFFF).count, 0);
}

TEST_F(DateDrawing, BadInputDrawsWhatItCanAndNeverCrashes) {
    const struct {
        const char* what;
        int size, marginX, marginY, format;
        const char* font;
    } cases[] = {
        {"margins far off the picture", 24, 32767, -32768, MT_PF24, "ＭＳ ゴシック"},
        {"half off the picture", 24, -30, -10, MT_PF24, "ＭＳ ゴシック"},
        {"no such font", 20, 0, 0, MT_PF24, "No Such Font At All"},
        {"size 255", 255, 0, 0, MT_PF24, "ＭＳ Ｐゴシック"},
        {"size 0", 0, 0, 0, MT_PF24, ""},
        {"8-bit target", 20, 0, 0, MT_PF8, "ＭＳ 明朝"},
        {"1-bit target", 20, 0, 0, MT_PF1, "ＭＳ 明朝"},
    };
    // Each case is drawn both directly and layered, with a shadow. Only the absence of exceptions
    // and the unchanged width are checked.
    for (const auto& c : cases)
        for (const bool layered : {false, true}) {
            TAnnoItem& item = NewItem();
            item.Font.Size = c.size;
            item.Font.Name = c.font;
            // Margins are int16_t, so 32767 and -32768 are the extreme values.
            item.Data.MarginX = int16_t(c.marginX);
            item.Data.MarginY = int16_t(c.marginY);
            item.SetOption(toAlphaChannel, layered);
            item.SetOption(toDrawShadow, true);
            BitmapPtr target = Plain(120, 40, 0x000000, c.format);
            EXPECT_NO_THROW(TAnnoDraw(item).Draw(target)) << c.what;
            EXPECT_EQ(mtgdi_width(target.get()), 120) << c.what;
        }
}

// A layered text far wider than any picture: the part on the picture is drawn.
TEST_F(DateDrawing, ALayeredTextWiderThanAnyPictureDrawsWhatFits) {
    TAnnoItem& item = NewItem();
    item.Font.Size = 255;
    item.SetOption(toUseFormat, true);
    // 600 W's quoted as a literal. At size 255 the text is many times wider than the 300-pixel
    // target.
    item.FormatString = "'" + std::string(600, 'W') + "'";
    item.SetOption(toAlphaChannel, true);
    item.Font.Color = 0xFFFFFF;
    item.Data.Position = 0;
    BitmapPtr target = Plain(300, 300, 0x000000, MT_PF24);
    ASSERT_NO_THROW(TAnnoDraw(item).Draw(target));
    int lit = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            lit += mtgdi_get_pixel(target.get(), x, y) != 0;
    // More than 1000 non-black pixels shows that the visible part was drawn.
    EXPECT_GT(lit, 1000);
}

TEST(Fonts, TheOldFacesMapToJapaneseFontsThatHaveTheGlyphs) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"}, {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
        {"ＭＳ 明朝", "Noto Serif CJK JP"},         {"MS UI Gothic", "Noto Sans CJK JP"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Families(c.face).toStdString(), c.family) << c.face;
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "Unknown Face"}) {
        TPatternFont font;
        font.Name = face;
        const QFontMetrics metrics(FontOf(font));
        EXPECT_TRUE(metrics.inFontUcs4(0x65E5)) << face; // 日
        // Whatever family is chosen, even for an unknown face, TextExtent must agree with Qt's
        // line height.
        EXPECT_EQ(metrics.height(), TextExtent(font, "日").Height);
    }
}

// ---------------------------------------------------------------- the file name

TEST_F(Decorations, FileNameTextOfAPath) {
    const struct {
        bool fullPath, hideExtension;
        const char* path;
        const char* expected;
    } cases[] = {
        {true, false, "/Pictures/sea.view.jpg", "/Pictures/sea.view.jpg"},
        {true, true, "/Pictures/sea.view.jpg", "/Pictures/sea.view.jpg"},
        {false, false, "/Pictures/sea.view.jpg", "sea.view.jpg"},
        {false, true, "/Pictures/sea.view.jpg", "sea.view"},
        {false, true, "/Pictures/noext", "noext"},
        {false, true, "/Pictures/.jpg", ""},
        {false, true, "/Pictures.d/name", "name"},
        {false, false, "", ""},
    };
    // With toFullPath the path is kept whole, with or without the extension option. Otherwise the
    // last component is kept, and the extension option cuts it at its last dot, so ".jpg" becomes
    // empty and a dot in a folder name is not used.
    for (const auto& c : cases) {
        TDrawNameItem& item = DrawNameList().AddItem();
        item.SetOption(toFullPath, c.fullPath);
        item.SetOption(toHideExtension, c.hideExtension);
        EXPECT_EQ(TDrawFileName(item).TextOf(c.path), c.expected) << c.path;
    }
}

TEST_F(Decorations, ANewFileNamePatternDrawsTheOutlinedPathTopLeft) {
    TDrawNameItem& item = DrawNameList().AddItem();
    item.Font.Size = 20;
    BitmapPtr target = Plain(640, 480, 0x808080);
    // Drawn by name through TPatternDrawing, with the path in the change context. The white ink
    // within 10 pixels of the left and above row 40 places a new pattern top-left.
    TPatternDrawing(pkFileName)
        .DrawByName(item.Name(), target, CurrentChangeContext("/Pictures/海辺.jpg"));
    // Black ink on the grey picture shows the outline around the white text.
    const Ink text = InkOf(target.get(), 0xFFFFFF), frame = InkOf(target.get(), 0x000000);
    ASSERT_GT(text.count, 0);
    EXPECT_LT(text.left, 10);
    EXPECT_LT(text.bottom, 40);
    EXPECT_GT(frame.count, 0);
    // An empty name draws nothing; an empty path draws nothing visible.
    BitmapPtr untouched = Plain(64, 48, 0x808080);
    TPatternDrawing(pkFileName)
        .DrawByName("", untouched, CurrentChangeContext("/Pictures/海辺.jpg"));
    item.SetOption(toAlphaChannel, true);
    // Even layered, an empty path leaves every pixel as it was.
    TPatternDrawing(pkFileName).DrawByName(item.Name(), untouched, CurrentChangeContext(""));
    EXPECT_TRUE(SamePixels(untouched.get(), Plain(64, 48, 0x808080).get()));
}

TEST_F(Decorations, FileNameShadowIsOffsetByThree) {
    TDrawNameItem& item = DrawNameList().AddItem();
    item.Font.Size = 24;
    item.SetOption(toDrawFrame, false);
    item.SetOption(toDrawShadow, true);
    item.SetColor(2, 0x000000FF);
    BitmapPtr target = Plain(600, 100, 0x000000);
    TDrawFileName(item).Draw(target, "/a/Wide Name.png");
    const Ink text = InkOf(target.get(), 0xFFFFFF), shadow = InkOf(target.get(), 0x0000FF);
    // 3 pixels both ways for the file name, against 4 for the date.
    EXPECT_EQ(shadow.right - text.right, 3);
    EXPECT_EQ(shadow.bottom - text.bottom, 3);
}

} // namespace
} // namespace muralto
