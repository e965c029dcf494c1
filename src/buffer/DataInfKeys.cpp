/*
 * Builds one static table of attribute rows and the functions that read, check and write a record
 * through it. Numeric rows reach a field of the packed block through the two lambdas the macro
 * makes, and text rows carry a pointer to a member of TRecordNames that is set through SetName.
 * Every numeric write, including a flag bit or a parsed text, ends in SetAttributeNumber, so the
 * settable test and the range check sit in one place. AttributesText and AttributesHelp walk the
 * same rows in the same order to print values and to describe them.
 */
#include "DataInfKeys.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <cstdio>

namespace muralto {

namespace {

// The three accessors of a row over a field of the record. The record is packed: its
// fields are reached by name, never through a pointer or reference to the member.
#define MURALTO_NUMBER(field)                                                                      \
    [](const TDataInf& d) -> long long { return d.Data.field; },                                   \
        [](TDataInf& d, long long v) { d.Data.field = decltype(d.Data.field)(v); }, nullptr

// Only the double quote and the backslash get a backslash in front, so a"b prints as "a\"b"; every
// other byte is copied unchanged.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The digit count is a minimum width with zero padding: Hex(255, 6) gives 0x0000FF and Hex(5, 2)
// gives 0x05, while a value that needs more digits is written in full.
std::string Hex(long long value, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, value);
    return buffer;
}

} // namespace

const std::vector<TAttributeKey>& AttributeKeys() {
    using F = TAttributeForm;
    // The local static is built on the first call and the same vector is returned after that, so
    // the row pointers handed out by FindAttributeKey stay valid. Numeric rows fill number and
    // setNumber and leave text null. Text rows leave both function pointers null and set text, and
    // the functions below tell the two kinds apart this way.
    static const std::vector<TAttributeKey> keys = {
        {"show", F::Decimal, 0, 4, true,
         "show style: 0 centre, 1 tile, 2 resize and centre, "
         "3 resize and tile, 4 at random",
         MURALTO_NUMBER(ShowStyle)},
        {"resize", F::Decimal, 0, 4, true,
         "resize style: 0 the default, 1 stretch, 2 keep the "
         "aspect, 3 only shrink, 4 at random",
         MURALTO_NUMBER(ResizeStyle)},
        {"date", F::Decimal, 0, 3, true,
         "date: 0 none, 1 the named pattern, 2 at random, "
         "3 the default",
         MURALTO_NUMBER(AnnoDominiType)},
        {"calendar", F::Decimal, 0, 3, true, "calendar: as date", MURALTO_NUMBER(CalenderType)},
        {"filename", F::Decimal, 0, 3, true, "file name: as date",
         MURALTO_NUMBER(DrawFileNameType)},
        {"effect", F::Decimal, 0, 4, true,
         "effects: 0 none, 1 the named effect, 2 the named "
         "pattern, 3 a pattern at random, 4 the default",
         MURALTO_NUMBER(EffectType)},
        {"brightness", F::Decimal, -100, 100, true, "brightness", MURALTO_NUMBER(Brightness)},
        {"contrast", F::Decimal, -100, 100, true, "contrast", MURALTO_NUMBER(Contrast)},
        {"sound", F::Decimal, 0, 1, true, "play the sound", MURALTO_NUMBER(PlaySound)},
        {"flags", F::Hex2, 0, 255, true,
         "bit 0 transparent colour, 1 random texture, "
         "2 random sound, 3 background colour",
         MURALTO_NUMBER(Flags)},
        {"transpos", F::Decimal, 0, 4, true,
         "transparent colour: the pixel of corner 0..3 "
         "(bottom-left, top-left, bottom-right, top-right) or 4 the colour given",
         MURALTO_NUMBER(TransPos)},
        {"transparent", F::Hex6, 0, 0xFFFFFF, true, "transparent colour",
         MURALTO_NUMBER(TransparentColor)},
        {"back", F::Hex6, 0, 0xFFFFFF, true, "background colour", MURALTO_NUMBER(BackColor)},
        {"reserved", F::Decimal, 0, 255, false, "kept as stored", MURALTO_NUMBER(Reserved)},
        {"datepattern", F::Name, 0, 0, true, "date pattern", nullptr, nullptr,
         &TRecordNames::AnnoDominiPattern},
        {"calendarpattern", F::Name, 0, 0, true, "calendar pattern", nullptr, nullptr,
         &TRecordNames::CalenderPattern},
        {"filenamepattern", F::Name, 0, 0, true, "file-name pattern", nullptr, nullptr,
         &TRecordNames::DrawFileNamePattern},
        {"effectpattern", F::Name, 0, 0, true, "effect or effect pattern", nullptr, nullptr,
         &TRecordNames::EffectPattern},
        {"wave", F::Path, 0, 0, true, "sound file", nullptr, nullptr, &TRecordNames::WaveFile},
        {"texture", F::Path, 0, 0, true, "texture picture", nullptr, nullptr,
         &TRecordNames::TextuerFile},
    };
    return keys;
}

#undef MURALTO_NUMBER

// This is a linear, case-sensitive scan over the twenty rows, so "Show" is not found.
const TAttributeKey* FindAttributeKey(const std::string& key) {
    for (const TAttributeKey& row : AttributeKeys())
        if (key == row.key)
            return &row;
    return nullptr;
}

