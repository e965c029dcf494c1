/*
 * Checks that TQXRegistry turns a key tree into registry-export text and back. Exported text is
 * compared byte for byte, and re-exporting an import must give the same text. Import errors must
 * name the failing line and leave the tree untouched. RestoreChanges must list what Restore would
 * change, and Restore must make the tree equal to its text or, on a bad text, change nothing.
 * Reads of missing or mistyped values must fall back to the caller's default.
 */
#include "settings/QXReg.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

class QXRegTest : public test::ProgramTest {};

// Gives n bytes counting up from 0, so binary values have a known length and content for testing
// where export breaks lines.
std::string Bytes(size_t n) {
    std::string b;
    for (size_t i = 0; i < n; ++i)
        b += char(i);
    return b;
}

// Every type and each line-breaking case of binary values, against text written by hand.
TEST_F(QXRegTest, ExportIsByteExact) {
    // A subkey of "" writes straight into the root key, so BootCount is exported under the root's
    // own header.
    TQXRegistry reg(RegistryRoot::CurrentUser, "Software\\Heliodor\\Muralto");
    reg.WriteInteger("", "BootCount", 3);
    // Writing into "Group\\Setting" also creates "Group", which is exported as a header with no
    // values.
    reg.WriteInteger("Group\\Setting", "Minute", 30);
    reg.WriteBinary("Group\\Setting", "SystemBools", "\x01\x04\x00\x00", 4);
    reg.WriteString("Group\\Setting", "PluginFolder", "C:\\Susie \"new\"");
    reg.WriteBinary("Group\\Setting", "Empty", "", 0);
    const std::string b21 = Bytes(21), b48 = Bytes(48);
    reg.WriteBinary("Group\\Window", "TwentyOne", b21.data(), b21.size());
    reg.WriteBinary("Group\\Window", "ColumnWidth", b48.data(), b48.size());
    // Written beneath the wrapper with an expand-string type; the expected text has no "Expand"
    // line, so export leaves this type out.
    SettingsRegistry().WriteValue(RegistryRoot::CurrentUser, "Software\\Heliodor\\Muralto",
                                  "Expand", ValueType::ExpandString, "left out");
    // Headers come parent first, values in the order written, and a blank line ends each key.
    // Dwords take eight upper-case hex digits (30 gives 0000001E), bytes take lower-case pairs,
    // and backslash and quote in strings gain a backslash. Binary lines wrap as the 48 bytes show:
    // 21 on the first line, then 20 per line indented two spaces (0x15 to 0x28), then the last 7.
    // Data ending exactly at the first break still gets the continuation mark and a following line
    // holding one space.
    const std::string expected =
        "REGEDIT4\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Heliodor\\Muralto]\r\n"
        "\"BootCount\"=dword:00000003\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Heliodor\\Muralto\\Group]\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Heliodor\\Muralto\\Group\\Setting]\r\n"
        "\"Minute\"=dword:0000001E\r\n"
        "\"SystemBools\"=hex:01,04,00,00\r\n"
        "\"PluginFolder\"=\"C:\\\\Susie \\\"new\\\"\"\r\n"
        "\"Empty\"=hex:\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Heliodor\\Muralto\\Group\\Window]\r\n"
        "\"TwentyOne\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\r\n"
        " \r\n"
        "\"ColumnWidth\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\r\n"
        "  15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,\\\r\n"
        "  29,2a,2b,2c,2d,2e,2f\r\n"
        "\r\n"
        "\r\n";
    EXPECT_EQ(TQXRegistry::ExportText(RegistryRoot::CurrentUser, "Software\\Heliodor\\Muralto"),
              expected);
    // A key that does not exist exports only the header and the closing blank lines.
    EXPECT_EQ(TQXRegistry::ExportText(RegistryRoot::CurrentUser, "Software\\Nothing"),
              "REGEDIT4\r\n\r\n\r\n");
}

