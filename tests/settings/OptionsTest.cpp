/*
 * Tests the settings store, TSetting, which keeps its values, its groups and its start counter in
 * the registry under kProductKey. The tests cover first start, round trips through Save and Load,
 * and the rules for group names. They also cover how the settings table names flags and clamps
 * numbers, how imports are checked, and how values saved elsewhere are merged. Each test begins
 * with Fresh(), which rebuilds the global store as a new run would, so a Load after a Save reads
 * only what the registry kept. Handlers such as OnFirstBoot, OnVersionUp or OnUserChanged are
 * replaced or wrapped after Fresh and before Load.
 */
#include "settings/Options.h"

#include "TestSupport.h"
#include "base/Errors.h"
#include "buffer/MWBuf.h"
#include "core/CmdParam.h"
#include "core/DataFiles.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "settings/QXReg.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace muralto {
namespace {

class OptionsTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        // Each test begins with no group selected, so the first Load must choose or create one
        // itself.
        Setting().CurrentUser.clear();
    }
    // A fresh store as a new run would make it, with the program's start-up events.
    static TSetting& Fresh() {
        // Assigning a default-constructed store drops both the values and any handlers an earlier
        // test installed, so nothing carries over between simulated runs.
        Setting() = TSetting();
        FormatNames() = TFormatNames();
        // The start-up events are installed after the reset, so a test that wraps one, as the
        // version test wraps OnVersionUp, has to do it after Fresh.
        PrepareSettingsEvents(Setting());
        return Setting();
    }
    // Opens one group's key directly, so a test can plant or inspect values without going through
    // the store.
    static TQXRegistry Group(const std::string& name) {
        return TQXRegistry(RegistryRoot::CurrentUser, std::string(kProductKey) + "\\" + name);
    }
};

