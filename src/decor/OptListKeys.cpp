/*
 * Maps text keys onto pattern items and back. SetPatternKey parses a value and writes it into the
 * item's font, record or strings, and PatternKeyValue renders the current value in the same
 * syntax. PatternKeys and PatternKeysHelp describe the accepted keys for each kind. Each kind
 * tries its own keys first and falls back to the shared ones. A false result means the key is
 * unknown, while a bad value throws before the item changes. The item is cast by the kind that is
 * passed in, so the kind must match the item's class.
 */
#include "OptListKeys.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <cstdio>
#include <utility>

namespace muralto {

namespace {

// Parses through ParseInteger with the given bounds and base, and turns a failure into an
// exception carrying RangeMessage's text.
long long Number(const std::string& key, const std::string& value, long long low, long long high,
                 int base = 0) {
    const std::optional<long long> n = ParseInteger(value, low, high, base);
    if (!n)
        throw Exception(RangeMessage(key, low, high, value));
    return *n;
}

// Any 32-bit value is taken; no bits are masked.
TColor Colour(const std::string& key, const std::string& value) {
    return TColor(Number(key, value, 0, 0xFFFFFFFF));
}

uint8_t Byte(const std::string& key, const std::string& value) {
    return uint8_t(Number(key, value, 0, 255));
}

// Base 10 with range 0..1, so only the values 0 and 1 pass.
bool Flag(const std::string& key, const std::string& value) {
    return Number(key, value, 0, 1, 10) != 0;
}

// Splits on commas and ORs the bits: "bold,italic" gives 3. Empty words and "regular" add nothing,
// so "" and "bold,,regular" are accepted. Any other word throws before a bit is stored.
uint8_t StyleBits(const std::string& value) {
    uint8_t style = 0;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t end = value.find(',', start);
        const std::string word = value.substr(start, end - start);
        if (word == "bold")
            style |= fsBold;
        else if (word == "italic")
            style |= fsItalic;
        else if (word == "underline")
            style |= fsUnderline;
        else if (word == "strikeout")
            style |= fsStrikeOut;
        else if (!word.empty() && word != "regular")
            throw Exception("style takes bold,italic,underline,strikeout or regular");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return style;
}

// The keys every kind shares, on the item's font and record.
template <class Item> bool SetCommon(Item& item, const std::string& key, const std::string& v) {
    // The first matching key writes its value and returns true; an unknown key returns false.
    // Frame, shadow and italic shadow use bits 0, 2 and 3, which are the same in the calendar and
    // text option enums, so one code serves every kind.
    auto& r = item.Data;
    if (key == "font")
        item.Font.Name = v;
    else if (key == "size")
        item.Font.Size = int(Number(key, v, 0, 255));
    else if (key == "style")
        item.Font.Style = StyleBits(v);
    else if (key == "color")
        item.SetColor(0, Colour(key, v));
    else if (key == "frame")
        item.SetOption(0, Flag(key, v));
    else if (key == "framecolor")
        item.SetColor(1, Colour(key, v));
    else if (key == "shadow")
        item.SetOption(2, Flag(key, v));
    else if (key == "italicshadow")
        item.SetOption(3, Flag(key, v));
    else if (key == "shadowcolor")
        item.SetColor(2, Colour(key, v));
    else if (key == "alpha")
        r.AlphaLevel = Byte(key, v);
    else if (key == "position")
        r.Position = Byte(key, v);
    else if (key == "marginx")
        r.MarginX = int16_t(Number(key, v, -32767, 32767, 10));
    else if (key == "marginy")
        r.MarginY = int16_t(Number(key, v, -32767, 32767, 10));
    else
        return false;
    return true;
}

// The nine day colours map to colour indexes 3..11 in list order: "sunday" is c = 1, which gives
// index 4.
bool SetCalendar(TCalenderItem& item, const std::string& key, const std::string& v) {
    static const char* const colours[] = {"today",    "sunday", "monday",   "tuesday", "wednesday",
                                          "thursday", "friday", "saturday", "holiday"};
    for (int c = 0; c < 9; ++c)
        if (key == colours[c]) {
            item.SetColor(3 + c, Colour(key, v));
            return true;
        }
    // "type" takes grid (0), strip (1) or any byte as a number.
    if (key == "type")
        item.Data.DrawType = v == "grid" ? 0 : v == "strip" ? 1 : Byte(key, v);
    else if (key == "hspace")
        item.Data.HSpace = Byte(key, v);
    else if (key == "vspace")
        item.Data.VSpace = Byte(key, v);
    else
        return SetCommon(item, key, v);
    return true;
}

bool SetDate(TAnnoItem& item, const std::string& key, const std::string& v) {
    // A format also switches the pattern over to it, and parts switch it back, so whichever of the
    // two is set last decides.
    if (key == "format") {
        item.FormatString = v;
        item.SetOption(toUseFormat, true);
    } else if (key == "separator") {
        item.Separator = v;
    } else if (key == "parts") {
        item.SetOption(toUseFormat, false);
        // Each letter that is present sets its bit and each absent one clears it: "yd" shows the
        // year and day without the month.
        item.SetDatePart(dpShowAD, v.find('y') != std::string::npos);
        item.SetDatePart(dpShowMonth, v.find('m') != std::string::npos);
        item.SetDatePart(dpShowDay, v.find('d') != std::string::npos);
    } else if (key == "useformat") {
        item.SetOption(toUseFormat, Flag(key, v));
    } else if (key == "layered") {
        item.SetOption(toAlphaChannel, Flag(key, v));
    } else {
        return SetCommon(item, key, v);
    }
    return true;
}

// toHideExtension is the same bit 4 as the date patterns' toUseFormat, and each kind reads only
// its own meaning.
bool SetFileName(TDrawNameItem& item, const std::string& key, const std::string& v) {
    if (key == "fullpath")
        item.SetOption(toFullPath, Flag(key, v));
    else if (key == "hideext")
        item.SetOption(toHideExtension, Flag(key, v));
    else if (key == "layered")
        item.SetOption(toAlphaChannel, Flag(key, v));
    else
        return SetCommon(item, key, v);
    return true;
}

// At least six uppercase hex digits: 255 gives "0x0000FF".
std::string Hex(TColor colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", unsigned(colour));
    return text;
}

// The reverse of StyleBits in a fixed order: 3 gives "bold,italic" and 0 gives "regular", and both
// parse back to the same bits.
std::string StyleText(uint8_t style) {
    std::string text;
    const std::pair<uint8_t, const char*> words[] = {{fsBold, "bold"},
                                                     {fsItalic, "italic"},
                                                     {fsUnderline, "underline"},
                                                     {fsStrikeOut, "strikeout"}};
    for (const auto& [bit, word] : words)
        if (style & bit)
            text += (text.empty() ? "" : ",") + std::string(word);
    return text.empty() ? "regular" : text;
}

// Mirrors SetCommon key by key; an unknown key gives an empty string.
template <class Item> std::string CommonValue(const Item& item, const std::string& key) {
    const auto& r = item.Data;
    if (key == "font")
        return item.Font.Name;
    if (key == "size")
        return std::to_string(item.Font.Size);
    if (key == "style")
        return StyleText(item.Font.Style);
    if (key == "color")
        return Hex(item.Color(0));
    if (key == "frame")
        return item.Option(0) ? "1" : "0";
    if (key == "framecolor")
        return Hex(item.Color(1));
    if (key == "shadow")
        return item.Option(2) ? "1" : "0";
    if (key == "italicshadow")
        return item.Option(3) ? "1" : "0";
    if (key == "shadowcolor")
        return Hex(item.Color(2));
    if (key == "alpha")
        return std::to_string(r.AlphaLevel);
    if (key == "position")
        return std::to_string(r.Position);
    if (key == "marginx")
        return std::to_string(r.MarginX);
    if (key == "marginy")
        return std::to_string(r.MarginY);
    return {};
}

// Day colours are read through the same 3 + c indexes that SetCalendar writes.
std::string CalendarValue(const TCalenderItem& item, const std::string& key) {
    static const char* const colours[] = {"today",    "sunday", "monday",   "tuesday", "wednesday",
                                          "thursday", "friday", "saturday", "holiday"};
    for (int c = 0; c < 9; ++c)
        if (key == colours[c])
            return Hex(item.Color(3 + c));
    // Types above 1 are printed as numbers, which SetCalendar's Byte path reads back.
    if (key == "type")
        return item.Data.DrawType == 0   ? "grid"
               : item.Data.DrawType == 1 ? "strip"
                                         : std::to_string(item.Data.DrawType);
    if (key == "hspace")
        return std::to_string(item.Data.HSpace);
    if (key == "vspace")
        return std::to_string(item.Data.VSpace);
    return CommonValue(item, key);
}

std::string DateValue(const TAnnoItem& item, const std::string& key) {
    if (key == "format")
        return item.FormatString;
    if (key == "separator")
        return item.Separator;
    // Built in y, m, d order whatever order was set, so parts "dy" read back as "yd".
    if (key == "parts")
        return std::string(item.DatePart(dpShowAD) ? "y" : "") +
               (item.DatePart(dpShowMonth) ? "m" : "") + (item.DatePart(dpShowDay) ? "d" : "");
    if (key == "useformat")
        return item.Option(toUseFormat) ? "1" : "0";
    if (key == "layered")
        return item.Option(toAlphaChannel) ? "1" : "0";
    return CommonValue(item, key);
}

std::string FileNameValue(const TDrawNameItem& item, const std::string& key) {
    if (key == "fullpath")
        return item.Option(toFullPath) ? "1" : "0";
    if (key == "hideext")
        return item.Option(toHideExtension) ? "1" : "0";
    if (key == "layered")
        return item.Option(toAlphaChannel) ? "1" : "0";
    return CommonValue(item, key);
}

} // namespace

// The table is built once, on the first call. kinds holds KindBit values OR-ed together, and the
// row order is the order in which the help lists the keys.
const std::vector<TPatternKey>& PatternKeys() {
    const unsigned all = KindBit(pkCalendar) | KindBit(pkDate) | KindBit(pkFileName);
    const unsigned calendar = KindBit(pkCalendar), date = KindBit(pkDate),
                   fileName = KindBit(pkFileName);
    static const std::vector<TPatternKey> keys = {
        {"font", all, "FACE", "the font's face"},
        {"size", all, "0..255", "the font's size in points"},
        {"style", all, "bold,italic,underline,strikeout", "the font's style, or regular"},
        {"color", all, "0xBBGGRR", "the text's colour"},
        {"frame", all, "0|1", "an outline around the text"},
        {"framecolor", all, "0xBBGGRR", "the outline's colour"},
        {"shadow", all, "0|1", "a shadow"},
        {"italicshadow", all, "0|1", "the shadow slanted"},
        {"shadowcolor", all, "0xBBGGRR", "the shadow's colour"},
        {"alpha", all, "0..255", "0 opaque .. 255 invisible (dates and names: when layered)"},
        {"position", all, "0..4",
         "0 top-left, 1 bottom-left, 2 centre, 3 top-right, 4 bottom-right; strips 0 left, "
         "1 right, 2 top, 3 bottom"},
        {"marginx", all, "-32767..32767", "pixels from the anchor, across"},
        {"marginy", all, "-32767..32767", "pixels from the anchor, down"},
        {"type", calendar, "grid|strip", "the month grid or the strip of days"},
        {"hspace", calendar, "0..255", "pixels between columns"},
        {"vspace", calendar, "0..255", "pixels between rows"},
        {"today", calendar, "0xBBGGRR", "today's colour"},
        {"sunday", calendar, "0xBBGGRR", "Sundays' colour; monday .. saturday likewise"},
        {"monday", calendar, "0xBBGGRR", ""},
        {"tuesday", calendar, "0xBBGGRR", ""},
        {"wednesday", calendar, "0xBBGGRR", ""},
        {"thursday", calendar, "0xBBGGRR", ""},
        {"friday", calendar, "0xBBGGRR", ""},
        {"saturday", calendar, "0xBBGGRR", ""},
        {"holiday", calendar, "0xBBGGRR", "holidays' colour"},
        {"parts", date, "ymd", "the year, month and day shown, with the separator"},
        {"separator", date, "TEXT", "between the parts"},
        {"format", date, "FORMAT", "a date format instead of the parts (see format-date)"},
        {"useformat", date, "0|1", "the format (1) or the parts (0); format= and parts= set it"},
        {"layered", date | fileName, "0|1", "drawn on a layer, so alpha applies"},
        {"fullpath", fileName, "0|1", "the whole path, not only the name"},
        {"hideext", fileName, "0|1", "without the extension"},
    };
    return keys;
}

// An unknown kind writes nothing and returns false.
bool SetPatternKey(TPatternKind kind, TOptionItem& item, const std::string& key,
                   const std::string& value) {
    switch (kind) {
    case pkCalendar:
        return SetCalendar(static_cast<TCalenderItem&>(item), key, value);
    case pkDate:
        return SetDate(static_cast<TAnnoItem&>(item), key, value);
    case pkFileName:
        return SetFileName(static_cast<TDrawNameItem&>(item), key, value);
    default:
        return false;
    }
}

// An unknown kind gives an empty string, as an unknown key does.
std::string PatternKeyValue(TPatternKind kind, const TOptionItem& item, const std::string& key) {
    switch (kind) {
    case pkCalendar:
        return CalendarValue(static_cast<const TCalenderItem&>(item), key);
    case pkDate:
        return DateValue(static_cast<const TAnnoItem&>(item), key);
    case pkFileName:
        return FileNameValue(static_cast<const TDrawNameItem&>(item), key);
    default:
        return {};
    }
}

// Groups the rows under four headings. Rows that every kind shares appear only under "every kind",
// and the others appear under each kind whose bit they carry, so "layered" is listed under both
// date and filename.
std::string PatternKeysHelp() {
    std::string text;
    const unsigned all = KindBit(pkCalendar) | KindBit(pkDate) | KindBit(pkFileName);
    const std::pair<unsigned, const char*> kinds[] = {{all, "every kind"},
                                                      {KindBit(pkCalendar), "calendar"},
                                                      {KindBit(pkDate), "date"},
                                                      {KindBit(pkFileName), "filename"}};
    for (const auto& [bits, name] : kinds) {
        text += std::string("  ") + name + ":\n";
        for (const TPatternKey& row : PatternKeys()) {
            // Under the shared heading only shared rows pass; under a kind's heading only unshared
            // rows with that kind's bit pass.
            const bool shared = row.kinds == all;
            if (shared != (bits == all) || (!shared && !(row.kinds & bits)))
                continue;
            // Rows with empty help, such as monday, print only key=values.
            text += "    " + std::string(row.key) + "=" + row.values +
                    (*row.help ? std::string("  ") + row.help : std::string()) + "\n";
        }
    }
    return text;
}

} // namespace muralto