TEST_F(QXRegTest, ImportRestoresWhatExportWrote) {
    TQXRegistry reg(RegistryRoot::CurrentUser, "Software\\Heliodor\\Muralto");
    // A negative integer must come back as -5, so the dword round trip keeps the sign.
    reg.WriteInteger("G\\Setting", "Quality", -5);
    reg.WriteString("G\\Setting", "Font", "ＭＳ Ｐゴシック \\ \"q\"");
    const std::string b48 = Bytes(48);
    reg.WriteBinary("G\\Window", "ColumnWidth", b48.data(), b48.size());
    reg.WriteFloat("G\\Setting", "LastChangeTime", 46000.25);
    reg.WriteBinary("G\\Setting", "Empty", "", 0);
    const std::string text =
        TQXRegistry::ExportText(RegistryRoot::CurrentUser, "Software\\Heliodor\\Muralto");
    // Deleting the parent of the root means import has to recreate the whole key chain.
    SettingsRegistry().DeleteKey(RegistryRoot::CurrentUser, "Software\\Heliodor");
    TQXRegistry::ImportText(text);
    // Equal re-exported text shows every key and value came back in the same order.
    EXPECT_EQ(TQXRegistry::ExportText(RegistryRoot::CurrentUser, "Software\\Heliodor\\Muralto"),
              text);
    TQXRegistry back(RegistryRoot::CurrentUser, "Software\\Heliodor\\Muralto");
    EXPECT_EQ(back.ReadInteger("G\\Setting", "Quality", 0), -5);
    EXPECT_DOUBLE_EQ(back.ReadFloat("G\\Setting", "LastChangeTime", 0), 46000.25);
}

TEST_F(QXRegTest, BadImportNamesItsLineAndWritesNothing) {
    // Each case pairs bad text with the prefix its error message must start with. The cases are a
    // wrong header, a dword with too few digits, a bad hex digit after a valid value, a value
    // before any key, an unsupported root, an unclosed string and a continuation with nothing
    // after it.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"REGEDIT5\r\n", "line 1"},
        {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=dword:12\r\n", "line 4"},
        {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"ok\"=\"1\"\r\n\"b\"=hex:0g\r\n", "line 4"},
        {"REGEDIT4\r\n\"v\"=\"before any key\"\r\n", "line 2"},
        {"REGEDIT4\r\n[HKEY_USERS\\A]\r\n", "line 2"},
        {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"open\r\n", "line 3"},
        {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"b\"=hex:01,\\\r\n", "line 3"},
    };
    for (const auto& c : cases) {
        try {
            TQXRegistry::ImportText(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ERegistryImportError& e) {
            // rfind with position 0 matches only at the start, so this requires the message to
            // begin with the line label.
            EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0u) << e.what();
        }
        // Even when earlier lines were valid, no key "A" may exist, so import must check the whole
        // text before writing.
        EXPECT_FALSE(SettingsRegistry().KeyExists(RegistryRoot::CurrentUser, "A")) << c.text;
    }
}

