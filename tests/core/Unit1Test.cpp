// The main form's timers: the change period in ticks, turbo, the date hint and the
// calendar redraw after midnight.
#include "core/Unit1.h"

#include "TestSupport.h"
#include "buffer/MWBuf.h"
#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "decor/OptList.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "platform/Services.h"
#include "settings/DateFormat.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

class MainFormTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        Platform().clock = std::make_unique<FixedClock>(EncodeDateTime({2026, 12, 12, 9, 0, 0}));
        picture = home / "a.bmp";
        test::WriteBitmap(picture, 4, 3, 0x336699);
        WallpaperBuffer().AddFileEx(picture, 0, true, false);
        SaveData(); // as the data start-up leaves it: on disk, known to this process
    }
    FakeDesktop& Desktop() { return static_cast<FakeDesktop&>(*Platform().desktop); }
    RecordingPrompt& Prompts() { return static_cast<RecordingPrompt&>(*Platform().prompt); }
    FixedClock& Clock() { return static_cast<FixedClock&>(*Platform().clock); }
    std::string picture;
    InstanceWindow window;
};

TEST_F(MainFormTest, TheChangeComesAtTheLastTickOfThePeriod) {
    const struct {
        uint8_t hour, minute;
        int ticks;
        size_t changes;
    } cases[] = {{0, 15, 14, 0}, {0, 15, 15, 1}, {0, 15, 30, 2}, {0, 0, 3, 3}, {1, 0, 60, 1}};
    for (const auto& c : cases) {
        Desktop().setCalls.clear();
        Setting().Hour = c.hour;
        Setting().Minute = c.minute;
        TMTOwner form(window);
        for (int i = 0; i < c.ticks; ++i)
            form.Timer1Timer();
        EXPECT_EQ(Desktop().setCalls.size(), c.changes)
            << int(c.hour) << ":" << int(c.minute) << " after " << c.ticks;
    }
}

TEST_F(MainFormTest, TheTimerRunsInResidentModeAndTurboTicksEveryThreeSeconds) {
    TMTOwner form(window);
    Setting().SetSystemBool(sbTimerResident, false);
    form.ApplyTimerSettings();
    EXPECT_FALSE(form.TimerRunning());
    Setting().SetSystemBool(sbTimerResident, true);
    form.ApplyTimerSettings();
    EXPECT_TRUE(form.TimerRunning());
    EXPECT_EQ(form.TimerInterval(), 60000);
    Setting().SetSystemBool(sbTurbo, true);
    form.ApplyTimerSettings();
    EXPECT_EQ(form.TimerInterval(), 3000);
}

TEST_F(MainFormTest, TheDateHintNamesTheEraAndTheWeekday) {
    TMTOwner form(window);
    form.Timer2Timer();
    EXPECT_EQ(form.DateHint(), "令和8年12月12日 (土)");
    Clock().Set(EncodeDateTime({2019, 4, 30, 23, 0, 0}));
    form.Timer2Timer();
    EXPECT_EQ(form.DateHint(), "平成31年4月30日 (火)");
}

// A calendar wallpaper of yesterday is drawn again once today; one without a calendar is
// not; a redraw that fails is told once, then tried again the next day.
TEST_F(MainFormTest, ACalendarWallpaperIsRedrawnOnceAfterMidnight) {
    Pipeline().Decorations = {&DrawNameList(), &AnnoList(), &CalenderList()};
    CalenderList().AddItem();
    TDataInf& data = *WallpaperBuffer().Data(0);
    data.Data.CalenderType = 2; // a pattern at random: there is one
    WallpaperBuffer().CurrentFile = picture;
    Setting().SetSystemBool(sbCalendarDrawn, true);
    Setting().LastChangeTime = EncodeDateTime({2026, 12, 11, 18, 0, 0});
    TMTOwner form(window);

    form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(Setting().LastChangeTime, Clock().Now());
    form.RefreshCalendarIfDateChanged(); // once a day
    EXPECT_EQ(Desktop().setCalls.size(), 1u);

    Clock().Set(EncodeDateTime({2026, 12, 13, 0, 0, 3}));
    Desktop().result = SetResult::Failed("the desktop said no");
    for (int tick = 0; tick < 5; ++tick)
        form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 2u);
    EXPECT_EQ(Prompts().shown.size(), 1u);

    Clock().Set(EncodeDateTime({2026, 12, 14, 0, 0, 3}));
    Desktop().result = SetResult::Done();
    form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 3u);

    data.Data.CalenderType = 0; // no calendar for this picture: nothing to redraw
    Clock().Set(EncodeDateTime({2026, 12, 15, 0, 0, 3}));
    form.RefreshCalendarIfDateChanged();
    EXPECT_EQ(Desktop().setCalls.size(), 3u);
}

} // namespace
} // namespace muralto
