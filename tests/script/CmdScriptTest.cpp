// Start-up scripts: the text's header and line rules, the compiled form byte for byte
// against hand-written bytes, the handlers' calls, and damaged compiled forms.
#include "script/CmdScript.h"

#include "base/ComponentStream.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

// The three header lines. The cases below show that the second line matches in any case and that
// the first and third must be a bare "#". The header alone is not enough: some line, even an empty
// one, has to follow it.
const std::string kHeader = "#\r\n#MURALTO\r\n#\r\n";

// Loads the text and returns its compiled bytes. LoadText's answer is not checked, so a text whose
// header fails still compiles, to the empty form.
std::string Compiled(const std::string& text) {
    TCommandScript script;
    script.LoadText(text);
    TMemoryStream stream;
    script.SaveCompiled(stream);
    return stream.Bytes();
}

// A short string as the stream spells it: its length byte, then its bytes.
std::string S(const std::string& text) {
    // The length goes into a single char, so callers keep texts to at most 255 bytes. The 256-byte
    // parameter below is spelled out by hand for that reason.
    return std::string(1, char(text.size())) + text;
}

// The form of a script with no items and no option lines. It holds 4 signature bytes, 1+16 for the
// class name, a zero, 1+10 for "Collection", the 0x0E tag and three closing zeros: 37 bytes in
// all.
const std::string kEmptyForm = "TPF0" + S("TScriptContainer") + std::string("\0", 1) +
                               S("Collection") + "\x0E" + std::string(3, '\0');

TEST(CmdScriptTest, TheHeaderDecidesWhetherAScriptCounts) {
    const struct {
        std::string text;
        bool counts;
    } cases[] = {
        {kHeader + "!HIDEWINDOW;", true},
        {"#\n#muRALto\n#\n/E", true},         // the second line in any case
        {"# \r\n#MURALTO\r\n#\r\n/E", false}, // "#" and a blank
        {"#\r\n#MURALTO\r\n#\r\n", false},    // three lines only
        {"#\r\n#MURALTO\r\n#\r\n\r\n", true}, // a fourth, empty line
        {"#\r#MURALTO\r#\r+E", true},         // CR alone ends lines too
        {"", false},
    };
    for (const auto& c : cases) {
        TCommandScript script;
        EXPECT_EQ(script.LoadText(c.text), c.counts) << c.text;
        // Ignored() is empty exactly when the text counts, so the empty text and the header-only
        // text both leave something in it.
        EXPECT_EQ(script.Ignored().empty(), c.counts) << c.text;
    }
}

TEST(CmdScriptTest, CommandLinesNeedASeparatorAndOptionLinesAreKeptAsWritten) {
    TCommandScript script;
    // Parameters are split only on '|', so "/b c" keeps its blank. A space or ';' separates the
    // word from them, and the word matches in any case. Lines without a separator, with an empty
    // or unknown word, or starting with '#' or 'x' give no item. Lines starting with '/', '+' and
    // '-' go to Commands.
    ASSERT_TRUE(script.LoadText(kHeader + "!FOLDERSCAN /a|/b c\r\n"
                                          "!FolderScan;/d\r\n"
                                          "!HIDEWINDOW\r\n" // no separator: nothing
                                          "!hidewindow;\r\n"
                                          "! FOLDERSCAN /x\r\n" // an empty word
                                          "!NOSUCH /y\r\n"
                                          "!W_FOLDERSCANEX /e|\r\n" // a last, empty folder
                                          "!LOGINUSER two words\r\n"
                                          "!SETCACHECOMPRESSRATE 50\r\n"
                                          "#!FOLDERSCAN /z\r\n"
                                          "x!FOLDERSCAN /z\r\n"
                                          "/DEF\r\n+E\r\n-x y\r\n"));
    const auto& items = script.Container().Collection;
    // "!hidewindow;" with nothing after the ';' gets the single parameter "NOPARAM". The trailing
    // '|' of the FOLDERSCANEX line keeps an empty last folder, and that word maps to
    // smW_FolderScanEx.
    const std::vector<std::pair<TScriptMethod, std::vector<std::string>>> expected = {
        {smFolderScan, {"/a", "/b c"}}, {smFolderScan, {"/d"}},
        {smHideWindow, {"NOPARAM"}},    {smW_FolderScanEx, {"/e", ""}},
        {smLoginUser, {"two words"}},   {smSetCacheCompressRate, {"50"}},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Method, expected[i].first) << i;
        EXPECT_EQ(items[i].Param, expected[i].second) << i;
    }
    // Option lines are kept whole and in order, blanks included, apart from the items.
    EXPECT_EQ(script.Container().Commands, (std::vector<std::string>{"/DEF", "+E", "-x y"}));
}

