/*
 * Wraps a bitmap's pixel memory in a QImage and paints on it with a QPainter, so drawing lands in
 * the bitmap itself. The free functions turn a pattern font into a Qt font (face mapping, points
 * to pixels, style bits) and a colour value into a QColor. FontOf serves both the canvas and
 * TextExtent, so measured and drawn text use the same font.
 */
#include "TextCanvas.h"

#include "compose/MWGraphic.h"

#include <QFontMetrics>
#include <QStringList>

#include <cmath>

namespace muralto {

namespace {

// Case-insensitive, which matters only for the Latin words; full-width characters must match as
// written.
bool Contains(const QString& face, const char* part) {
    return face.contains(QString::fromUtf8(part), Qt::CaseInsensitive);
}

// A font of zero points would draw nothing; the old system took it as its default size.
int PixelSize(int points) {
    const int size = points > 0 ? points : 9;
    // Points to pixels at 96 dpi: 12 points gives 16 pixels, and 0 or less is taken as 9 points,
    // 12 pixels; the floor of 1 keeps the pixel size positive.
    return std::max(1, int(std::lround(size * 96.0 / 72.0)));
}

} // namespace

QString Families(const std::string& face) {
    const QString name = QString::fromStdString(face);
    // The proportional and fixed-pitch Gothic and Mincho faces of the old system, by the
    // words of their names, full-width or not.
    const bool mincho = Contains(name, "明朝") || Contains(name, "mincho");
    const bool gothic = Contains(name, "ゴシック") || Contains(name, "gothic");
    const bool proportional = Contains(name, "Ｐ") || Contains(name, " P") ||
                              Contains(name, "UI") || Contains(name, "ｐ");
    // Mincho is tested first, so a face naming both words maps to the serif font; a name with
    // neither passes through unchanged.
    if (mincho)
        return "Noto Serif CJK JP";
    if (gothic)
        return proportional ? "Noto Sans CJK JP" : "Noto Sans Mono CJK JP";
    return name;
}

QFont FontOf(const TPatternFont& pattern, uint8_t extraStyle) {
    QFont font;
    const QString first = Families(pattern.Name);
    // Later faces stand in for a missing first one and for the glyphs it lacks.
    font.setFamilies({first, "Noto Sans CJK JP", "IPAGothic", "IPAPGothic", "DejaVu Sans"});
    font.setPixelSize(PixelSize(pattern.Size));
    // The extra bits can only add styles to the pattern's own, never remove one.
    const uint8_t style = pattern.Style | extraStyle;
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

TTextExtent TextExtent(const TPatternFont& font, const std::string& text) {
    const QFontMetrics metrics(FontOf(font));
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

QColor ToQColor(TColor colour) {
    // The colour's low byte is red, then green, then blue: 0x0000FF gives pure red; any byte above
    // these three is ignored.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

void ToDrawable(BitmapPtr& bitmap) {
    const int format = mtgdi_format(bitmap.get());
    if (format != MT_PF24 && format != MT_PF32)
        ConvertTo(bitmap, MT_PF24);
}

// The image borrows the bitmap's memory, so pixels are drawn in place; painter_ is declared after
// image_ and so opens on it only once the image exists.
TTextCanvas::TTextCanvas(MTBitmap* bitmap, bool coverage)
    : image_(mtgdi_scanline(bitmap, 0), mtgdi_width(bitmap), mtgdi_height(bitmap),
             mtgdi_stride(bitmap),
             mtgdi_format(bitmap) == MT_PF24 ? QImage::Format_BGR888
             : coverage                      ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_RGB32),
      painter_(&image_) {
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
}

void TTextCanvas::SetFont(const TPatternFont& font, uint8_t extraStyle) {
    painter_.setFont(FontOf(font, extraStyle));
}

void TTextCanvas::TextOut(int x, int y, const std::string& text, TColor colour) {
    if (text.empty())
        return;
    painter_.setPen(ToQColor(colour));
    const QFontMetrics metrics(painter_.font());
    // Qt places text by its baseline, so adding the ascent puts the text's top at y.
    painter_.drawText(x, y + metrics.ascent(), QString::fromStdString(text));
}

void TTextCanvas::TextRect(int left, int top, int right, int bottom, const std::string& text,
                           TColor colour) {
    if (text.empty())
        return;
    painter_.setPen(ToQColor(colour));
    painter_.drawText(QRect(left, top, right - left, bottom - top),
                      Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                      QString::fromStdString(text));
}

void TTextCanvas::Ellipse(int left, int top, int right, int bottom, TColor fill) {
    painter_.setPen(QPen(Qt::black, 1));
    painter_.setBrush(ToQColor(fill));
    // The outline runs inside the rectangle, as a filled ellipse of the old system's does.
    painter_.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    painter_.setBrush(Qt::NoBrush);
}

void TTextCanvas::Fill(TColor colour) {
    painter_.fillRect(image_.rect(), ToQColor(colour));
}

void TTextCanvas::Clear() {
    painter_.save();
    // Source mode writes the transparent colour as it is, where the default mode would blend it
    // and leave every pixel unchanged; save and restore put the default mode back for later
    // drawing.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(image_.rect(), Qt::transparent);
    painter_.restore();
}

} // namespace muralto