TEST_F(OptionsTest, FirstStartGetsTheDefaultsAndAFirstGroup) {
    TSetting& s = Fresh();
    int firstBoots = 0;
    s.OnFirstBoot = [&](TSetting&) { ++firstBoots; };
    // The registry is empty here, so Load counts a first boot, creates the group "Default" and
    // fills in the table defaults.
    s.Load();
    EXPECT_EQ(s.BootCount, 1);
    EXPECT_EQ(firstBoots, 1);
    EXPECT_EQ(s.CurrentUser, "Default");
    EXPECT_EQ(s.SystemBools, 0x00000401u);
    EXPECT_EQ(s.Minute, 15);
    EXPECT_EQ(s.Buttons, 0x01FE);
    EXPECT_EQ(s.ColumnWidth[21], 40);
    EXPECT_EQ(s.DefaultCalenderPattern, "Default Pattern");
    EXPECT_EQ(s.TreeViewFontName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(s.Quality, 70);
    EXPECT_EQ(s.TextuerCatalogHeight, 240);
    // The change time is stamped from the platform clock, so the check holds only while the test
    // clock does not move between Load and this line.
    EXPECT_DOUBLE_EQ(s.LastChangeTime, Platform().clock->Now());
    EXPECT_EQ(FormatNames().LongDateFormat, "yyyy'年'm'月'd'日'");
    EXPECT_EQ(s.DataFolder(), home / "Data/Default/");
    s.Save();

    // A second Fresh and Load stand for the next program start: the counter rises to 2 and
    // OnFirstBoot is not called again.
    TSetting& again = Fresh();
    again.OnFirstBoot = [&](TSetting&) { ++firstBoots; };
    again.Load();
    EXPECT_EQ(again.BootCount, 2);
    EXPECT_EQ(firstBoots, 1);
    EXPECT_EQ(again.Users.Count(), 1);
}

TEST_F(OptionsTest, EveryValueSurvivesSaveAndLoad) {
    TSetting& s = Fresh();
    s.Load();
    s.Hour = 2;
    s.SystemBools = 0x00040004;
    s.MainWindow = {100, -5};
    s.ColumnWidth[3] = -7;
    s.DefaultEffectPattern = "セピア";
    s.DefaultBrightness = -40;
    s.LastChangeTime = 46000.5;
    s.StayOnTop = true;
    s.DrawOptionSet = 0x0108;
    FormatNames().LongDayNames[0] = "にちようび";
    FormatNames().DateSeparator = "-";
    s.Save();
    // This export of the whole product key is the reference that the second save is compared
    // against.
    const std::string saved = TQXRegistry::ExportText(RegistryRoot::CurrentUser, kProductKey);

    TSetting& back = Fresh();
    back.Load();
    EXPECT_EQ(back.Hour, 2);
    EXPECT_EQ(back.SystemBools, 0x00040004u);
    EXPECT_EQ(back.MainWindow.Y, -5);
    EXPECT_EQ(back.ColumnWidth[3], -7);
    EXPECT_EQ(back.DefaultEffectPattern, "セピア");
    EXPECT_EQ(back.DefaultBrightness, -40);
    EXPECT_DOUBLE_EQ(back.LastChangeTime, 46000.5);
    EXPECT_TRUE(back.StayOnTop);
    EXPECT_EQ(back.DrawOptionSet, 0x0108);
    EXPECT_EQ(FormatNames().LongDayNames[0], "にちようび");
    EXPECT_EQ(FormatNames().DateSeparator, "-");
    back.Save();
    // A second save changes nothing but the start counter.
    std::string resaved = TQXRegistry::ExportText(RegistryRoot::CurrentUser, kProductKey);
    // The second Load raised BootCount from 1 to 2, so this is the only line allowed to differ
    // between the two exports.
    const auto counter = resaved.find("\"BootCount\"=dword:00000002");
    ASSERT_NE(counter, std::string::npos);
    // 26 is the length of the matched text: 11 for the quoted name, 1 for "=", 6 for "dword:" and
    // 8 hex digits. Putting the old count back must make the two exports identical.
    resaved.replace(counter, 26, "\"BootCount\"=dword:00000001");
    EXPECT_EQ(resaved, saved);
}

TEST_F(OptionsTest, GroupKeyDeletedLaterReadsBinariesAsZero) {
    TSetting& s = Fresh();
    s.Load();
    s.Save();
    // The group key is removed but the counter survives, so BootCount is stored outside the group.
    SettingsRegistry().DeleteKey(RegistryRoot::CurrentUser, std::string(kProductKey) + "\\Default");
    TSetting& back = Fresh();
    back.Load();
    EXPECT_EQ(back.BootCount, 2);
    // Missing binary values are left as the reset made them, while missing integers fall back to
    // the defaults passed to their reads.
    EXPECT_EQ(back.SystemBools, 0u); // binary: untouched, so zero in a fresh run
    EXPECT_EQ(back.Buttons, 0);
    EXPECT_EQ(back.Minute, 15); // integers take their read defaults
    EXPECT_EQ(back.TreeViewFontName, "ＭＳ Ｐゴシック");
}

TEST_F(OptionsTest, DefaultRunTypesFoldAndFlagsStayInRange) {
    TSetting& s = Fresh();
    s.Load();
    // A raw byte of 3 is planted behind the store's back, so the fold happens on read and not on
    // assignment.
    Group("Default").WriteBinary("Setting", "DefaultCalenderType", "\x03", 1);
    s.Load();
    EXPECT_EQ(s.DefaultCalenderType, 3);
    // The stored field keeps 3, while the getter and the next Save both fold it to 0.
    EXPECT_EQ(s.GetDefaultCalenderType(), 0);
    s.Save();
    // 9 is a sentinel, so a read that fails cannot pass the check for 0.
    uint8_t stored = 9;
    Group("Default").ReadBinary("Setting", "DefaultCalenderType", 1, &stored);
    EXPECT_EQ(stored, 0);
    // SystemBools holds 32 flags, so index 32 reads false and setting index 40 leaves the word
    // unchanged.
    EXPECT_FALSE(s.SystemBool(32));
    const uint32_t before = s.SystemBools;
    s.SetSystemBool(40, true);
    EXPECT_EQ(s.SystemBools, before);
    // FileWindowBools is one byte wide, so index 8 is already past its last flag.
    EXPECT_FALSE(s.FileWindowBool(8));
}

// A form binds a flag by its name and a number by its setting; the names, the widths of
// the flag sets and the ranges are the settings table's own.
TEST_F(OptionsTest, FlagsAreNamedAndNumbersKeepTheRangeOfTheirRow) {
    TSetting& s = Fresh();
    EXPECT_EQ(SettingFlagBit("SystemBools", "VerticalBar"), sbVerticalBar);
    EXPECT_EQ(SettingFlagBit("FileWindowBools", "NoConfirmation"), fwNoConfirmation);
    EXPECT_EQ(SettingFlagBit("SusiePluginLoad", "PluginFolder"), 4);
    // Flags are looked up by name only, so the text "9" is refused rather than read as a bit
    // number. "Hour" is refused because it is not a flag set.
    EXPECT_THROW(SettingFlagBit("SystemBools", "9"), Exception); // a bit has a name
    EXPECT_THROW(SettingFlagBit("Hour", "VerticalBar"), Exception);
    SetSettingFlag(s, "SystemBools", sbVerticalBar, true);
    EXPECT_TRUE(s.SystemBool(sbVerticalBar));
    EXPECT_TRUE(SettingFlag(s, "SystemBools", sbVerticalBar));
    // Bit 31 is still inside the 32-bit set and is stored.
    SetSettingFlag(s, "SystemBools", 31, true); // the set's whole width
    EXPECT_TRUE(s.SystemBool(31));
    const uint8_t before = s.FileWindowBools;
    SetSettingFlag(s, "FileWindowBools", 8, true); // past its width: nothing
    EXPECT_EQ(s.FileWindowBools, before);

    const struct {
        const char* name;
        int64_t low, high, stored;
    } cases[] = {{"Hour", 0, 23, 23},
                 {"SuspendTime", 20, 240, 240},
                 {"DefaultBrightness", -100, 100, 100},
                 {"DefaultWallpeperStyle", 0, 4, 4},
                 {"TreeViewFontSize", INT32_MIN, INT32_MAX, 999}};
    // Every row is set to 999: rows with a narrower range clamp it to their high bound, while
    // TreeViewFontSize spans the whole int32 range and keeps 999.
    for (const auto& c : cases) {
        EXPECT_EQ(SettingRange(c.name).low, c.low) << c.name;
        EXPECT_EQ(SettingRange(c.name).high, c.high) << c.name;
        SetSettingNumber(s, c.name, 999);
        EXPECT_EQ(SettingNumber(s, c.name), c.stored) << c.name;
    }
}

TEST_F(OptionsTest, SavingSkipsGroupsWithoutName) {
    TSetting& s = Fresh();
    s.Load();
    // A group renamed to the empty string is skipped on save, and the list is renumbered from 0,
    // so "Second" becomes UserGroup_0 and the count is 1.
    s.Users.Item(0).SetGroupName("");
    s.AddUser("Second", "u", "c");
    s.CurrentUser = "Second";
    s.Save();
    TQXRegistry users(RegistryRoot::CurrentUser, std::string(kProductKey) + "\\Users");
    EXPECT_EQ(users.ReadInteger("", "UserCount", -1), 1);
    EXPECT_EQ(users.ReadString("", "UserGroup_0", ""), "Second");
}

TEST_F(OptionsTest, OldCatalogueVersionIsReportedOnce) {
    TSetting& s = Fresh();
    s.Load();
    s.Save();
    // An older ProgramVersion is planted, so the next Load treats the stored catalogue as out of
    // date.
    Group("Default").WriteInteger("Setting", "ProgramVersion", 0x01FF0200);
    test::WriteFile(home / "old.jp_", "thumbnail");
    std::vector<uint32_t> seen;
    TSetting& again = Fresh();
    // The prepared handler is kept and called from the wrapper, so its cleanup still runs and
    // removes the old .jp_ file.
    auto clean = again.OnVersionUp;
    again.OnVersionUp = [&](TSetting& st, uint32_t v) {
        seen.push_back(v);
        clean(st, v);
    };
    again.Load();
    again.Save();
    // The Save in between stored the current version, so this second Load reports nothing and the
    // list holds one value.
    again.Load();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x01FF0200}));
    EXPECT_FALSE(std::filesystem::exists(home / "old.jp_"));
}

