/*
 * Keeps the program's settings in the registry under kProductKey, one key per group, through a
 * single table of ValueRow entries built once by BuildTable. Each row binds a stored name and
 * subkey to a field of TSetting, or of the shared TFormatNames, and to a kind that reads, writes,
 * shows, parses and checks it. Load reads every row and snapshots each field's bytes; Save writes
 * only rows whose bytes differ from that snapshot, and Refresh rereads only rows this process has
 * not changed. The same table serves the by-name text, number and flag accessors and the check
 * SettingsImportCheck applies to each imported value.
 */
#include "Options.h"

#include "QXReg.h"
#include "base/Current.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "desktop/DeskTop.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Priority.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>

namespace muralto {

// The root of everything stored: the boot count sits directly under it, the group list under its
// "Users" subkey, and each group's settings under a subkey named after the group.
const char* const kProductKey = "Software\\Heliodor\\Muralto";
// Each name serves as the value name under "Setting\GDS" and, with "Edit" appended, as the object
// name of its line edit in the format editor.
const std::array<TFormatField, 8> kFormatFields = {{
    {"DateSeparator", &TFormatNames::DateSeparator},
    {"ShortDateFormat", &TFormatNames::ShortDateFormat},
    {"LongDateFormat", &TFormatNames::LongDateFormat},
    {"TimeSeparator", &TFormatNames::TimeSeparator},
    {"TimeAMString", &TFormatNames::TimeAMString},
    {"TimePMString", &TFormatNames::TimePMString},
    {"ShortTimeFormat", &TFormatNames::ShortTimeFormat},
    {"LongTimeFormat", &TFormatNames::LongTimeFormat},
}};

const char* const kToolButtonNames[13] = {"非表示",
                                          "終了",
                                          "タイマー常駐",
                                          "ターボモード",
                                          "壁紙変更",
                                          "ファイル登録ウインドウ",
                                          "オプションダイアログ",
                                          "デフォルト設定ダイアログ",
                                          "カレンダー描画パターン",
                                          "西暦描画パターン",
                                          "ファイル名描画パターン",
                                          "実行エフェクトパターン",
                                          "フォルダ監視"};

// Short month names default to "1" to "12" and long ones to "1月" to "12月".
TFormatNames::TFormatNames()
    : ShortDayNames{"日", "月", "火", "水", "木", "金", "土"}, LongDayNames{"日曜日", "月曜日",
                                                                            "火曜日", "水曜日",
                                                                            "木曜日", "金曜日",
                                                                            "土曜日"},
      CalendarDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"} {
    for (int m = 0; m < 12; ++m) {
        ShortMonthNames[size_t(m)] = std::to_string(m + 1);
        LongMonthNames[size_t(m)] = std::to_string(m + 1) + "月";
    }
}

// The TFormatNames that Current supplies; the date rows of the table and the format editor both
// work on it.
TFormatNames& FormatNames() {
    return Current<TFormatNames>("the date names");
}

namespace {

// ---------------------------------------------------------------- the value table

// One stored value: where it lives, its kind, and what the kind does with its field: read
// it from the store (a missing value takes the default), write it, show it as text and take
// it from text, snapshot its bytes (to tell whether it changed since it was read), assign
// its default (for ResetDefaults, when reset is set) and judge a value of an import.
struct ValueRow {
    // Relative to the group's key, for example "Setting\Window".
    const char* subkey;
    std::string name;
    char kind; // see TSettingInfo
    // The sizeof of the field's type. BinaryKind checks imports against it, and the flag functions
    // take their bit limit from it, so 2 bytes allow bits 0 to 15.
    size_t size;
    // Whether ResetDefaults assigns this row's default.
    bool reset;
    std::function<void(TQXRegistry&, TSetting&)> read;
    std::function<void(TQXRegistry&, TSetting&)> write;
    std::function<std::string(TSetting&)> text;
    std::function<void(TSetting&, const std::string&)> fromText;
    std::function<std::string(TSetting&)> bytes;
    std::function<void(TSetting&)> assignDefault;
    std::function<std::string(const RegistryValue&)> problem;
    // Binary values only: the field as zero bytes.
    std::function<void(TSetting&)> zero;
    // Fields that hold one number (a dword, a byte, a signed byte of the old layout): the
    // number, and the number stored (clamped to the field and its range).
    std::function<int64_t(TSetting&)> number;
    std::function<void(TSetting&, int64_t)> setNumber;
    // The values a number may take where the program relies on them (the dialogs offer
    // exactly these, and an import is held to the highest), and a flag set's named bits.
    std::optional<TSettingRange> range;
    std::span<const TSettingFlag> flags;
};

// What a row may say beyond its place and kind.
struct RowLimits {
    std::optional<TSettingRange> range;
    std::span<const TSettingFlag> flags;
};

// Built once with TSetting::WithDefaults; every Field row reads its default from the matching
// member of this object.
const TSetting& Pristine() {
    static const TSetting pristine{TSetting::WithDefaults{}};
    return pristine;
}

// Default-built names, the defaults of the day and month rows.
const TFormatNames& PristineNames() {
    static const TFormatNames names;
    return names;
}

// Parses text as an integer from low to high; text that is outside that range or is not a number
// raises, with RangeMessage's text.
long long WholeNumber(const std::string& name, const std::string& text, long long low,
                      long long high) {
    const std::optional<long long> v = ParseInteger(text, low, high);
    if (!v)
        throw Exception(RangeMessage(name, low, high, text));
    return *v;
}

// A row's own range replaces only the upper bound; the lower bound stays the kind's. For Hour,
// with range 0 to 23, a dword 30 gives "out of range (0 to 23)", and a text value gives "must be a
// dword".
std::string IntegerProblem(const ValueRow& row, const RegistryValue& value, int64_t lowest,
                           int64_t highest) {
    if (value.type != ValueType::Integer)
        return "must be a dword";
    const int64_t v = value.AsInteger();
    const int64_t high = row.range ? row.range->high : highest;
    if (v < lowest || v > high)
        return "out of range (" + std::to_string(lowest) + " to " + std::to_string(high) + ")";
    return "";
}

// The field's bytes as they lie in memory, used only for the change snapshots.
std::string RawBytes(const void* field, size_t size) {
    return std::string(static_cast<const char*>(field), size);
}

// The kinds. Each says how a field of its type is read, written, shown and taken.

// Whole numbers kept as dwords. Text may spell any 32-bit pattern of the field (an
// integer's high values as unsigned); an import is held to the field's own range.
template <class T, char Letter, long long TextLow, long long TextHigh, int64_t Low, int64_t High>
struct NumberKind {
    static constexpr char letter = Letter;
    // def is passed to the read as its default.
    static void Read(TQXRegistry& r, const ValueRow& row, T& v, const T& def) {
        v = T(r.ReadInteger(row.subkey, row.name, def));
    }
    static void Write(TQXRegistry& r, const ValueRow& row, const T& v) {
        r.WriteInteger(row.subkey, row.name, v);
    }
    static std::string Text(const T& v) { return std::to_string(v); }
    static void FromText(const ValueRow& row, T& v, const std::string& text) {
        // The text range may be wider than the field: for IntKind, "4294967295" is accepted and
        // stored as -1 by the conversion to int32_t.
        v = T(WholeNumber(row.name, text, TextLow, TextHigh));
    }
    // Imports are checked against Low and High, which for IntKind stop at INT32_MAX, unlike the
    // text.
    static std::string Problem(const ValueRow& row, const RegistryValue& value) {
        return IntegerProblem(row, value, Low, High);
    }
};
using IntKind = NumberKind<int32_t, 'i', INT32_MIN, UINT32_MAX, INT32_MIN, INT32_MAX>;
using ByteKind = NumberKind<uint8_t, 'b', 0, 255, 0, 255>;

struct BoolKind {
    static constexpr char letter = 'o';
    static void Read(TQXRegistry& r, const ValueRow& row, bool& v, const bool& def) {
        v = r.ReadBool(row.subkey, row.name, def);
    }
    static void Write(TQXRegistry& r, const ValueRow& row, const bool& v) {
        r.WriteBool(row.subkey, row.name, v);
    }
    static std::string Text(const bool& v) { return v ? "1" : "0"; }
    static void FromText(const ValueRow& row, bool& v, const std::string& text) {
        // The text must parse to 0 or 1; anything else raises through WholeNumber.
        v = WholeNumber(row.name, text, 0, 1) != 0;
    }
    static std::string Problem(const ValueRow& row, const RegistryValue& value) {
        return IntegerProblem(row, value, 0, 1);
    }
};

struct TextKind {
    static constexpr char letter = 's';
    static void Read(TQXRegistry& r, const ValueRow& row, std::string& v, const std::string& def) {
        v = r.ReadString(row.subkey, row.name, def);
    }
    static void Write(TQXRegistry& r, const ValueRow& row, const std::string& v) {
        r.WriteString(row.subkey, row.name, v);
    }
    static std::string Text(const std::string& v) { return v; }
    static void FromText(const ValueRow&, std::string& v, const std::string& text) { v = text; }
    static std::string Problem(const ValueRow&, const RegistryValue& value) {
        // Any string value passes; values of other types are refused.
        return value.type == ValueType::String ? "" : "must be a text";
    }
};

// The time of the last change, in days since 1899-12-30.
struct TimeKind {
    static constexpr char letter = 'f';
    static void Read(TQXRegistry& r, const ValueRow& row, double& v, const double&) {
        // A missing time of the last change is now.
        v = r.ReadFloat(row.subkey, row.name, Platform().clock->Now());
    }
    static void Write(TQXRegistry& r, const ValueRow& row, const double& v) {
        r.WriteFloat(row.subkey, row.name, v);
    }
    // Ten decimals of a day resolve about nine microseconds.
    static std::string Text(const double& v) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.10f", v);
        return buffer;
    }
    // strtod must consume the whole text: "45000.5" is taken, while "45000x" and "" raise; strtod
    // skips leading spaces.
    static void FromText(const ValueRow& row, double& v, const std::string& text) {
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        if (text.empty() || *end)
            throw Exception(row.name + " takes a number of days, not \"" + text + "\"");
        v = parsed;
    }
    // A stored time must be a binary value of 8 bytes, the size of the double.
    static std::string Problem(const ValueRow&, const RegistryValue& value) {
        return value.type == ValueType::Binary && value.data.size() == 8 ? ""
                                                                         : "must be 8 hex bytes";
    }
};

