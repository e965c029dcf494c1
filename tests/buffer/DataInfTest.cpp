/*
 * Tests TDataInf, the per-file record: its byte layout, the round trip of its names, the shared
 * empty names block, default data mode and read errors. It also tests the attribute key table,
 * whose rows carry a key's bounds and accessors. The windows set values through this table by
 * number, flag or name, muraltoctl sets them through it as text, and AttributesText prints a
 * record back from it. The window and text paths must give the same range errors.
 */
#include "buffer/DataInf.h"
#include "buffer/DataInfKeys.h"

#include "TestSupport.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

using test::Fixture;
using test::ReadFile;

class DataInfTest : public test::ProgramTest {};

TEST_F(DataInfTest, RecordWithEmptyNamesIsFiftyBytes) {
    // Compared with a stored fixture, so any change to the record's layout fails here; the first
    // argument is null, so the record belongs to no buffer.
    TDataInf data(nullptr, InitialDataInfRec());
    TMemoryStream out;
    data.WriteToStream(out);
    EXPECT_EQ(out.Bytes(), ReadFile(Fixture("buffer/record-empty-names.bin")));
}

TEST_F(DataInfTest, NamesSurviveARoundTrip) {
    TDataInf data(nullptr, InitialDataInfRec());
    data.SetName(&TRecordNames::AnnoDominiPattern, "日付");
    data.SetName(&TRecordNames::TextuerFile, "/tex/t.bmp");
    data.Data.Brightness = -100;
    data.SetFlag(difTexRandom, true);
    data.SetFlag(9, true); // no such bit: ignored
    TMemoryStream stream;
    data.WriteToStream(stream);
    // Rewound so the same stream can be read back.
    stream.Seek(0);
    TDataInf back;
    back.ReadFromStream(stream);
    EXPECT_EQ(back.Names().AnnoDominiPattern, "日付");
    EXPECT_EQ(back.Names().TextuerFile, "/tex/t.bmp");
    EXPECT_EQ(back.Names().CalenderPattern, "");
    EXPECT_EQ(back.Data.Brightness, -100);
    // Only the named bit survives, and the request for bit 9 left no trace.
    EXPECT_EQ(back.Data.Flags, 1 << difTexRandom);
    // Reading consumes exactly what writing produced, no more and no less.
    EXPECT_EQ(stream.Remaining(), 0u);
}

// Nearly every record of a large list has no names: emptying a name, as a change does for a
// texture that is gone, must not give such a record a block of its own.
TEST_F(DataInfTest, ARecordWithoutNamesKeepsNoBlockOfThem) {
    // The names of a default-constructed record are the shared empty block, and its address
    // identifies that block.
    const TRecordNames* none = &TDataInf().Names();
    TDataInf data(nullptr, InitialDataInfRec());
    // Setting an empty name on a record without names keeps the shared block.
    data.SetName(&TRecordNames::TextuerFile, "");
    EXPECT_EQ(&data.Names(), none);
    data.SetName(&TRecordNames::WaveFile, "/snd/a.wav");
    data.SetName(&TRecordNames::TextuerFile, "/tex/t.bmp");
    data.SetName(&TRecordNames::WaveFile, "");
    // While one name is still set, the record keeps a block of its own.
    EXPECT_NE(&data.Names(), none);
    data.SetName(&TRecordNames::TextuerFile, "");
    // Clearing the last name returns the record to the shared block.
    EXPECT_EQ(&data.Names(), none);
    // Clearing a name through the key table behaves the same way.
    SetAttributeName(data, "datepattern", "");
    EXPECT_EQ(&data.Names(), none);
}

TEST_F(DataInfTest, DefaultDataModeTakesTheSettingsDefaults) {
    TDataInfRec defaults{};
    defaults.ShowStyle = 3;
    defaults.Brightness = 20;
    Setting().DefaultData = defaults;
    Setting().DefaultTextuerFile = "/tex/default.bmp";
    Setting().DefaultEffectPattern = "Sepia";

    // Outside default data mode the initial record is used as it is: EffectType 4, Reserved 1 and
    // no names.
    TDataInf normal(nullptr, InitialDataInfRec());
    EXPECT_EQ(normal.Data.EffectType, 4);
    EXPECT_EQ(normal.Data.Reserved, 1);
    EXPECT_EQ(normal.Names().EffectPattern, "");

    // In default data mode a new record takes the settings' data and names. Fields not set in the
    // defaults, such as EffectType, come out as zero, and the calendar pattern gets a fixed name.
    SetDefaultDataMode(true);
    TDataInf fromDefaults(nullptr, InitialDataInfRec());
    EXPECT_EQ(fromDefaults.Data.ShowStyle, 3);
    EXPECT_EQ(fromDefaults.Data.Brightness, 20);
    EXPECT_EQ(fromDefaults.Data.EffectType, 0);
    EXPECT_EQ(fromDefaults.Names().TextuerFile, "/tex/default.bmp");
    EXPECT_EQ(fromDefaults.Names().EffectPattern, "Sepia");
    EXPECT_EQ(fromDefaults.Names().CalenderPattern, "Default Pattern");
}

