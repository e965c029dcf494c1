/*
 * Checks NationalHolidays against fixed holiday sets per year, each holiday reduced to a
 * month*100+day key so whole years compare as sets. The tests cover five known years, the absence
 * of a May 4 holiday before 1986 and its presence in 1988, and empty results just outside
 * kFirstHolidayYear..kLastHolidayYear.
 */
#include "decor/HolidayCalendar.h"

#include <gtest/gtest.h>

#include <set>

namespace muralto {
namespace {

// Each holiday becomes month*100+day, so November 23 gives 1123; the set orders the keys and drops
// duplicates, so order in the returned list does not matter.
std::set<int> Keys(int year) {
    std::set<int> keys;
    for (const THoliday& h : NationalHolidays(year))
        keys.insert(h.month * 100 + h.day);
    return keys;
}

// Against the published calendars of those years.
TEST(NationalHolidays, KnownYears) {
    const struct {
        int year;
        std::set<int> keys;
    } cases[] = {
        {2026,
         {101, 112, 211, 223, 320, 429, 503, 504, 505, 506, 720, 811, 921, 922, 923, 1012, 1103,
          1123}},
        {2019, {101, 114, 211, 321, 429, 430, 501,  502,  503,  504,  505,
                506, 715, 811, 812, 916, 923, 1014, 1022, 1103, 1104, 1123}},
        {2020,
         {101, 113, 211, 223, 224, 320, 429, 503, 504, 505, 506, 723, 724, 810, 921, 922, 1103,
          1123}},
        {2015,
         {101, 112, 211, 321, 429, 503, 504, 505, 506, 720, 921, 922, 923, 1012, 1103, 1123, 1223}},
        {1999,
         {101, 115, 211, 321, 322, 429, 503, 504, 505, 720, 915, 923, 1010, 1011, 1103, 1123,
          1223}},
    };
    // The year is streamed into the failure message so a mismatch names its case.
    for (const auto& c : cases)
        EXPECT_EQ(Keys(c.year), c.keys) << c.year;
}

// The day between two holidays became one in 1986: not before.
TEST(NationalHolidays, CitizensHolidayFrom1986) {
    for (int year : {1980, 1982, 1983, 1984, 1985}) // (1981's is the Monday after a Sunday)
        EXPECT_EQ(Keys(year).count(504), 0u) << year;
    EXPECT_EQ(Keys(1988).count(504), 1u);
}

TEST(NationalHolidays, OutsideTheKnownYearsNothing) {
    // Both bounds are probed one year outside, and kLastHolidayYear itself still yields holidays,
    // so the upper bound is inclusive.
    EXPECT_TRUE(NationalHolidays(kFirstHolidayYear - 1).empty());
    EXPECT_TRUE(NationalHolidays(kLastHolidayYear + 1).empty());
    EXPECT_FALSE(NationalHolidays(kLastHolidayYear).empty());
}

} // namespace
} // namespace muralto