// Any field kept as its bytes: flag sets, window bounds, small numbers of the old layout.
struct BinaryKind {
    static constexpr char letter = 'x';
    // Reads exactly sizeof v bytes into the field's memory, so the stored layout is the field's
    // own.
    template <class T> static void Read(TQXRegistry& r, const ValueRow& row, T& v, const T&) {
        r.ReadBinary(row.subkey, row.name, sizeof v, &v);
    }
    template <class T> static void Write(TQXRegistry& r, const ValueRow& row, const T& v) {
        r.WriteBinary(row.subkey, row.name, &v, sizeof v);
    }
    // One lower-case hex pair per byte, in memory order, joined by commas: a 2-byte field holding
    // the bytes 01 and fe gives "01,fe".
    template <class T> static std::string Text(const T& v) {
        std::string out;
        char buffer[8];
        for (size_t i = 0; i < sizeof v; ++i) {
            std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x",
                          unsigned(reinterpret_cast<const uint8_t*>(&v)[i]));
            out += buffer;
        }
        return out;
    }
    // Commas and spaces are dropped first, so "01,fe", "01 fe" and "01fe" are read the same. What
    // remains must be exactly two hex digits per byte, in either case, or the call raises with an
    // example.
    template <class T> static void FromText(const ValueRow& row, T& v, const std::string& text) {
        std::string hex;
        for (const char c : text)
            if (c != ',' && c != ' ')
                hex += c;
        if (hex.size() != sizeof v * 2 ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw Exception(row.name + " takes " + std::to_string(sizeof v) +
                            " bytes as hexadecimal pairs (for example " +
                            std::string(sizeof v > 1 ? "01,fe" : "0a") + "), not \"" + text + "\"");
        auto* bytes = reinterpret_cast<uint8_t*>(&v);
        // Each pair goes to the byte at the same position, the reverse of Text.
        for (size_t i = 0; i < sizeof v; ++i)
            bytes[i] = uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    // A binary value must have exactly the field's size.
    static std::string Problem(const ValueRow& row, const RegistryValue& value) {
        return value.type == ValueType::Binary && value.data.size() == row.size
                   ? ""
                   : "must be " + std::to_string(row.size) + " hex bytes";
    }
};

// A row of a kind over a field reached through at (and its default through def).
template <class Kind, class At, class Def>
ValueRow Row(const char* subkey, std::string name, At at, Def def, bool reset,
             RowLimits limits = {}) {
    using T = std::remove_reference_t<decltype(at(std::declval<TSetting&>()))>;
    // T is the field's type, taken from what at returns for a TSetting.
    ValueRow row;
    row.subkey = subkey;
    row.name = std::move(name);
    row.kind = Kind::letter;
    row.size = sizeof(T);
    row.reset = reset;
    row.range = limits.range;
    row.flags = limits.flags;
    // Each function keeps a copy of the row's place, name and range for the store and
    // messages.
    const ValueRow place = row;
    // place was copied before any function was set, so each lambda holds a row without functions
    // rather than a copy of itself.
    row.read = [place, at, def](TQXRegistry& r, TSetting& s) {
        Kind::Read(r, place, at(s), def());
    };
    row.write = [place, at](TQXRegistry& r, TSetting& s) { Kind::Write(r, place, at(s)); };
    row.text = [at](TSetting& s) { return Kind::Text(at(s)); };
    row.fromText = [place, at](TSetting& s, const std::string& text) {
        Kind::FromText(place, at(s), text);
    };
    // The snapshot Save and Refresh use to spot a changed field: text fields compare by their
    // content, others by their raw bytes.
    row.bytes = [at](TSetting& s) {
        if constexpr (std::is_same_v<T, std::string>)
            return at(s);
        else
            return RawBytes(&at(s), sizeof(T));
    };
    // def is called at each use, so a row whose def reads the value in use assigns that value.
    row.assignDefault = [at, def](TSetting& s) { at(s) = def(); };
    row.problem = [place](const RegistryValue& value) { return Kind::Problem(place, value); };
    // Only binary fields get zero; the TSetting constructor uses it to clear them.
    if constexpr (std::is_same_v<Kind, BinaryKind>)
        row.zero = [at](TSetting& s) { std::memset(static_cast<void*>(&at(s)), 0, sizeof(T)); };
    // bool counts as integral, so the BoolKind rows get number and setNumber too.
    if constexpr (std::is_integral_v<T>) {
        row.number = [at](TSetting& s) { return int64_t(at(s)); };
        // Without a range of its own a number (a flag set too) takes what its field holds.
        const TSettingRange range = row.range.value_or(
            TSettingRange{std::numeric_limits<T>::min(), std::numeric_limits<T>::max()});
        // setNumber clamps into the overlap of the range and the type: for Hour (0 to 23 in a
        // uint8_t), 300 gives 23 and -5 gives 0.
        row.setNumber = [at, range](TSetting& s, int64_t v) {
            v = std::clamp(v, std::max<int64_t>(range.low, std::numeric_limits<T>::min()),
                           std::min<int64_t>(range.high, std::numeric_limits<T>::max()));
            at(s) = T(v);
        };
    }
    return row;
}

// A row over a member of the settings; the default is a fresh store's value.
template <class Kind, class T>
ValueRow Field(const char* subkey, const char* name, T TSetting::*member, bool reset,
               RowLimits limits = {}) {
    // A Field row reads and writes the named member of the TSetting passed in; its default is that
    // member of Pristine.
    return Row<Kind>(
        subkey, name, [member](TSetting& s) -> T& { return s.*member; },
        [member]() -> const T& { return Pristine().*member; }, reset, limits);
}

// The named bits of the flag sets; bits without a name are not read.
constexpr TSettingFlag kSystemBoolNames[] = {
    {"NoChangeScreenSaver", sbNoChangeScreenSaver},
    {"NoChangeMaximized", sbNoChangeMaximized},
    {"ChangeAtStartup", sbChangeAtStartup},
    {"FileOnlyAtExit", sbFileOnlyAtExit},
    {"TimerResident", sbTimerResident},
    {"Turbo", sbTurbo},
    {"SlowStart", sbSlowStart},
    {"SlowStartOnlyAutoExit", sbSlowStartOnlyAutoExit},
    {"ReduceTo256", sbReduceTo256},
    {"VerticalBar", sbVerticalBar},
    {"ShowMainWindow", sbShowMainWindow},
    {"PlaySound", sbPlaySound},
    {"CalendarDrawn", sbCalendarDrawn},
    {"DefPlaySound", sbDefPlaySound},
    {"DefSoundRandom", sbDefSoundRandom},
    {"DefTextureRandom", sbDefTextureRandom},
    {"DefTransColor", sbDefTransColor},
    {"AutoExit", sbAutoExit},
    {"CacheThumbnails", sbCacheThumbnails},
    {"DefBackColor", sbDefBackColor},
};
constexpr TSettingFlag kFileWindowBoolNames[] = {
    {"ShowProgress", fwShowProgress}, {"Thumbnail", fwThumbnail},
    {"DoubleBuffer", fwDoubleBuffer}, {"NamesOnly", fwNamesOnly},
    {"ActiveLink", fwActiveLink},     {"NoConfirmation", fwNoConfirmation},
};
// The bit numbers are positions within SusiePluginLoad; bits 5 to 7 have no name.
constexpr TSettingFlag kSusiePluginLoadNames[] = {
    {"SusieFolder", 0},  {"ProgramFolder", 1}, {"WindowsFolder", 2},
    {"SystemFolder", 3}, {"PluginFolder", 4},
};
// Bits 0 to 2 and 9 to 15 of DrawOptionSet have no name here.
constexpr TSettingFlag kDrawOptionNames[] = {
    {"DateWithCalendar", 3}, {"DateWithFileName", 4},     {"DateWithEffect", 5},
    {"FileNameWithDate", 6}, {"FileNameWithCalendar", 7}, {"FileNameWithEffect", 8},
};
// A row limited to low..high: SettingRange reports the range, setNumber clamps to it, and an
// import is held to its high.
RowLimits Limited(int64_t low, int64_t high) {
    return {TSettingRange{low, high}, {}};
}
// A flag set: its named bits serve SettingFlagBit, and the number keeps the field's own range.
RowLimits Named(std::span<const TSettingFlag> names) {
    return {std::nullopt, names};
}

// Subkeys under the group's key.
const char* const S = "Setting";
const char* const W = "Setting\\Window";
const char* const P = "Previews";
const char* const G = "Setting\\GDS";

// The rows in table order, which is the order of Load, Save, Refresh, AfterSave and SettingNames.
std::vector<ValueRow> BuildTable() {
    std::vector<ValueRow> t = {
        Field<ByteKind>(S, "Hour", &TSetting::Hour, true, Limited(0, 23)),
        Field<ByteKind>(S, "Minute", &TSetting::Minute, true, Limited(0, 59)),
        Field<ByteKind>(S, "SuspendTime", &TSetting::SuspendTime, true, Limited(20, 240)),
        Field<BinaryKind>(S, "Buttons", &TSetting::Buttons, true),
        Field<BinaryKind>(S, "ButtonsEx", &TSetting::ButtonsEx, true),
        Field<BinaryKind>(S, "SystemBools", &TSetting::SystemBools, true, Named(kSystemBoolNames)),
        Field<BinaryKind>(W, "RegisterFile", &TSetting::RegisterFile, true),
        Field<BinaryKind>(P, "CatalogSize", &TSetting::CatalogSize, true),
        Field<BinaryKind>(W, "PropertyEditer", &TSetting::PropertyEditer, true),
        Field<BinaryKind>(S, "FileWindowBools", &TSetting::FileWindowBools, true,
                          Named(kFileWindowBoolNames)),
        Field<BinaryKind>(W, "MainWindow", &TSetting::MainWindow, true),
        Field<BinaryKind>(S, "EffectTiming", &TSetting::EffectTiming, true),
        Field<BinaryKind>(S, "Resize32Settiing", &TSetting::Resize32Settiing, true, Limited(0, 1)),
        Field<BinaryKind>(W, "ColumnWidth", &TSetting::ColumnWidth, true),
        Field<BinaryKind>(W, "TreeViewWidth", &TSetting::TreeViewWidth, true),
        Field<BinaryKind>(S, "TreeFontStyle", &TSetting::TreeFontStyle, true),
        Field<BinaryKind>(S, "ListFontStyle", &TSetting::ListFontStyle, true),
        Field<TextKind>(S, "TreeViewFontName", &TSetting::TreeViewFontName, true),
        Field<TextKind>(S, "ListViewFontName", &TSetting::ListViewFontName, true),
        Field<IntKind>(S, "TreeViewFontSize", &TSetting::TreeViewFontSize, true),
        Field<IntKind>(S, "ListViewFontSize", &TSetting::ListViewFontSize, true),
        Field<BinaryKind>(S, "DefaultShowStyle", &TSetting::DefaultShowStyle, true, Limited(0, 4)),
        Field<BinaryKind>(S, "DefaultResizeStyle", &TSetting::DefaultResizeStyle, true,
                          Limited(1, 4)),
        Field<BinaryKind>(S, "DefaultCalenderType", &TSetting::DefaultCalenderType, true),
        Field<BinaryKind>(S, "DefaultAnnoDominiType", &TSetting::DefaultAnnoDominiType, true),
        Field<BinaryKind>(S, "DefaultDrawFileNameType", &TSetting::DefaultDrawFileNameType, true),
        Field<BinaryKind>(S, "DefaultWallpeperStyle", &TSetting::DefaultShowStyle, true,
                          Limited(0, 4)),
        Field<BinaryKind>(S, "DefaultEffectType", &TSetting::DefaultEffectType, true),
        Field<TextKind>(S, "DefaultWaveFile", &TSetting::DefaultWaveFile, true),
        Field<TextKind>(S, "DefaultCalenderPattern", &TSetting::DefaultCalenderPattern, true),
        Field<TextKind>(S, "DefaultAnnoDominiPattern", &TSetting::DefaultAnnoDominiPattern, true),
        Field<TextKind>(S, "DefaultDrawFileNamePattern", &TSetting::DefaultDrawFileNamePattern,
                        true),
        Field<TextKind>(S, "DefaultEffectPattern", &TSetting::DefaultEffectPattern, true),
        Field<TextKind>(S, "DefaultTextuerFile", &TSetting::DefaultTextuerFile, false),
        Field<IntKind>(S, "DefaultTransparentColor", &TSetting::DefaultTransparentColor, false),
        Field<BinaryKind>(S, "DefaultTransPos", &TSetting::DefaultTransPos, false, Limited(0, 4)),
        Field<IntKind>(S, "DefaultBackColor", &TSetting::DefaultBackColor, false),
        Field<BinaryKind>(S, "DefaultBrightness", &TSetting::DefaultBrightness, false,
                          Limited(-100, 100)),
        Field<BinaryKind>(S, "DefaultContrast", &TSetting::DefaultContrast, false,
                          Limited(-100, 100)),
        Field<BinaryKind>(S, "SusiePluginLoad", &TSetting::SusiePluginLoad, true,
                          Named(kSusiePluginLoadNames)),
        Field<IntKind>(S, "Calculation", &TSetting::Calculation, false, Limited(0, 1)),
        Field<ByteKind>(S, "ItemClick", &TSetting::ItemClick, true, Limited(0, 2)),
        Field<ByteKind>(P, "IconWidth", &TSetting::IconWidth, true, Limited(32, 255)),
        Field<ByteKind>(P, "IconHeight", &TSetting::IconHeight, true, Limited(32, 255)),
        Field<ByteKind>(S, "ProcLevel", &TSetting::ProcLevel, true, Limited(1, 11)),
        Field<TimeKind>(S, "LastChangeTime", &TSetting::LastChangeTime, false),
        Field<BoolKind>(P, "StayOnTop", &TSetting::StayOnTop, true),
        Field<BoolKind>(S, "FolderScan", &TSetting::FolderScan, true),
    };
    // The day and month names default to the program's constants.
    auto names = [](std::string key, auto member, size_t index) {
        // These rows read and write FormatNames rather than the TSetting passed in, so every
        // setting object shares them; none of them is reset.
        return Row<TextKind>(
            G, std::move(key),
            [member, index](TSetting&) -> std::string& { return (FormatNames().*member)[index]; },
            [member, index]() -> const std::string& { return (PristineNames().*member)[index]; },
            false);
    };
    // Seven days of three kinds give 21 rows, "SDN1" to "CDN7".
    for (size_t d = 0; d < 7; ++d) {
        const std::string n = std::to_string(d + 1);
        t.push_back(names("SDN" + n, &TFormatNames::ShortDayNames, d));
        t.push_back(names("LDN" + n, &TFormatNames::LongDayNames, d));
        t.push_back(names("CDN" + n, &TFormatNames::CalendarDayNames, d));
    }
    // Twelve months of two kinds give 24 more rows, "SMN1" to "LMN12".
    for (size_t m = 0; m < 12; ++m) {
        const std::string n = std::to_string(m + 1);
        t.push_back(names("SMN" + n, &TFormatNames::ShortMonthNames, m));
        t.push_back(names("LMN" + n, &TFormatNames::LongMonthNames, m));
    }
    // The formats default to the values in use.
    for (const auto& [key, member] : kFormatFields) {
        // A missing stored format therefore leaves the format in use unchanged.
        auto current = [member = member]() -> std::string& { return FormatNames().*member; };
        t.push_back(Row<TextKind>(
            G, key, [current](TSetting&) -> std::string& { return current(); }, current, false));
    }
    const std::vector<ValueRow> tail = {
        Field<TextKind>(S, "PluginFolder", &TSetting::PluginFolder, false),
        Field<TextKind>(S, "DrawPosLastSelFile", &TSetting::DrawPosLastSelFile, false),
        Field<TextKind>(S, "CalenderSampleFile", &TSetting::CalenderSampleFile, false),
        Field<TextKind>(S, "AnnoDominiSampleFile", &TSetting::AnnoDominiSampleFile, false),
        Field<TextKind>(S, "DrawNameSampleFile", &TSetting::DrawNameSampleFile, false),
        Field<BinaryKind>(S, "DrawOptionSet", &TSetting::DrawOptionSet, false,
                          Named(kDrawOptionNames)),
        Field<BinaryKind>(S, "CCache", &TSetting::CCache, true, Limited(0, 120)),
        Field<BinaryKind>(S, "VCache", &TSetting::VCache, true, Limited(0, 120)),
        Field<IntKind>(S, "Quality", &TSetting::Quality, false, Limited(1, 100)),
        Field<IntKind>(W, "TextuerCatalogLeft", &TSetting::TextuerCatalogLeft, false),
        Field<IntKind>(W, "TextuerCatalogHeight", &TSetting::TextuerCatalogHeight, false),
        Field<IntKind>(W, "TextuerCatalogTop", &TSetting::TextuerCatalogTop, false),
        Field<IntKind>(W, "TextuerCatalogWidth", &TSetting::TextuerCatalogWidth, false),
    };
    t.insert(t.end(), tail.begin(), tail.end());
    return t;
}

// Built on first use and kept for the rest of the process.
const std::vector<ValueRow>& Table() {
    static const std::vector<ValueRow> table = BuildTable();
    return table;
}

// A linear search that ignores ASCII case, so "hour" finds "Hour"; an unknown name raises.
const ValueRow& Find(const std::string& name) {
    for (const ValueRow& row : Table())
        if (SameTextAscii(row.name, name))
            return row;
    throw Exception("unknown setting: " + name);
}

// The group list as stored, to tell whether this process changed it.
std::string UsersText(const TUserList& users, const std::string& current) {
    // One line for the current group, then one tab-separated line per group: current "A" with one
    // group "A", user "u" and no comment gives "A\nA\tu\t\n".
    std::string text = current + '\n';
    for (int i = 0; i < users.Count(); ++i) {
        const TUserItem& item = users.Item(i);
        text += item.GroupName() + '\t' + item.UserName + '\t' + item.Comment + '\n';
    }
    return text;
}

// A bit outside 0..highest reads as off.
bool Bit(uint32_t bits, int bit, int highest) {
    return bit >= 0 && bit <= highest && ((bits >> bit) & 1u);
}

// A bit outside 0..highest is ignored; the result is cast back to T, so narrow fields keep their
// type.
template <class T> void SetBit(T& bits, int bit, int highest, bool on) {
    if (bit < 0 || bit > highest)
        return;
    if (on)
        bits = T(bits | (T(1) << bit));
    else
        bits = T(bits & ~(T(1) << bit));
}

// A type equal to self is stored back as 0 in the field itself and then returned: a
// DefaultEffectType of 4 becomes 0, and any other value stays.
uint8_t Folded(uint8_t& type, uint8_t self) {
    if (type == self)
        type = 0;
    return type;
}

std::string UsersKey() {
    return std::string(kProductKey) + "\\Users";
}

// Creates the target, copies the values of from, then recurses into each subkey; from itself is
// left in place.
void CopyKeyTree(Registry& registry, const std::string& from, const std::string& to) {
    registry.CreateKey(RegistryRoot::CurrentUser, to);
    for (const RegistryValue& v : registry.Values(RegistryRoot::CurrentUser, from))
        registry.WriteValue(RegistryRoot::CurrentUser, to, v.name, v.type, v.data);
    for (const std::string& sub : registry.SubKeys(RegistryRoot::CurrentUser, from))
        CopyKeyTree(registry, from + "\\" + sub, to + "\\" + sub);
}

} // namespace

