/*
 * Tests the command-line parser. TParamOption holds the raw arguments and matches options as whole
 * arguments in any case. An option's value is the argument after it, and the first occurrence
 * wins; options added later count too. ReadCommandOptions turns these into typed fields through
 * the option table, and CommandLineHelp must list every spelling in that table.
 */
#include "core/CmdParam.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

TEST(CmdParam, OptionsAreWholeArgumentsOfAnyCase) {
    const TParamOption options({"/e", "+SUB", "/DAX", "/SPI", "2", "/COF"});
    const struct {
        const char* option;
        bool present;
    } cases[] = {{"/E", true},   {"/e", true},  {"+sub", true}, {"/DA", false},
                 {"/DAX", true}, {"/S", false}, {"/SP", false}, {"/COF", true}};
    // "/DA" and "/SP" are prefixes of "/DAX" and "/SPI", yet they report absent, because only a
    // whole argument matches.
    for (const auto& c : cases)
        EXPECT_EQ(options.HasOption(c.option), c.present) << c.option;
    // With two spellings, HasOption is true if either one is present: "+SUB" is given here and
    // "/SUB" is not.
    EXPECT_TRUE(options.HasOption("/SUB", "+SUB"));
}

TEST(CmdParam, ValuesAreTheNextArgument) {
    const TParamOption options({"/SPI", "2", "/COF", "/x/s.txt", "/N", "abc", "/LAST"});
    int spi = 0;
    EXPECT_TRUE(options.GetParamInteger("/spi", spi, 1));
    EXPECT_EQ(spi, 2);
    std::string script;
    EXPECT_TRUE(options.GetParamString("/COF", script, ""));
    EXPECT_EQ(script, "/x/s.txt");
    int bad = 0;
    EXPECT_FALSE(options.GetParamInteger("/N", bad, 7)); // not a number: the default stays
    EXPECT_EQ(bad, 7);
    std::string none = "x";
    EXPECT_FALSE(options.GetParamString("/LAST", none, "default")); // no value follows
    EXPECT_EQ(none, "default");
    EXPECT_FALSE(options.GetParamString("/ABSENT", none, "d"));
}

TEST(CmdParam, FirstOccurrenceCountsAndAddedOptionsCountToo) {
    TParamOption options({"/SPI", "3", "/SPI", "1"});
    int spi = 0;
    // "/SPI" appears twice, so the value comes from the first one: 3, not 1.
    options.GetParamInteger("/SPI", spi, 0);
    EXPECT_EQ(spi, 3);
    EXPECT_FALSE(options.HasOption("/DEF"));
    options.AddParam("/DEF");
    EXPECT_TRUE(options.HasOption("/def"));
}

// Every spelling fills its field; "/SPI" without a number is 1; added lines count.
TEST(CmdParam, TheTableFillsTheTypedOptions) {
    TParamOption params({"+e", "/ns", "/C", "/SPI", "x", "/COF", "/s/start.txt", "+WS", "/fme"});
    TCommandOptions options = ReadCommandOptions(params);
    EXPECT_TRUE(options.AutoExit);
    EXPECT_TRUE(options.NoStartupWindows);
    EXPECT_TRUE(options.ChangeAtStart);
    EXPECT_EQ(options.SpiFlags, 1);
    EXPECT_EQ(options.ScriptFile, "/s/start.txt");
    EXPECT_TRUE(options.WatchSubFolders);
    EXPECT_TRUE(options.FromStock);
    EXPECT_FALSE(options.RenderAtStart);
    EXPECT_FALSE(options.ScanSubFolders);
    EXPECT_FALSE(options.DefaultData);
    // The same params object, with "/DEF" added after construction, must be read again for
    // DefaultData to change.
    params.AddParam("/DEF");
    EXPECT_TRUE(ReadCommandOptions(params).DefaultData);
    // "/SPI3" is one argument and is not "/SPI", so SpiFlags stays without a value.
    EXPECT_FALSE(ReadCommandOptions(TParamOption({"/SPI3"})).SpiFlags.has_value());
    EXPECT_EQ(ReadCommandOptions(TParamOption({"/SPI", "3"})).SpiFlags, 3);
}

TEST(CmdParam, HelpListsEverySpellingOfTheTable) {
    const std::string help = CommandLineHelp();
    auto listed = [&](const std::string& spelling) {
        // A spelling counts only between a space and a space, comma or newline, so "/DA" is not
        // found inside "/DAX".
        for (const char* after : {" ", ",", "\n"})
            if (help.find(" " + spelling + after) != std::string::npos)
                return true;
        return false;
    };
    for (const TOptionRow& row : CommandOptionTable())
        for (const char* spelling : row.spellings)
            EXPECT_TRUE(listed(spelling)) << spelling;
}

} // namespace
} // namespace muralto