TEST_F(OptionsTest, SwitchingResetsAllButTheFourKeptValues) {
    TSetting& s = Fresh();
    s.Load();
    s.AddUser("Other", "", "");
    s.DefaultBrightness = 25;
    s.DrawOptionSet = 0x10;
    s.Hour = 5;
    s.SystemBools = 0;
    s.Save();
    // Selecting a group calls OnUserChanged. Installing a Load here makes the switch read the new
    // group's values.
    s.OnUserChanged = [](TSetting& st, const std::string&) { st.Load(); };
    s.SelectUser("Other");
    EXPECT_EQ(s.CurrentUser, "Other");
    EXPECT_EQ(s.DefaultBrightness, 25); // not reset, missing in the new group
    EXPECT_EQ(s.DrawOptionSet, 0x10);
    // Hour and SystemBools return to their defaults on the switch, while brightness and the draw
    // option set keep the values they had before it.
    EXPECT_EQ(s.Hour, 0);
    EXPECT_EQ(s.SystemBools, 0x00000401u);
    // Selecting a group that does not exist throws and leaves the current group as it was.
    EXPECT_THROW(s.SelectUser("Nobody"), Exception);
    EXPECT_EQ(s.CurrentUser, "Other");
}

TEST_F(OptionsTest, GroupNamesThatCouldLeaveTheirPlaceAreRefused) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {{"Work", true},  {"仕事 2026", true},  {"ソ", true},
                 {"", false},     {"..", false},        {".", false},
                 {"../x", false}, {"a/b", false},       {"Work:", false},
                 {"a\\b", false}, {"tab\there", false}, {std::string(300, 'x'), false}};
    // The refused names include path separators, dot names, a colon, a tab, the empty string and
    // 300 characters, so no accepted name can point outside its folder under Data.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidGroupName(c.name), c.valid) << c.name;

    TSetting& s = Fresh();
    s.Load();
    EXPECT_THROW(s.AddUser("../x", "", ""), Exception);
    EXPECT_THROW(s.AddUser("Default", "", ""), Exception);
    EXPECT_THROW(s.RenameUser(0, ".."), Exception);
    EXPECT_THROW(s.RenameUser(0, std::string(300, 'x')), Exception); // before anything moves
    // Had "../x" been accepted, its folder would have been Data/../x, which is home/x. That folder
    // must not exist.
    EXPECT_FALSE(std::filesystem::exists(home / "x"));
    EXPECT_EQ(s.Users.Count(), 1);
}