// ---------------------------------------------------------------- TSetting

TSetting::TSetting() {
    // Every binary field starts out as zero bytes.
    for (const ValueRow& row : Table())
        if (row.zero)
            row.zero(*this);
}

// The highest bit allowed is 31 for SystemBools, 7 for FileWindowBools and SusiePluginLoad, and 15
// for DrawOptionSet.
bool TSetting::SystemBool(int bit) const {
    return Bit(SystemBools, bit, 31);
}
void TSetting::SetSystemBool(int bit, bool on) {
    SetBit(SystemBools, bit, 31, on);
}
bool TSetting::FileWindowBool(int bit) const {
    return Bit(FileWindowBools, bit, 7);
}
void TSetting::SetFileWindowBool(int bit, bool on) {
    SetBit(FileWindowBools, bit, 7, on);
}
bool TSetting::SusiePluginLoadBit(int bit) const {
    return Bit(SusiePluginLoad, bit, 7);
}
void TSetting::SetSusiePluginLoadBit(int bit, bool on) {
    SetBit(SusiePluginLoad, bit, 7, on);
}
bool TSetting::DrawOption(int bit) const {
    return Bit(DrawOptionSet, bit, 15);
}
void TSetting::SetDrawOption(int bit, bool on) {
    SetBit(DrawOptionSet, bit, 15, on);
}

