#pragma once
// What the registration window and the properties dialog need of the layers above the
// buffers: pattern names, effect functions, the change, pictures, the colour picker and
// the sound player. The main form fills it; tests give what they need.
#include "settings/DialogServices.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace muralto {

struct TBufFormServices {
    // The pattern names of a kind, in list order.
    std::function<std::vector<std::string>(TPatternKind)> PatternNames;
    // The effect functions of the loaded effect libraries.
    std::function<std::vector<std::string>()> EffectFunctions;
    // Makes a registered file the wallpaper (as a change of that file would).
    std::function<void(const std::string&)> SetWallpaper;
    // Plays sound files one after another; a second call while playing is not made.
    std::function<void(const std::vector<std::string>&, std::function<void()> done)> PlaySounds;
    std::function<void()> StopSounds;
    // A picture as the program reads it; a null image when it cannot.
    std::function<QImage(const std::string&)> LoadPicture;
    // The transparent-colour picker on a file's picture: true and the colour when chosen;
    // raises with its message when the file cannot be shown.
    std::function<bool(const std::string&, uint32_t&)> PickTransparentColour;
    // "/FME": pictures added or dropped that are in the stock stay there; without it they
    // come back to the list (the folder scans do the opposite).
    bool KeepStocked = false;
};

} // namespace muralto