TEST(CmdScriptTest, HandlersAreCalledInOrderWithTheirParameters) {
    TCommandScript script;
    // Trace of the rate lines: "50" gives 50, "$1F" and "0x10" are read as hex (31 and 16), and
    // "-5" passes unclamped. "abc" and "5x", which are not whole numbers, fall back to 70.
    script.LoadText(kHeader +
                    "!FOLDERSCAN /one|/two\r\n!SETCACHECOMPRESSRATE 50\r\n"
                    "!SETCACHECOMPRESSRATE abc\r\n!SETCACHECOMPRESSRATE  $1F\r\n"
                    "!SETCACHECOMPRESSRATE 0x10\r\n!SETCACHECOMPRESSRATE -5\r\n"
                    "!SETCACHECOMPRESSRATE 5x\r\n!LOGINUSER Work Group\r\n!HIDEWINDOW;\r\n"
                    "!FILEEXISTS;\r\n");
    std::vector<std::string> calls;
    // A FOLDERSCAN item calls its handler once for each folder, in the order written.
    script.SetHandler(smFolderScan, [&](const std::string& f) { calls.push_back("scan " + f); });
    script.SetHandler(smLoginUser, [&](const std::string& g) { calls.push_back("login " + g); });
    script.SetHandler(smHideWindow, [&](const std::string&) { calls.push_back("hide"); });
    script.SetCacheCompressRateHandler([&](int q) { calls.push_back(std::to_string(q)); });
    script.Execute(); // FILEEXISTS has no handler: nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"scan /one", "scan /two", "50", "70", "31", "16",
                                               "-5", "70", "login Work Group", "hide"}));
}

TEST(CmdScriptTest, CompiledFormsAreByteExact) {
    // 4 + 17 + 1 + 11 + 1 + 3 = 37, the sum that kEmptyForm spells.
    EXPECT_EQ(kEmptyForm.size(), 37u);
    // A script with only a comment line compiles to exactly the empty form, with no Commands part.
    EXPECT_EQ(Compiled(kHeader + "# nothing\r\n"), kEmptyForm);
    // One item, opened by 0x01. Its parameter list comes first: 0x01 opens the list, 0x06 marks a
    // short string, and a zero closes it. The method name follows after 0x07, and a zero ends the
    // item.
    const std::string item = std::string("\x01", 1) + S("ScriptData.Param.Strings") + "\x01" +
                             "\x06" + S("NOPARAM") + std::string("\0", 1) + S("ScriptData.Method") +
                             "\x07" + S("smHideWindow") + std::string("\0", 1);
    const std::string hide = "TPF0" + S("TScriptContainer") + std::string("\0", 1) +
                             S("Collection") + "\x0E" + item + std::string(3, '\0');
    EXPECT_EQ(Compiled(kHeader + "!HIDEWINDOW;"), hide);

    // Parameters of 255 and 256 bytes, a Japanese folder (UTF-8), and the option lines.
    const std::string p255(255, 'a'), p256(256, 'b'), japanese = "/写真/壁紙";
    // 255 bytes still fit 0x06 with one length byte. 256 needs 0x0C and a four-byte little-endian
    // length, 00 01 00 00 = 256. The Japanese folder is written as its 14 UTF-8 bytes.
    const std::string folders = std::string("\x01", 1) + S("ScriptData.Param.Strings") + "\x01" +
                                "\x06" + S(p255) + "\x0C" + std::string("\x00\x01\x00\x00", 4) +
                                p256 + "\x06" + S(japanese) + std::string("\0", 1) +
                                S("ScriptData.Method") + "\x07" + S("smFolderScanEx") +
                                std::string("\0", 1);
    // Option lines follow the collection's closing zero as a Commands.Strings list of short
    // strings, before the same three closing zeros as the empty form.
    const std::string expected = "TPF0" + S("TScriptContainer") + std::string("\0", 1) +
                                 S("Collection") + "\x0E" + folders + std::string("\0", 1) +
                                 S("Commands.Strings") + "\x01" + "\x06" + S("/E") + "\x06" +
                                 S("+FME") + std::string(3, '\0');
    EXPECT_EQ(Compiled(kHeader + "!FOLDERSCANEX " + p255 + "|" + p256 + "|" + japanese +
                       "\r\n/E\r\n+FME\r\n"),
              expected);

    // Every command survives the round trip.
    std::string all = kHeader;
    // The loop starts at 1, so kScriptMethods - 1 items are written, one per method, each with a
    // parameter naming its number.
    for (int m = 1; m < kScriptMethods; ++m)
        all +=
            std::string("!") + CommandWord(TScriptMethod(m)) + " /f" + std::to_string(m) + "\r\n";
    TCommandScript written;
    written.LoadText(all);
    ASSERT_EQ(written.Container().Collection.size(), size_t(kScriptMethods - 1));
    TMemoryStream stream;
    written.SaveCompiled(stream);
    // Rewinds the stream, so LoadCompiled reads the bytes just written from the first one.
    stream.Seek(0);
    TCommandScript read;
    read.LoadCompiled(stream);
    for (int m = 1; m < kScriptMethods; ++m) {
        EXPECT_EQ(read.Container().Collection[size_t(m - 1)].Method, m);
        EXPECT_EQ(read.Container().Collection[size_t(m - 1)].Param,
                  written.Container().Collection[size_t(m - 1)].Param);
    }
}