// These getters write back to the field: a stored 3 (4 for the effect type) becomes 0.
uint8_t TSetting::GetDefaultCalenderType() {
    return Folded(DefaultCalenderType, 3);
}
uint8_t TSetting::GetDefaultAnnoDominiType() {
    return Folded(DefaultAnnoDominiType, 3);
}
uint8_t TSetting::GetDefaultDrawFileNameType() {
    return Folded(DefaultDrawFileNameType, 3);
}
uint8_t TSetting::GetDefaultEffectType() {
    return Folded(DefaultEffectType, 4);
}

// The group's folder below the writable program folder, ending in a slash.
std::string TSetting::DataFolder() const {
    return WritableProgramFolder() + "Data/" + CurrentUser + "/";
}

std::string TSetting::UserKey() const {
    return std::string(kProductKey) + "\\" + CurrentUser;
}

// Only rows marked reset take their default; the date rows and the other rows marked false keep
// their values. NoSave is cleared, so the next SaveIfAllowed writes again.
void TSetting::ResetDefaults() {
    for (const ValueRow& row : Table())
        if (row.reset)
            row.assignDefault(*this);
    NoSave = false;
}

void TSetting::Load() {
    // Every read below happens inside one transaction, which is committed on both the aborted and
    // the normal path.
    Registry::Transaction transaction(SettingsRegistry());
    TQXRegistry product(RegistryRoot::CurrentUser, kProductKey);
    // BootCount goes up by one at each load. The first load, which finds no stored count, resets
    // the defaults and runs OnFirstBoot.
    BootCount = product.ReadInteger("", "BootCount", 0) + 1;
    if (BootCount == 1) {
        ResetDefaults();
        if (OnFirstBoot)
            OnFirstBoot(*this);
    }
    // The group list is read only when no valid group is chosen yet. LoadUsers raises when no
    // group exists and sets LoadAborted before doing so; a later Load then commits and returns at
    // the next check.
    if (!LoadAborted && (CurrentUser.empty() || !IsValidGroupName(CurrentUser)))
        LoadUsers();
    if (LoadAborted) {
        transaction.Commit();
        return;
    }
    TQXRegistry user(RegistryRoot::CurrentUser, UserKey());
    // A missing ProgramVersion reads as the current version, so OnVersionUp runs only for an older
    // stored version.
    const auto version = uint32_t(user.ReadInteger(S, "ProgramVersion", kProgramVersion));
    if (version < uint32_t(kProgramVersion) && OnVersionUp)
        OnVersionUp(*this, version);
    // The level from before the reads is kept. After the loop, ProcLevel is put back and
    // SetProcLevel applies the stored level, which acts only when the two differ: 9 before and 9
    // stored applies nothing.
    const uint8_t procLevel = ProcLevel;
    LoadedValues.clear();
    MissingValues.clear();
    for (const ValueRow& row : Table()) {
        row.read(user, *this);
        // A value missing from the store has no snapshot, so the next save writes it.
        if (user.ValueExists(row.subkey, row.name))
            LoadedValues[row.name] = row.bytes(*this);
        else
            MissingValues[row.name] = row.bytes(*this);
    }
    const uint8_t stored = ProcLevel;
    ProcLevel = procLevel;
    SetProcLevel(stored);
    // A Calculation of 1 means the work area; any other value means the whole screen.
    DeskTop().SetCalculation(Calculation == 1 ? ctWorkArea : ctScreen);
    transaction.Commit();
    // The store's data version is remembered for RefreshIfChangedElsewhere.
    SeenDataVersion = SettingsRegistry().DataVersion();
}