const TAttributeKey& AttributeKey(const std::string& key) {
    const TAttributeKey* row = FindAttributeKey(key);
    if (!row)
        throw Exception("unknown attribute: " + key);
    return *row;
}

const std::vector<TAttributeFlag>& AttributeFlags() {
    // Each entry pairs the name a form binds after "flags:" with its bit number in the flags
    // field.
    static const std::vector<TAttributeFlag> flags = {{"TransColor", difTransColor},
                                                      {"TexRandom", difTexRandom},
                                                      {"SndRandom", difSndRandom},
                                                      {"BackGround", difBackGround}};
    return flags;
}

// Names are compared case-sensitively, so "texrandom" raises.
TDataInfFlag AttributeFlag(const std::string& name) {
    for (const TAttributeFlag& flag : AttributeFlags())
        if (name == flag.name)
            return flag.bit;
    throw Exception("no flag named " + name);
}

long long AttributeNumber(const TDataInf& data, const TAttributeKey& row) {
    // A text row has no number accessor, so asking it for one raises instead of calling a null
    // pointer.
    if (!row.number)
        throw Exception(std::string(row.key) + " is not a number");
    return row.number(data);
}

void SetAttributeNumber(TDataInf& data, const TAttributeKey& row, long long value) {
    // A text row has no setter and "reserved" is not settable, so both raise as unknown;
    // "reserved" can be read but never written here.
    if (!row.setNumber || !row.settable)
        throw Exception(std::string("unknown attribute: ") + row.key);
    // The check comes before the write, so a rejected value leaves the record unchanged; for
    // example, brightness 150 against -100..100 raises.
    if (value < row.low || value > row.high)
        throw Exception(RangeMessage(row.key, row.low, row.high, std::to_string(value)));
    row.setNumber(data, value);
}

void SetAttributeNumber(TDataInf& data, const std::string& key, long long value) {
    SetAttributeNumber(data, AttributeKey(key), value);
}

void SetAttributeFlag(TDataInf& data, TDataInfFlag bit, bool on) {
    const TAttributeKey& flags = AttributeKey("flags");
    // The whole byte is read, one bit is changed and the byte is written back through the row, so
    // the 0..255 check still applies. For example, 0x05 with bit 1 on gives 0x07, and with bit 0
    // off gives 0x04; a bit of 8 or more gives a value above 255 and raises.
    const long long mask = 1LL << bit;
    const long long value = AttributeNumber(data, flags);
    SetAttributeNumber(data, flags, on ? value | mask : value & ~mask);
}

void SetAttributeName(TDataInf& data, const std::string& key, const std::string& text) {
    const TAttributeKey& row = AttributeKey(key);
    if (!row.text)
        throw Exception(key + " is not a name");
    data.SetName(row.text, text);
}

// Numeric rows are always printed and an empty name is skipped, so a record without names gives
// fourteen KEY=VALUE pairs and no quotes.
std::string AttributesText(const TDataInf& data) {
    std::string out;
    for (const TAttributeKey& row : AttributeKeys()) {
        std::string value;
        switch (row.form) {
        case TAttributeForm::Decimal:
            value = std::to_string(row.number(data));
            break;
        case TAttributeForm::Hex2:
            value = Hex(row.number(data), 2);
            break;
        case TAttributeForm::Hex6:
            value = Hex(row.number(data), 6);
            break;
        // Only Name and Path rows reach this branch, and those are the rows whose text member is
        // set.
        default:
            if ((data.Names().*row.text).empty())
                continue;
            value = Quoted(data.Names().*row.text);
            break;
        }
        // The first row is always numeric, so its pair is the one written without a leading space.
        out += (out.empty() ? "" : " ") + std::string(row.key) + "=" + value;
    }
    return out;
}

void SetAttributeText(TDataInf& data, const std::string& key, const std::string& value) {
    const TAttributeKey* row = FindAttributeKey(key);
    // Unlike SetAttributeName, this checks settable first, so "reserved" is refused even before
    // any parsing.
    if (!row || !row->settable)
        throw Exception("unknown attribute: " + key);
    if (row->text) {
        // The value is passed on as given, so an empty value clears that name.
        data.SetName(row->text, value);
        return;
    }
    // When ParseInteger gives no value, a word and an out-of-range number raise with the same
    // range message, which shows the text as typed.
    const std::optional<long long> number = ParseInteger(value, row->low, row->high);
    if (!number)
        throw Exception(RangeMessage(key, row->low, row->high, value));
    SetAttributeNumber(data, *row, *number);
}

// Each row becomes one line indented by two spaces, such as "  brightness (-100..100) brightness";
// the "reserved" line ends with "; not set by buffer set".
std::string AttributesHelp() {
    std::string text;
    for (const TAttributeKey& row : AttributeKeys()) {
        std::string form;
        switch (row.form) {
        case TAttributeForm::Decimal:
            form = std::to_string(row.low) + ".." + std::to_string(row.high);
            break;
        case TAttributeForm::Hex2:
            form = "0xHH";
            break;
        case TAttributeForm::Hex6:
            form = "0xBBGGRR";
            break;
        default:
            form = "\"TEXT\", only when set";
            break;
        }
        text += "  " + std::string(row.key) + " (" + form + ") " + row.help +
                (row.settable ? "" : "; not set by buffer set") + "\n";
    }
    return text;
}

} // namespace muralto
