#pragma once
// Desktops that only offer a program to change the wallpaper: LXQt and LXDE (their file
// managers draw the desktop) and wlroots compositors such as sway (a background client).
#include "Desktop.h"
#include "WallpaperCopies.h"

namespace muralto {

class PcmanfmSetter final : public WallpaperSetter {
public:
    // The program ("pcmanfm-qt" or "pcmanfm"), the settings file it keeps the wallpaper
    // in (relative to the user's configuration folder) and the key, and the wallpaper mode
    // that shows a picture the size of the whole screen over several monitors unchanged.
    PcmanfmSetter(std::string program, std::string settingsFile, std::string key,
                  std::string spanMode);
    PcmanfmSetter(const PcmanfmSetter&) = delete; // its record reads back through `this`
    PcmanfmSetter& operator=(const PcmanfmSetter&) = delete;
    SetResult SetWallpaper(const std::string& bitmapPath) override;

private:
    // The files its settings name; nullopt while they cannot be read.
    std::optional<std::vector<std::string>> NamedFiles() const;
    std::string program_, settingsFile_, key_, spanMode_;
    WallpaperCopies copies_;
    // How long the desktop may take to store the new name after the command returns.
    int settleMilliseconds_ = 3000;
};

// Starts a new swaybg showing the picture centred and, once it runs, ends the one before
// it, so the background never falls back to grey and no old client is left behind.
class SwaybgSetter final : public WallpaperSetter {
public:
    SetResult SetWallpaper(const std::string& bitmapPath) override;
};

// sway itself: its background set with "swaymsg output * bg", read back from the
// background client sway starts for it; without sway's socket, a SwaybgSetter.
class SwaySetter final : public WallpaperSetter {
public:
    SetResult SetWallpaper(const std::string& bitmapPath) override;

private:
    WallpaperCopies copies_{"sway"};
};

// The swaybg this program started last in this session (0 when none, or when the recorded
// process is no longer that swaybg); kept in the runtime folder.
long RunningSwaybg();

} // namespace muralto