void TSetting::LoadUsers() {
    // Reads the group list into Users and picks the current group.
    TQXRegistry users(RegistryRoot::CurrentUser, UsersKey());
    // Bounded by what is stored: three values a group at the most.
    const int32_t count = std::min<int32_t>(
        users.ReadInteger("", "UserCount", 0),
        int32_t(SettingsRegistry().Values(RegistryRoot::CurrentUser, UsersKey()).size()));
    // Index i reads "UserGroup_i", "UserName_i" and "GroupComment_i".
    for (int32_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string name = users.ReadString("", "UserGroup_" + n, "");
        // A stored name that could leave the data folder or the key is no group.
        if (!IsValidGroupName(name) || Users.IndexOf(name) >= 0)
            continue;
        TUserItem& item = Users.Add();
        item.SetGroupName(name);
        item.UserName = users.ReadString("", "UserName_" + n, "");
        item.Comment = users.ReadString("", "GroupComment_" + n, "");
    }
    // A stored CurrentUser that is not a valid group name falls back to the first group, and the
    // list text is kept as Save's snapshot.
    if (Users.Count() > 0) {
        CurrentUser = users.ReadString("", "CurrentUser", "");
        if (!IsValidGroupName(CurrentUser))
            CurrentUser = Users.Item(0).GroupName();
        LoadedUsers = UsersText(Users, CurrentUser);
        return;
    }
    // With no group, OnNoUser may add one.
    if (OnNoUser)
        OnNoUser(*this);
    // Still no group: the load is marked aborted before raising, so Load, Refresh and the save
    // methods stop early afterwards.
    if (Users.Count() == 0) {
        LoadAborted = true;
        throw Exception("ユーザーアカウントを作成して下さい。");
    }
    // A group added by OnNoUser becomes the current one.
    CurrentUser = Users.Item(0).GroupName();
}