// Settings keys compare without letter case: so do group names, and the group list's own
// key is no group name.
TEST_F(OptionsTest, GroupNamesCompareWithoutCase) {
    TSetting& s = Fresh();
    s.Load();
    s.AddUser("Work", "", "");
    // Names are compared without letter case. "USERS" is refused because Users is the key that
    // holds the group list.
    EXPECT_THROW(s.AddUser("work", "", ""), Exception);
    EXPECT_THROW(s.AddUser("USERS", "", ""), Exception);
    s.SelectUser("WORK");
    EXPECT_EQ(s.CurrentUser, "Work"); // as stored
    s.Hour = 7;
    s.Save();
    // A rename that changes only letter case keeps the group's stored values under the new
    // spelling.
    s.RenameUser(s.Users.IndexOf("Work"), "work"); // letter case only: the settings stay
    EXPECT_EQ(s.CurrentUser, "work");
    EXPECT_EQ(Group("work").ReadInteger("Setting", "Hour", -1), 7);
}

TEST_F(OptionsTest, StoredBadGroupNamesAreNoGroups) {
    TQXRegistry users(RegistryRoot::CurrentUser, std::string(kProductKey) + "\\Users");
    users.WriteInteger("", "UserCount", 3);
    // Invalid stored names are dropped on Load, and a current group that names no valid group
    // falls back to the first group that remains, "Home".
    users.WriteString("", "UserGroup_0", "..");
    users.WriteString("", "UserGroup_1", "Home");
    users.WriteString("", "UserGroup_2", "a/../../b");
    users.WriteString("", "CurrentUser", "..");
    TSetting& s = Fresh();
    s.Load();
    EXPECT_EQ(s.Users.GetNames(), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(s.CurrentUser, "Home");
}

// A count is bounded by the values stored, so a huge one costs nothing.
TEST_F(OptionsTest, StoredGroupCountIsBoundedByWhatIsStored) {
    TQXRegistry users(RegistryRoot::CurrentUser, std::string(kProductKey) + "\\Users");
    // The count is bounded by the UserGroup_N values actually stored, so the huge value yields the
    // one stored name.
    users.WriteInteger("", "UserCount", 0x7FFFFFFF);
    users.WriteString("", "UserGroup_0", "Home");
    TSetting& s = Fresh();
    s.Load();
    EXPECT_EQ(s.Users.GetNames(), (std::vector<std::string>{"Home"}));
}

// An import is checked whole against the settings table before anything is written.
TEST_F(OptionsTest, ImportRefusesValuesTheProgramCannotUse) {
    TSetting& s = Fresh();
    s.Load();
    const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Heliodor\\Muralto\\";
    const struct {
        std::string body;
        std::string reason;
    } cases[] = {
        {"Users]\n\"UserCount\"=dword:7fffffff\n", "line 4: \"UserCount\": must be a dword"},
        {"Default\\Setting]\n\"Buttons\"=hex:" + std::string(20000, '0') + "\n",
         "\"Buttons\": must be 2 hex bytes"},
        {"Default\\Setting]\n\"Hour\"=dword:00000063\n", "\"Hour\": out of range (0 to 23)"},
        {"Default\\Setting]\n\"Minute\"=\"ten\"\n", "\"Minute\": must be a dword"},
        {"Default\\Setting]\n\"NoSuchThing\"=dword:00000001\n", "not a setting of Muralto"},
        {"..\\Setting]\n\"Hour\"=dword:00000001\n", "line 3: a key path holds"},
        {"Users]\n\"CurrentUser\"=\"Nobody\"\n", "names no group"},
        {"Users]\n\"UserGroup_0\"=\"a/b\"\n", "not a usable group name"},
    };
    // This snapshot, compared at the end, shows that no refused import wrote anything.
    const std::string before = TQXRegistry::ExportText(RegistryRoot::CurrentUser, kProductKey);
    for (const auto& c : cases) {
        std::string bytes = head + c.body;
        // Hex digits are pairs separated by commas.
        if (const size_t hex = bytes.find("hex:"); hex != std::string::npos) {
            std::string pairs;
            for (int i = 0; i < 10000; ++i)
                pairs += i ? ",00" : "00";
            bytes = bytes.substr(0, hex + 4) + pairs + "\n";
        }
        try {
            // Each case must be refused by throwing ERegistryImportError, and the message must
            // contain the expected reason.
            TQXRegistry::ImportText(bytes, SettingsImportCheck());
            ADD_FAILURE() << "accepted: " << c.body.substr(0, 60);
        } catch (const ERegistryImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(TQXRegistry::ExportText(RegistryRoot::CurrentUser, kProductKey), before);
    // A backup of its own imports cleanly.
    EXPECT_NO_THROW(TQXRegistry::ImportText(before, SettingsImportCheck()));
}

TEST_F(OptionsTest, NoGroupAtAllAbortsTheLoad) {
    TSetting& s = Fresh();
    // With no handler to create a group and an empty store, Load throws and marks itself aborted.
    s.OnNoUser = nullptr;
    EXPECT_THROW(s.Load(), Exception);
    EXPECT_TRUE(s.LoadAborted);
}

TEST_F(OptionsTest, RenameCarriesSettingsAndFolderDeleteUsesTheTrash) {
    TSetting& s = Fresh();
    s.Load();
    s.Minute = 42;
    s.Save();
    std::filesystem::create_directories(home / "Data/Default");
    test::WriteFile(home / "Data/Default/BUFFERS.MWF", "data");
    // The rename moves the data folder and the registry key together and removes the old key.
    s.RenameUser(0, "Renamed");
    EXPECT_EQ(s.CurrentUser, "Renamed");
    EXPECT_TRUE(std::filesystem::exists(home / "Data/Renamed/BUFFERS.MWF"));
    EXPECT_EQ(Group("Renamed").ReadInteger("Setting", "Minute", 0), 42);
    EXPECT_FALSE(SettingsRegistry().KeyExists(RegistryRoot::CurrentUser,
                                              std::string(kProductKey) + "\\Default"));

    // A second group is added first, so one group is left after the delete.
    s.AddUser("Spare", "", "");
    s.DeleteUser(0);
    EXPECT_FALSE(std::filesystem::exists(home / "Data/Renamed"));
    // The deleted group's folder goes to the trash under xdg-data instead of being erased.
    EXPECT_TRUE(std::filesystem::exists(home / "xdg-data/Trash/files/Renamed/BUFFERS.MWF"));
    EXPECT_EQ(s.Users.GetNames(), (std::vector<std::string>{"Spare"}));
}

TEST_F(OptionsTest, DefaultDataIsBuiltOnlyWithTheOption) {
    TSetting& s = Fresh();
    s.DefaultShowStyle = 2;
    s.DefaultCalenderType = 3; // folds to 0
    s.DefaultBrightness = -9;
    s.SetSystemBool(sbDefTextureRandom, true);
    s.SetSystemBool(sbDefPlaySound, true);
    // Without the option nothing is built, so the fields keep the zeros of a fresh store.
    s.BuildDefaultData(false);
    EXPECT_EQ(s.DefaultData.ShowStyle, 0); // no "/DEF": nothing built
    s.BuildDefaultData(true);
    EXPECT_EQ(s.DefaultData.ShowStyle, 2);
    EXPECT_EQ(s.DefaultData.CalenderType, 0);
    EXPECT_EQ(s.DefaultData.AnnoDominiType, 0);
    EXPECT_EQ(s.DefaultData.EffectType, 0);
    // Reserved is 1, and PlaySound and the texture-random flag come from the two SystemBools set
    // above, while effect and era stay 0.
    EXPECT_EQ(s.DefaultData.Reserved, 1);
    EXPECT_EQ(s.DefaultData.Brightness, -9);
    EXPECT_EQ(s.DefaultData.PlaySound, 1);
    EXPECT_EQ(s.DefaultData.Flags, 1 << difTexRandom);
}

// The program's switch loads the new group's settings and buffers.
TEST_F(OptionsTest, SwitchingGroupsLoadsThatGroupsBuffers) {
    Fresh();
    DataStartup();
    TSetting& s = Setting();
    WallpaperBuffer().SetMask("*.*");
    WallpaperBuffer().AddFileEx("/default/a.bmp", 0, true, false);
    SaveData();
    s.AddUser("Work", "", "");
    // Switching to the new group loads its buffers, so the wallpaper list is empty.
    s.SelectUser("Work");
    EXPECT_EQ(WallpaperBuffer().Count(), 0);
    WallpaperBuffer().AddFileEx("/job/b.bmp", 0, true, false);
    SaveData();
    // Switching back reloads "Default" from disk, and Work's buffers, saved just before, remain in
    // their own folder.
    s.SelectUser("Default");
    EXPECT_EQ(WallpaperBuffer().Files.Names(), (std::vector<std::string>{"/default/a.bmp"}));
    EXPECT_TRUE(std::filesystem::exists(home / "Data/Work/BUFFERS.MWF"));
}

// Another process's saved values reach this one at its next look; a value changed here and
// not yet saved stands; nothing is read again while nobody else wrote.
TEST_F(OptionsTest, ValuesSavedElsewhereAreTakenAtTheNextLook) {
    TSetting& s = Fresh();
    s.Load();
    s.Save();
    EXPECT_FALSE(s.RefreshIfChangedElsewhere());
    const std::string key = std::string(kProductKey) + "\\" + s.CurrentUser + "\\Setting";
    // A second Registry on the same path stands in for another process writing to the store.
    Registry other(Registry::DefaultPath());
    for (const char* name : {"Minute", "Hour"}) {
        RegistryValue value = *other.ReadValue(RegistryRoot::CurrentUser, key, name);
        // Only the first byte of each stored value is changed to 7. In the readback, Minute
        // becomes 7.
        value.data[0] = 7;
        other.WriteValue(RegistryRoot::CurrentUser, key, name, value.type, value.data);
    }
    s.Hour = 3; // changed here, not saved
    // Minute is taken from the store, while Hour keeps the unsaved 3 set here. A second look right
    // after finds no new write and returns false.
    EXPECT_TRUE(s.RefreshIfChangedElsewhere());
    EXPECT_EQ(s.Minute, 7);
    EXPECT_EQ(s.Hour, 3);
    EXPECT_FALSE(s.RefreshIfChangedElsewhere());
}

// Two commands on a fresh store: the one that only filled in defaults never writes them
// over a value the other stored meanwhile; what it changed itself it does write.
TEST_F(OptionsTest, DefaultsNeverReplaceValuesStoredMeanwhile) {
    TSetting& s = Fresh();
    s.Load();
    {
        // A second store, loaded from the same values, plays the other command. It saves Minute
        // and Quality before this one saves.
        TSetting other;
        PrepareSettingsEvents(other);
        other.Load();
        other.Minute = 25;
        other.Quality = 85;
        other.Save();
    }
    s.Quality = 90; // changed here
    // Only Quality changed here, so this save writes 90 and leaves the other command's Minute of
    // 25 in place.
    s.Save();
    TSetting& again = Fresh();
    again.Load();
    EXPECT_EQ(again.Minute, 25);
    EXPECT_EQ(again.Quality, 90);
}

} // namespace
} // namespace muralto