TEST(CmdScriptTest, DamagedCompiledFormsAreRefusedSayingWhat) {
    const std::string good = Compiled(kHeader + "!FOLDERSCAN /a|/b\r\n/E\r\n");
    // Cut anywhere: an error, never a read past the end.
    for (size_t length = 0; length + 1 < good.size(); ++length) {
        // Every prefix is tried, from 0 bytes up to two bytes short of the whole. Each must throw
        // EStreamFormat instead of reading beyond what it has.
        TMemoryStream stream(good.substr(0, length));
        TCommandScript script;
        EXPECT_THROW(script.LoadCompiled(stream), EStreamFormat) << length;
    }
    const std::string head = "TPF0" + S("TScriptContainer") + std::string("\0", 1);
    // Each case damages one spot and gives the words the error must contain. The spots are the
    // signature, the tag after Collection, an unknown property, an unknown method, a 0x0C length
    // of 0x7FFFFFFF with only three bytes behind it, and a 0x09 tag where a list entry must be a
    // string.
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {"TPF1" + good.substr(4), "TPF0"},
        {head + S("Collection") + "\x01", "tag 0x0E"},
        {head + S("Colour") + "\x0E\x00\x00\x00", "unknown property \"Colour\""},
        {head + S("Collection") + "\x0E\x01" + S("ScriptData.Method") + "\x07" + S("smFly") +
             std::string(4, '\0'),
         "\"smFly\" is unknown"},
        {head + S("Collection") + "\x0E\x01" + S("ScriptData.Param.Strings") + "\x01\x0C" +
             std::string("\xFF\xFF\xFF\x7F", 4) + "abc",
         "claims 2147483647 bytes"},
        {head + S("Collection") + "\x0E\x01" + S("ScriptData.Param.Strings") + "\x01\x09" +
             std::string(4, '\0'),
         "should be a string"},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.bytes);
        TCommandScript script;
        try {
            script.LoadCompiled(stream);
            // Reached only when nothing was thrown; it reports the expected words as the failure.
            ADD_FAILURE() << c.says;
        } catch (const EStreamFormat& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// An item read without a parameter list stands for an empty parameter.
TEST(CmdScriptTest, ItemsWithoutParametersAreEmptyOnes) {
    const std::string head =
        "TPF0" + S("TScriptContainer") + std::string("\0", 1) + S("Collection") + "\x0E";
    // Builds an item that has a method and no parameter list.
    auto item = [](const char* method) {
        return std::string("\x01", 1) + S("ScriptData.Method") + "\x07" + S(method) +
               std::string("\0", 1);
    };
    TMemoryStream stream(head + item("smSetCacheCompressRate") + item("smLoginUser") +
                         std::string(3, '\0'));
    TCommandScript script;
    script.LoadCompiled(stream);
    int quality = 0;
    std::string group = "unset";
    script.SetCacheCompressRateHandler([&](int q) { quality = q; });
    script.SetHandler(smLoginUser, [&](const std::string& g) { group = g; });
    script.Execute();
    // An item without parameters behaves as one with an empty parameter. The rate falls back to
    // 70, as for "abc", and the group handler receives an empty string.
    EXPECT_EQ(quality, 70);
    EXPECT_EQ(group, "");
}

} // namespace
} // namespace muralto