// Only what this process changed since it read the store is written, so a value another
// process wrote meanwhile (muraltoctl beside the running program) is never put back.
void TSetting::Save() {
    Registry::Transaction transaction(SettingsRegistry());
    TQXRegistry product(RegistryRoot::CurrentUser, kProductKey);
    // BootCount is written on every save.
    product.WriteInteger("", "BootCount", BootCount);
    // The group in use was deleted and no other chosen: it is written again whole, listed
    // too, so the store never names a group that is not there.
    if (IsValidGroupName(CurrentUser) && Users.IndexOf(CurrentUser) < 0)
        Users.Add().SetGroupName(CurrentUser);
    // The list is written only when its text differs from the snapshot. k counts only groups with
    // a name, so the stored indices run from 0 without gaps.
    if (UsersText(Users, CurrentUser) != LoadedUsers) {
        TQXRegistry users(RegistryRoot::CurrentUser, UsersKey());
        int k = 0;
        for (int i = 0; i < Users.Count(); ++i) {
            const TUserItem& item = Users.Item(i);
            if (item.GroupName().empty())
                continue;
            const std::string n = std::to_string(k++);
            users.WriteString("", "UserGroup_" + n, item.GroupName());
            users.WriteString("", "UserName_" + n, item.UserName);
            users.WriteString("", "GroupComment_" + n, item.Comment);
        }
        users.WriteInteger("", "UserCount", k);
        users.WriteString("", "CurrentUser", CurrentUser);
    }
    // Without a valid current group, only the boot count and the group list are written.
    if (IsValidGroupName(CurrentUser)) {
        // The desktop's calculation is read back first, so a change made through DeskTop is saved.
        Calculation = DeskTop().Calculation();
        TQXRegistry user(RegistryRoot::CurrentUser, UserKey());
        user.WriteInteger(S, "ProgramVersion", kProgramVersion);
        for (const ValueRow& row : Table()) {
            const std::string bytes = row.bytes(*this);
            const auto loaded = LoadedValues.find(row.name);
            // Unchanged since the snapshot, so not written.
            if (loaded != LoadedValues.end() && loaded->second == bytes)
                continue;
            // A default this process only filled in never replaces a value another
            // process stored since.
            const auto missing = MissingValues.find(row.name);
            if (loaded == LoadedValues.end() && missing != MissingValues.end() &&
                missing->second == bytes && user.ValueExists(row.subkey, row.name))
                continue;
            row.write(user, *this);
        }
    }
    transaction.Commit();
    // After a save, every row counts as loaded with its present value.
    AfterSave();
}

// Snapshots every row, so the next Save writes only later changes. MissingValues is emptied, so a
// default filled in earlier no longer counts as missing.
void TSetting::AfterSave() {
    LoadedUsers = UsersText(Users, CurrentUser);
    LoadedValues.clear();
    MissingValues.clear();
    for (const ValueRow& row : Table())
        LoadedValues[row.name] = row.bytes(*this);
}

void TSetting::Refresh() {
    // Without a group, or after an aborted load, there is nothing to refresh.
    if (LoadAborted || !IsValidGroupName(CurrentUser))
        return;
    Registry::Transaction transaction(SettingsRegistry());
    TQXRegistry user(RegistryRoot::CurrentUser, UserKey());
    for (const ValueRow& row : Table()) {
        const auto loaded = LoadedValues.find(row.name);
        // Rows with no snapshot, rows changed here and rows absent from the store keep this
        // process's value; the others are reread and their snapshot follows.
        if (loaded == LoadedValues.end() || loaded->second != row.bytes(*this) ||
            !user.ValueExists(row.subkey, row.name))
            continue; // changed here: this process's value stands until it saves
        row.read(user, *this);
        loaded->second = row.bytes(*this);
    }
    // A reread Calculation is handed to the desktop again.
    DeskTop().SetCalculation(Calculation == 1 ? ctWorkArea : ctScreen);
    transaction.Commit();
}