TEST_F(DataInfTest, NameLengthBeyondTheStreamIsAReadError) {
    TDataInf data(nullptr, InitialDataInfRec());
    TMemoryStream stream;
    data.WriteToStream(stream);
    std::string bytes = stream.Bytes();
    const int32_t lie = 0x7FFFFFFF;
    // Offset 8 holds a name length, and 0x7FFFFFFF claims more bytes than the stream holds; the
    // raw copy assumes the same byte order that the writer used.
    bytes.replace(8, 4, reinterpret_cast<const char*>(&lie), 4);
    TMemoryStream damaged(bytes);
    TDataInf back;
    EXPECT_THROW(back.ReadFromStream(damaged), EReadError);
}

// Every settable key takes its bounds and refuses one step beyond; the text shows what was
// set, numbers always and names only once set.
TEST_F(DataInfTest, AttributeKeysTakeTheirRangeAndPrintWhatTheyHold) {
    TDataInf data(nullptr, InitialDataInfRec());
    // Only settable numeric rows are looped over; row.number reads the stored value back to
    // confirm each write.
    for (const TAttributeKey& row : AttributeKeys()) {
        if (!row.settable || row.text)
            continue;
        for (const long long value : {row.low, row.high}) {
            SetAttributeText(data, row.key, std::to_string(value));
            EXPECT_EQ(row.number(data), value) << row.key;
        }
        EXPECT_THROW(SetAttributeText(data, row.key, std::to_string(row.high + 1)), Exception)
            << row.key;
        EXPECT_THROW(SetAttributeText(data, row.key, "x"), Exception) << row.key;
    }
    // reserved is a known key that cannot be set, and an unknown key is refused as well.
    EXPECT_THROW(SetAttributeText(data, "reserved", "1"), Exception);
    EXPECT_THROW(SetAttributeText(data, "nosuchkey", "1"), Exception);
    // Hex input is accepted, and hex values are printed back with 0x and upper-case digits.
    SetAttributeText(data, "transparent", "0xABCDEF");
    SetAttributeText(data, "flags", "0x0a");
    SetAttributeText(data, "brightness", "-7");
    SetAttributeText(data, "texture", "/t/a \"b\".png");
    const std::string text = AttributesText(data);
    EXPECT_NE(text.find(" brightness=-7 "), std::string::npos) << text;
    EXPECT_NE(text.find(" flags=0x0A "), std::string::npos) << text;
    EXPECT_NE(text.find(" transparent=0xABCDEF "), std::string::npos) << text;
    EXPECT_EQ(text.find("datepattern"), std::string::npos) << text;
    // The name is printed last, quoted, with its inner quotes escaped by backslashes; those 24
    // characters are exactly texture="…" as set.
    EXPECT_EQ(text.substr(text.size() - 24), R"(texture="/t/a \"b\".png")") << text;
}

// The windows write through the rows muraltoctl reads: a number outside its key's range is
// refused with muraltoctl's message and changes nothing; a flag is one named bit.
TEST_F(DataInfTest, TheWindowsWriteThroughTheKeysRowsAndTheirRanges) {
    TDataInf data(nullptr, InitialDataInfRec());
    SetAttributeNumber(data, "show", 3);
    EXPECT_EQ(data.Data.ShowStyle, 3);
    std::string windows, tool;
    try {
        SetAttributeNumber(data, "show", 5);
    } catch (const Exception& e) {
        windows = e.what();
    }
    try {
        SetAttributeText(data, "show", "5");
    } catch (const Exception& e) {
        tool = e.what();
    }
    // Both paths refuse the out-of-range 5 with the same message, and the failed set leaves
    // ShowStyle at 3.
    EXPECT_EQ(windows, tool);
    EXPECT_FALSE(windows.empty());
    EXPECT_EQ(data.Data.ShowStyle, 3);
    // Number setting refuses reserved, which cannot be set, and texture, which holds a name.
    EXPECT_THROW(SetAttributeNumber(data, "reserved", 1), Exception);
    EXPECT_THROW(SetAttributeNumber(data, "texture", 1), Exception);

    // 0x40 is a bit outside the two set here. The result 0x48 shows that it survives, that
    // TexRandom is cleared again and that BackGround is 0x08.
    data.Data.Flags = 0x40;
    SetAttributeFlag(data, AttributeFlag("TexRandom"), true);
    SetAttributeFlag(data, AttributeFlag("BackGround"), true);
    SetAttributeFlag(data, AttributeFlag("TexRandom"), false);
    EXPECT_EQ(data.Data.Flags, 0x48);
    EXPECT_THROW(AttributeFlag("1"), Exception); // a bit has a name
    SetAttributeName(data, "calendarpattern", "Month");
    EXPECT_EQ(data.Names().CalenderPattern, "Month");
    // Name setting refuses a numeric key.
    EXPECT_THROW(SetAttributeName(data, "show", "Month"), Exception);
}

} // namespace
} // namespace muralto
