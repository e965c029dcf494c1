#pragma once
// The decoration commands: pattern lists, dates, holidays and single-pattern drawings.
#include "Commands.h"

#include <optional>
#include <string>

namespace muraltoctl {

int PatternsList(const Arguments& args);
int PatternsAdd(const Arguments& args);
int PatternsRemove(const Arguments& args);
int FormatDate(const Arguments& args);
int DrawPattern(const Arguments& args);
int Holidays(const Arguments& args);
// "--at TIME": dates and calendars are drawn for that moment instead of now.
std::optional<double>& FixedMoment();
// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD" as days since 1899-12-30; a user error else.
double ParseTime(const std::string& text);

} // namespace muraltoctl