// A restore makes the tree equal to the file, after saying what that changes; a damaged or
// foreign file changes nothing.
TEST_F(QXRegTest, RestoreMakesTheTreeEqualToItsFileAndSaysWhatChanges) {
    const std::string top = "Software\\Heliodor\\Muralto";
    TQXRegistry reg(RegistryRoot::CurrentUser, top);
    reg.WriteInteger("G\\Setting", "Hour", 1);
    reg.WriteInteger("G\\Setting", "Minute", 2);
    reg.WriteBinary("G\\Window", "Bounds", "\x01\x02", 2);
    reg.WriteString("Other\\Setting", "Name", "x");
    const std::string text = TQXRegistry::ExportText(RegistryRoot::CurrentUser, top);

    // After the snapshot: Hour changes, Extra is added, Other goes, and New\Sub appears.
    reg.WriteInteger("G\\Setting", "Hour", 5);
    reg.WriteInteger("G\\Setting", "Extra", 7);
    reg.DeleteKey("Other");
    reg.WriteInteger("New\\Sub", "V", 1);
    using C = TQXRegistry::Change;
    std::vector<std::string> changes;
    // The key is shown relative to top by cutting off its prefix; unchanged values (Minute,
    // Bounds) give no entries.
    for (const C& c : TQXRegistry::RestoreChanges(text, top))
        changes.push_back(std::to_string(int(c.kind)) + " " + c.key.substr(top.size()) + " " +
                          c.name);
    // Order expected: keys to add (parent first), changed values, added values (Name counts as
    // added because its key is recreated), removed values, then keys to remove (parent first).
    const std::vector<std::string> expected = {
        std::to_string(C::KeyAdded) + " \\Other ",
        std::to_string(C::KeyAdded) + " \\Other\\Setting ",
        std::to_string(C::ValueChanged) + " \\G\\Setting Hour",
        std::to_string(C::ValueAdded) + " \\Other\\Setting Name",
        std::to_string(C::ValueRemoved) + " \\G\\Setting Extra",
        std::to_string(C::KeyRemoved) + " \\New ",
        std::to_string(C::KeyRemoved) + " \\New\\Sub ",
    };
    EXPECT_EQ(changes, expected);

    const std::string before = TQXRegistry::ExportText(RegistryRoot::CurrentUser, top);
    // The bad texts are cut after "hex:01" and followed by non-hex digits, name a key outside top,
    // or start at a subkey of top rather than at top.
    for (const std::string& bad :
         {text.substr(0, text.find("hex:") + 6) + "zz\r\n", // truncated in a value
          std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"),
          std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\") + top + "\\G]\r\n"}) {
        EXPECT_THROW(TQXRegistry::Restore(bad, top), ERegistryImportError) << bad;
        // Each failed Restore must leave the export identical to the snapshot taken before.
        EXPECT_EQ(TQXRegistry::ExportText(RegistryRoot::CurrentUser, top), before);
    }
    // A valid Restore undoes every change, and afterwards nothing is left to report.
    TQXRegistry::Restore(text, top);
    EXPECT_EQ(TQXRegistry::ExportText(RegistryRoot::CurrentUser, top), text);
    EXPECT_TRUE(TQXRegistry::RestoreChanges(text, top).empty());
}

TEST_F(QXRegTest, ReadsOfMissingOrMistypedValuesGiveTheDefault) {
    TQXRegistry reg(RegistryRoot::CurrentUser, "Software\\T");
    EXPECT_EQ(reg.ReadInteger("Nope", "X", 7), 7);
    reg.WriteString("", "Number", "12");
    // A string holding digits is not converted: a string read as an integer gives the default.
    EXPECT_EQ(reg.ReadInteger("", "Number", 7), 7);
    reg.WriteInteger("", "Text", 3);
    EXPECT_EQ(reg.ReadString("", "Text", "d"), "d");
    reg.WriteBinary("", "Short", "\x01\x02", 2);
    uint32_t field = 0xAABBCCDD;
    // The 0xAABBCCDD pattern shows the buffer is left untouched when the stored size differs from
    // the one asked for.
    EXPECT_EQ(reg.ReadBinary("", "Short", 4, &field), 0); // the wrong size is ignored
    EXPECT_EQ(field, 0xAABBCCDDu);
    // A binary value of the wrong size also gives the default when read as a float.
    EXPECT_DOUBLE_EQ(reg.ReadFloat("", "Short", 1.5), 1.5);
    // Raw bytes written below the wrapper, with no conversion on the way in.
    SettingsRegistry().WriteValue(RegistryRoot::CurrentUser, "Software\\T", "Legacy",
                                  ValueType::String, "\x93\xfa\x96\x7b");
    // A string may be a name (a group, a file): it comes back as stored, byte for byte.
    EXPECT_EQ(reg.ReadString("", "Legacy", ""), "\x93\xfa\x96\x7b");
}

} // namespace
} // namespace muralto
