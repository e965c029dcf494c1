/*
 * Renders date and file-name text onto pictures. TTextDraw places a text at the AnchorPoint for
 * its position, shifted off the task bar. It draws the text straight onto the bitmap or, when the
 * alpha option is set, into a transparent 32-bit layer that BlendCoverage merges at the pattern's
 * alpha level. Shadow and the four-pixel outline are drawn before the main text so the text stays
 * on top. TAnnoDraw builds a date format from the item, formats the change's moment with it and
 * hands the text to a TTextDraw made from the item.
 */
#include "ADDraw.h"

#include "TextCanvas.h"
#include "platform/Services.h"
#include "settings/DateFormat.h"

#include <algorithm>
#include <cstring>

namespace muralto {

namespace {

// The outline's four one-pixel offsets around a text origin.
constexpr int kOutline[4][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};

// A bitmap of the new size with the old picture where they overlap and white elsewhere.
void Resize(BitmapPtr& bitmap, int width, int height) {
    ToDrawable(bitmap);
    const int format = mtgdi_format(bitmap.get());
    BitmapPtr resized(mtgdi_create(std::max(1, width), std::max(1, height), format));
    if (!resized)
        throw Exception("見本の画像を作れません（大きすぎるか、メモリ不足）。");
    const int rows = std::min(mtgdi_height(bitmap.get()), mtgdi_height(resized.get()));
    // Only the overlapping bytes of each row are copied: for example, with 24-bit pixels, an old
    // width of 100 and a new width of 60, that is 3 × 60 = 180 bytes; the rest of each row stays
    // white from the memset.
    const int bytes = mtgdi_bits_per_pixel(resized.get()) / 8 *
                      std::min(mtgdi_width(bitmap.get()), mtgdi_width(resized.get()));
    for (int y = 0; y < mtgdi_height(resized.get()); ++y) {
        uint8_t* row = mtgdi_scanline(resized.get(), y);
        std::memset(row, 0xFF, size_t(mtgdi_stride(resized.get())));
        if (y < rows)
            std::memcpy(row, mtgdi_scanline(bitmap.get(), y), size_t(bytes));
    }
    bitmap = std::move(resized);
}

} // namespace

TPoint32 TTextDraw::Position(int tw, int th, int width, int height) const {
    const int p = style_.Position;
    const TPoint32 anchor = AnchorPoint(p, style_.MarginX, style_.MarginY, tw, th, width, height);
    int x = anchor.X, y = anchor.Y;
    // Which side the bar is on is not told apart: a bar at the top also lifts text that
    // stands on the bottom edge.
    const TBarPlacement& bar = bar_;
    if (bar.Active) {
        // Example: with an active 40-pixel bar on edge 0 or 3, positions 1 and 4 (the bottom
        // anchors) move up by 40; an active bar on edge 1 or 2 moves positions 3 and 4 (the right
        // anchors) left by its width.
        if ((bar.Edge == 0 || bar.Edge == 3) && (p == 1 || p == 4))
            y -= bar.Height;
        if ((bar.Edge == 1 || bar.Edge == 2) && (p == 3 || p == 4))
            x -= bar.Width;
    }
    return {x, y};
}

void TTextDraw::Draw(BitmapPtr& bitmap, const std::string& text) {
    ToDrawable(bitmap);
    const TTextExtent e = TextExtent(style_.Font, text);
    const TPoint32 at =
        Position(e.Width, e.Height, mtgdi_width(bitmap.get()), mtgdi_height(bitmap.get()));
    if (Option(toAlphaChannel))
        DrawLayered(bitmap, text, at.X, at.Y);
    else
        DrawDirect(bitmap, text, at.X, at.Y);
}

void TTextDraw::DrawSample(BitmapPtr& bitmap, const std::string& text) {
    const TTextExtent e = TextExtent(style_.Font, text);
    // The extra 3 pixels leave room for the outline and shadow beyond the measured extent;
    // GetBounds adds the same 3, so its box matches the sample's size.
    Resize(bitmap, e.Width + 3, e.Height + 3);
    if (Option(toAlphaChannel))
        DrawLayered(bitmap, text, 0, 0);
    else
        DrawDirect(bitmap, text, 0, 0);
}

TRect32 TTextDraw::GetBounds(const std::string& text) {
    const TTextExtent e = TextExtent(style_.Font, text);
    // Bounds are measured against the screen size kept in the bar placement, so no picture is
    // needed.
    const TPoint32 at = Position(e.Width, e.Height, bar_.ScreenWidth, bar_.ScreenHeight);
    return {at.X, at.Y, at.X + e.Width + 3, at.Y + e.Height + 3};
}

void TTextDraw::DrawDirect(BitmapPtr& bitmap, const std::string& text, int x, int y) {
    const int s = style_.ShadowOffset;
    TTextCanvas canvas(bitmap.get());
    if (Option(toDrawShadow)) {
        const bool italic = Option(toItalicShadow);
        canvas.SetFont(style_.Font, italic ? fsItalic : 0);
        // An italic shadow keeps the text's y and shifts only right by the offset; a plain shadow
        // shifts by the offset on both axes.
        canvas.TextOut(x + s, italic ? y : y + s, text, style_.ShadowColor);
    }
    canvas.SetFont(style_.Font);
    if (Option(toDrawFrame))
        for (const auto& o : kOutline)
            canvas.TextOut(x + o[0], y + o[1], text, style_.FrameColor);
    canvas.TextOut(x, y, text, style_.Font.Color);
}

void TTextDraw::DrawLayered(BitmapPtr& bitmap, const std::string& text, int x, int y) {
    const TTextExtent e = TextExtent(style_.Font, text);
    // Only the part that lands on the picture is made: a text far wider than any picture
    // (a 255-point font, a long format) draws what fits instead of failing the change.
    const int left = std::max(0, -x), top = std::max(0, -y);
    // Example: a text 500 wide at x = -100 on an 800-wide picture gives left = 100 and width =
    // min(520, 900) - 100 = 420. The 20 extra pixels leave room for the outline and shadow.
    const int width = std::min(e.Width + 20, mtgdi_width(bitmap.get()) - x) - left;
    const int height = std::min(e.Height + 20, mtgdi_height(bitmap.get()) - y) - top;
    // A text that lies wholly off the picture draws nothing and raises no error.
    if (width < 1 || height < 1)
        return;
    BitmapPtr image(mtgdi_create(width, height, MT_PF32));
    if (!image)
        throw Exception("文字の画像を作れません（大きすぎるか、メモリ不足）。");
    {
        const int s = style_.ShadowOffset;
        TTextCanvas canvas(image.get(), true);
        canvas.Clear();
        // The shadow's origin is (3, 0) in the layer; the outline's left and top pixels
        // fall outside it.
        if (Option(toDrawShadow)) {
            const bool italic = Option(toItalicShadow);
            canvas.SetFont(style_.Font, italic ? fsItalic : 0);
            canvas.TextOut(3 + s - left, (italic ? 0 : s) - top, text, style_.ShadowColor);
        }
        canvas.SetFont(style_.Font);
        if (Option(toDrawFrame))
            for (const auto& o : kOutline)
                canvas.TextOut(o[0] - left, o[1] - top, text, style_.FrameColor);
        canvas.TextOut(-left, -top, text, style_.Font.Color);
    }
    // The layer is placed at the clipped origin, so the part cut off on the left and top stays off
    // the picture.
    BlendCoverage(bitmap, std::move(image), style_.AlphaLevel, x + left, y + top);
}

std::string TAnnoDraw::Format() const {
    // A format string, when selected, wins. Otherwise the chosen parts are joined by the
    // separator: year, month and day with "/" give "yyyy/m/d", month alone gives "m", and no parts
    // give an empty format.
    if (item_.Option(toUseFormat))
        return item_.FormatString;
    std::string format;
    if (item_.DatePart(dpShowAD))
        format += "yyyy";
    if (item_.DatePart(dpShowMonth))
        format += (format.empty() ? "" : item_.Separator) + "m";
    if (item_.DatePart(dpShowDay))
        format += (format.empty() ? "" : item_.Separator) + "d";
    return format;
}

std::string TAnnoDraw::GetText() const {
    return FormatDateTime(Format(), context_.moment);
}

TTextDraw TAnnoDraw::Renderer() {
    return TTextDraw(TextStyleOf(item_, 4), BarPlacementOf(context_));
}

void TAnnoDraw::Draw(BitmapPtr& bitmap) {
    Renderer().Draw(bitmap, GetText());
}

void TAnnoDraw::DrawSample(BitmapPtr& bitmap) {
    Renderer().DrawSample(bitmap, GetText());
}

TRect32 TAnnoDraw::GetBounds() {
    return Renderer().GetBounds(GetText());
}

void DrawPattern(BitmapPtr& bitmap, TAnnoItem* item, const TChangeContext& context) {
    // A null item draws nothing.
    if (item)
        TAnnoDraw(*item, context).Draw(bitmap);
}

} // namespace muralto
