#pragma once
// Desktops that remember a wallpaper by its file name show their cached picture when the
// same name is set again. They are handed a fresh name for every change: a link to the
// composed file (or a copy where links cannot be made) in the program's own writable
// folder. A record of ours lists every name made there, so only those are ever removed;
// the picture's own folder is never written.
#include <string>
#include <string_view>

namespace muralto {

// A new name for the file's present content in the writable folder, "Wallpaper-<n>.<ext>",
// entered in the record before it is handed to any desktop.
std::string FreshWallpaperName(const std::string& path);
// The same for bytes made for one desktop (a picture spanning its monitors).
std::string FreshWallpaperFile(std::string_view bytes, const std::string& extension);
// The desktop shows `fresh` everywhere now: the names made before it go, but for the one
// shown last (a desktop may still be reading it).
void FreshNameShownEverywhere(const std::string& fresh);
// The desktop was never told of `fresh` (it could not be reached): it goes at once. A name
// a desktop was told to show, even where the change failed part-way, is kept until a later
// change is shown everywhere.
void FreshNameNeverHandedOver(const std::string& fresh);

} // namespace muralto
