#include "OptListKeys.h"

#include "base/Errors.h"
#include "base/Numbers.h"

namespace muralto {

namespace {

long long Number(const std::string& key, const std::string& value, long long low, long long high,
                 int base = 0) {
    const std::optional<long long> n = ParseInteger(value, low, high, base);
    if (!n)
        throw Exception(RangeMessage(key, low, high, value));
    return *n;
}

TColor Colour(const std::string& key, const std::string& value) {
    return TColor(Number(key, value, 0, 0xFFFFFFFF));
}

uint8_t Byte(const std::string& key, const std::string& value) {
    return uint8_t(Number(key, value, 0, 255));
}

bool Flag(const std::string& key, const std::string& value) {
    return Number(key, value, 0, 1, 10) != 0;
}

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

bool SetCalendar(TCalenderItem& item, const std::string& key, const std::string& v) {
    static const char* const colours[] = {"today",    "sunday", "monday",   "tuesday", "wednesday",
                                          "thursday", "friday", "saturday", "holiday"};
    for (int c = 0; c < 9; ++c)
        if (key == colours[c]) {
            item.SetColor(3 + c, Colour(key, v));
            return true;
        }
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
    if (key == "format") {
        item.FormatString = v;
        item.SetOption(toUseFormat, true);
    } else if (key == "separator") {
        item.Separator = v;
    } else if (key == "parts") {
        item.SetOption(toUseFormat, false);
        item.SetDatePart(dpShowAD, v.find('y') != std::string::npos);
        item.SetDatePart(dpShowMonth, v.find('m') != std::string::npos);
        item.SetDatePart(dpShowDay, v.find('d') != std::string::npos);
    } else if (key == "layered") {
        item.SetOption(toAlphaChannel, Flag(key, v));
    } else {
        return SetCommon(item, key, v);
    }
    return true;
}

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

} // namespace

const std::vector<TPatternKey>& PatternKeys() {
    const unsigned all = pkCalendar | pkDate | pkFileName;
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
        {"type", pkCalendar, "grid|strip", "the month grid or the strip of days"},
        {"hspace", pkCalendar, "0..255", "pixels between columns"},
        {"vspace", pkCalendar, "0..255", "pixels between rows"},
        {"today", pkCalendar, "0xBBGGRR", "today's colour"},
        {"sunday", pkCalendar, "0xBBGGRR", "Sundays' colour; monday .. saturday likewise"},
        {"monday", pkCalendar, "0xBBGGRR", ""},
        {"tuesday", pkCalendar, "0xBBGGRR", ""},
        {"wednesday", pkCalendar, "0xBBGGRR", ""},
        {"thursday", pkCalendar, "0xBBGGRR", ""},
        {"friday", pkCalendar, "0xBBGGRR", ""},
        {"saturday", pkCalendar, "0xBBGGRR", ""},
        {"holiday", pkCalendar, "0xBBGGRR", "holidays' colour"},
        {"parts", pkDate, "ymd", "the year, month and day shown, with the separator"},
        {"separator", pkDate, "TEXT", "between the parts"},
        {"format", pkDate, "FORMAT", "a date format instead of the parts (see format-date)"},
        {"layered", pkDate | pkFileName, "0|1", "drawn on a layer, so alpha applies"},
        {"fullpath", pkFileName, "0|1", "the whole path, not only the name"},
        {"hideext", pkFileName, "0|1", "without the extension"},
    };
    return keys;
}

bool SetPatternKey(const std::string& kind, TOptionItem& item, const std::string& key,
                   const std::string& value) {
    if (kind == "calendar")
        return SetCalendar(static_cast<TCalenderItem&>(item), key, value);
    if (kind == "date")
        return SetDate(static_cast<TAnnoItem&>(item), key, value);
    if (kind == "filename")
        return SetFileName(static_cast<TDrawNameItem&>(item), key, value);
    return false;
}

std::string PatternKeysHelp() {
    std::string text;
    const std::pair<unsigned, const char*> kinds[] = {
        {pkCalendar | pkDate | pkFileName, "every kind"},
        {pkCalendar, "calendar"},
        {pkDate, "date"},
        {pkFileName, "filename"}};
    for (const auto& [bits, name] : kinds) {
        text += std::string("  ") + name + ":\n";
        for (const TPatternKey& row : PatternKeys()) {
            const bool shared = row.kinds == (pkCalendar | pkDate | pkFileName);
            if (shared != (bits == (pkCalendar | pkDate | pkFileName)) ||
                (!shared && !(row.kinds & bits)))
                continue;
            text += "    " + std::string(row.key) + "=" + row.values +
                    (*row.help ? std::string("  ") + row.help : std::string()) + "\n";
        }
    }
    return text;
}

} // namespace muralto