bool TSetting::RefreshIfChangedElsewhere() {
    if (LoadAborted || !IsValidGroupName(CurrentUser))
        return false;
    // Refreshes only when the store's data version moved since it was last seen, and records the
    // new version either way.
    const int64_t version = SettingsRegistry().DataVersion();
    const bool changed = version != SeenDataVersion;
    SeenDataVersion = version;
    if (changed)
        Refresh();
    return changed;
}

void TSetting::SaveIfAllowed() {
    if (!NoSave && !LoadAborted)
        Save();
}

void TSetting::SaveLastChangeTime() {
    // Writes this one value straight to the group's key, outside a transaction and without
    // updating the snapshot.
    if (NoSave || LoadAborted || !IsValidGroupName(CurrentUser))
        return;
    TQXRegistry(RegistryRoot::CurrentUser, UserKey())
        .WriteFloat(S, "LastChangeTime", LastChangeTime);
}

void TSetting::SelectUser(const std::string& name) {
    // The name must be in the list and valid, and choosing the group already in use does nothing.
    // Otherwise the defaults are reset and OnUserChanged gets the stored spelling; the new group's
    // values are not read here.
    if (Users.IndexOf(name) < 0 || !IsValidGroupName(name))
        throw Exception("無効なユーザー名です");
    // As stored: the name typed may differ in letter case.
    const std::string stored = Users.Item(Users.IndexOf(name)).GroupName();
    if (stored == CurrentUser)
        return;
    CurrentUser = stored;
    ResetDefaults();
    if (OnUserChanged)
        OnUserChanged(*this, stored);
}

void TSetting::DeleteUser(int index) {
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= Users.Count())
        return;
    const std::string name = Users.Item(index).GroupName();
    if (name == CurrentUser)
        LoadedValues.clear(); // its key goes: every value is written again when it is saved
    // Only a valid name reaches the file system and the store: the group's data folder goes to the
    // trash, and its settings key is deleted.
    if (IsValidGroupName(name)) {
        MoveToTrash(WritableProgramFolder() + "Data/" + name);
        try {
            TQXRegistry(RegistryRoot::CurrentUser, UsersKey())
                .DeleteValue("", "UserName_" + std::to_string(index));
            TQXRegistry(RegistryRoot::CurrentUser, kProductKey).DeleteKey(name);
        } catch (const RegistryError&) {
            // The list below still loses the group; the next save rewrites it.
        }
    }
    Users.Delete(index);
}

void TSetting::RenameUser(int index, const std::string& newName) {
    // The new name is checked before anything moves; a problem raises.
    if (const std::string problem = GroupNameProblem(newName); !problem.empty())
        throw Exception(problem);
    TUserItem& item = Users.Item(index);
    const std::string oldName = item.GroupName();
    if (oldName == newName)
        return;
    const std::string from = WritableProgramFolder() + "Data/" + oldName;
    const std::string to = WritableProgramFolder() + "Data/" + newName;
    if (Users.IndexOf(newName) >= 0)
        item.SetGroupName(newName); // raises for a name in use
    // The data folder moves first: when it cannot, nothing else changes.
    if (FolderExists(from) && !RenameFile(from, to))
        throw Exception("グループのデータフォルダを移動できませんでした: " + from);
    // The name changes in the list only after the folder has moved, or when there was no folder.
    item.SetGroupName(newName);
    Registry& registry = SettingsRegistry();
    Registry::Transaction transaction(registry);
    const std::string fromKey = std::string(kProductKey) + "\\" + oldName;
    // A change of letter case only is the same settings key: nothing to move.
    if (!SameTextAscii(oldName, newName) &&
        registry.KeyExists(RegistryRoot::CurrentUser, fromKey)) {
        // The key is copied whole, subkeys included, and then the old key is deleted, both inside
        // the transaction.
        CopyKeyTree(registry, fromKey, std::string(kProductKey) + "\\" + newName);
        registry.DeleteKey(RegistryRoot::CurrentUser, fromKey);
    }
    transaction.Commit();
    // The current group follows its new name.
    if (CurrentUser == oldName)
        CurrentUser = newName;
}

TUserItem& TSetting::AddUser(const std::string& name, const std::string& userName,
                             const std::string& comment) {
    // The name must pass GroupNameProblem and must not already be in the list; the new item is
    // returned for further changes.
    if (const std::string problem = GroupNameProblem(name); !problem.empty())
        throw Exception(problem);
    if (Users.IndexOf(name) >= 0)
        throw Exception("グループ名「" + name +
                        "」は既に存在します。\r\n別の名前を設定して下さい。");
    TUserItem& item = Users.Add();
    item.SetGroupName(name);
    item.UserName = userName;
    item.Comment = comment;
    return item;
}

void TSetting::BackupRegistry(const std::string& fileName) {
    // Exports the whole product key, every group and the list, to fileName.
    TQXRegistry::ExportKey(RegistryRoot::CurrentUser, kProductKey, fileName);
}

void TSetting::BuildDefaultData(bool defaultDataMode) {
    // Outside default-data mode, DefaultData is left as it is.
    if (!defaultDataMode)
        return;
    // Starts from InitialDataInfRec and overlays the stored defaults; the Folded getters turn a
    // type of 3 (4 for the effect) into 0.
    TDataInfRec rec = InitialDataInfRec();
    rec.ShowStyle = DefaultShowStyle;
    rec.ResizeStyle = DefaultResizeStyle;
    rec.AnnoDominiType = GetDefaultAnnoDominiType();
    rec.CalenderType = GetDefaultCalenderType();
    rec.DrawFileNameType = GetDefaultDrawFileNameType();
    rec.PlaySound = SystemBool(sbDefPlaySound) ? 1 : 0;
    rec.EffectType = GetDefaultEffectType();
    rec.Brightness = DefaultBrightness;
    rec.Contrast = DefaultContrast;
    rec.TransparentColor = uint32_t(DefaultTransparentColor);
    rec.BackColor = uint32_t(DefaultBackColor);
    rec.TransPos = DefaultTransPos;
    // The four random and colour flags follow their system bits; the other bits of Flags keep
    // their initial values.
    uint8_t flags = rec.Flags;
    SetBit(flags, difSndRandom, 7, SystemBool(sbDefSoundRandom));
    SetBit(flags, difTexRandom, 7, SystemBool(sbDefTextureRandom));
    SetBit(flags, difBackGround, 7, SystemBool(sbDefBackColor));
    SetBit(flags, difTransColor, 7, SystemBool(sbDefTransColor));
    rec.Flags = flags;
    DefaultData = rec;
}

