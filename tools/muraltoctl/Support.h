#pragma once
// What the command files share: the group chosen, opening and saving its data.
#include "Commands.h"

#include <optional>
#include <string>
#include <string_view>

namespace muraltoctl {

std::string Absolute(const std::string& path);
// Messages meant for boxes, as one line.
std::string OneLine(std::string_view text);
void RequireArguments(const Arguments& args, size_t count, const char* usage);
// The group named by --group, empty for the group in use; and the group in use.
std::string& ChosenGroup();
std::string& GroupInUse();
// "--at TIME": dates and calendars are drawn for that moment instead of now.
std::optional<double>& FixedMoment();
// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD" as days since 1899-12-30; a user error else.
double ParseTime(const std::string& text);
// The settings of the group in use or of --group's.
void OpenSettings();
// What a command does with the group's data: only reads it (no lock: every data file is
// replaced whole, so a reader sees one saved version of each), or changes it (locked until
// the command ends, so its read, change and save are one step for others).
enum class DataUse { Read, Change };
// The settings and every data file of the group; a file that fails to load is an error.
// The picture buffers' masks name the plug-ins' formats, whose host loads when first needed.
void OpenData(DataUse use = DataUse::Change);
// Writes the settings; a group chosen with --group stays a guest.
void SaveSettings();
// Writes the data files, and the settings of a group chosen with --group.
void SaveAll();

} // namespace muraltoctl