void TSetting::SetProcLevel(uint8_t level) {
    // The level is applied to the process only when it changes.
    if (level == ProcLevel)
        return;
    ProcLevel = level;
    ApplyProcLevel(level);
}

void LoginUser(const std::string& group) {
    // Writes the chosen group straight to the store, without touching any loaded TSetting.
    TQXRegistry(RegistryRoot::CurrentUser, UsersKey()).WriteString("", "CurrentUser", group);
}

TSetting& Setting() {
    return Current<TSetting>("the settings");
}

// ---------------------------------------------------------------- values as text

std::vector<TSettingInfo> SettingNames() {
    // One entry per row, in table order.
    std::vector<TSettingInfo> names;
    for (const ValueRow& row : Table())
        names.push_back({row.subkey, row.name, row.kind, row.size});
    return names;
}

std::string SettingText(TSetting& setting, const std::string& name) {
    return Find(name).text(setting);
}

void SetSettingText(TSetting& setting, const std::string& name, const std::string& text) {
    Find(name).fromText(setting, text);
}

TSettingRange SettingRange(const std::string& name) {
    // A name without a range gives a default-built TSettingRange.
    return Find(name).range.value_or(TSettingRange{});
}

int SettingFlagBit(const std::string& set, const std::string& name) {
    // The set is found ignoring case, but the flag name must match exactly.
    const ValueRow& row = Find(set);
    if (row.flags.empty())
        throw Exception(set + " is not a flag set");
    for (const TSettingFlag& flag : row.flags)
        if (name == flag.name)
            return flag.bit;
    throw Exception(set + " has no flag named " + name);
}

namespace {

const ValueRow& FlagSet(const std::string& set) {
    // A flag set needs both named bits and a number reading; otherwise this raises.
    const ValueRow& row = Find(set);
    if (row.flags.empty() || !row.number)
        throw Exception(set + " is not a flag set");
    return row;
}

} // namespace

bool SettingFlag(TSetting& setting, const std::string& set, int bit) {
    const ValueRow& row = FlagSet(set);
    // Any bit within the field's width can be read, named or not: a 2-byte set answers bits 0 to
    // 15, and bit 16 reads as off.
    return bit >= 0 && size_t(bit) < row.size * 8 && (uint64_t(row.number(setting)) >> bit) & 1;
}

void SetSettingFlag(TSetting& setting, const std::string& set, int bit, bool on) {
    const ValueRow& row = FlagSet(set);
    // Bits outside the field's width are ignored. The new bits go through setNumber, so they are
    // clamped like any other number.
    if (bit < 0 || size_t(bit) >= row.size * 8)
        return;
    const uint64_t bits = uint64_t(row.number(setting)), mask = uint64_t(1) << bit;
    row.setNumber(setting, int64_t(on ? bits | mask : bits & ~mask));
}

int64_t SettingNumber(TSetting& setting, const std::string& name) {
    const ValueRow& row = Find(name);
    // Only integral fields have a number; any other field raises.
    if (!row.number)
        throw Exception(name + " is not a number setting");
    return row.number(setting);
}

void SetSettingNumber(TSetting& setting, const std::string& name, int64_t value) {
    const ValueRow& row = Find(name);
    if (!row.setNumber)
        throw Exception(name + " is not a number setting");
    row.setNumber(setting, value);
}

TQXRegistry::ImportCheck SettingsImportCheck() {
    // The group names met in the file so far, shared by every call of the returned check.
    auto groups = std::make_shared<std::vector<std::string>>();
    // Each call judges one imported value: "" accepts it, and any other text is the reason it is
    // refused.
    return [groups](RegistryRoot root, const std::string& key,
                    const RegistryValue& value) -> std::string {
        const std::string product = kProductKey;
        // Values in another root, or under keys outside the product key, pass without being
        // judged.
        if (root != RegistryRoot::CurrentUser || UpperAscii(key).rfind(UpperAscii(product), 0) != 0)
            return ""; // not ours
        // The product key itself may hold only a dword BootCount.
        if (key.size() == product.size())
            return SameTextAscii(value.name, "BootCount") && value.type == ValueType::Integer
                       ? ""
                       : "not a value Muralto keeps here";
        // A key name that only begins with the product key's text, with no backslash after it, is
        // another key and passes.
        if (key[product.size()] != '\\')
            return "";
        const std::string below = key.substr(product.size() + 1);
        // UserCount must be a dword from 0 to 1000 and every other value text; a UserGroup_ name
        // must pass GroupNameProblem and is then remembered.
        if (SameTextAscii(below, "Users")) {
            const std::string name = value.name;
            if (SameTextAscii(name, "UserCount"))
                return value.type == ValueType::Integer && value.AsInteger() >= 0 &&
                               value.AsInteger() <= 1000
                           ? ""
                           : "must be a dword from 0 to 1000";
            if (value.type != ValueType::String)
                return "must be a text";
            if (UpperAscii(name).rfind("USERGROUP_", 0) == 0) {
                if (const std::string problem = GroupNameProblem(value.data); !problem.empty())
                    return "not a usable group name";
                groups->push_back(value.data);
                return "";
            }
            if (SameTextAscii(name, "CurrentUser")) {
                // CurrentUser must name a group met earlier in the file or one already in the
                // settings, so a file that lists its groups after CurrentUser is refused unless
                // those groups exist already.
                const bool known =
                    std::find(groups->begin(), groups->end(), value.data) != groups->end() ||
                    Setting().Users.IndexOf(value.data) >= 0;
                return known ? "" : "names no group of the file or of the settings";
            }
            return UpperAscii(name).rfind("USERNAME_", 0) == 0 ||
                           UpperAscii(name).rfind("GROUPCOMMENT_", 0) == 0
                       ? ""
                       : "not a value Muralto keeps here";
        }
        const size_t slash = below.find('\\');
        // Below the product key, the first part must be a valid group name, and the rest is the
        // subkey that the table rows use.
        if (!IsValidGroupName(below.substr(0, slash)))
            return "the key names no usable group";
        const std::string subkey = slash == std::string::npos ? "" : below.substr(slash + 1);
        // ProgramVersion is kept outside the table and checked on its own.
        if (SameTextAscii(subkey, S) && SameTextAscii(value.name, "ProgramVersion"))
            return value.type == ValueType::Integer ? "" : "must be a dword";
        // Any other value must match a row by subkey and name, ignoring case, and pass that row's
        // kind check.
        for (const ValueRow& row : Table())
            if (SameTextAscii(subkey, row.subkey) && SameTextAscii(value.name, row.name))
                return row.problem(value);
        return "not a setting of Muralto";
    };
}

} // namespace muralto
