#pragma once
// The mark in the head of every launcher: a fixed text, the launcher format and the
// launcher's own length, which is where the compiled script of a compiled launcher begins
// (the build writes the length in after linking). A reader goes by this mark, never by
// comparing a launcher with its own build's bytes, so launchers keep working after an
// upgrade.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace muralto {

struct LauncherMark {
    char text[8];
    uint32_t format;
    uint32_t length;
};

inline constexpr char kLauncherMarkText[] = "MRLTLNCH";
// The format this build's launchers carry and the newest one it reads. Raise it when the
// head or the compiled form change in a way an older reader would misread.
inline constexpr uint32_t kLauncherFormat = 2;
// Launchers made before the format number carry this text and the length alone: format 1.
inline constexpr char kFirstLauncherMarkText[] = "MRLTSIZE";
inline constexpr size_t kLauncherMarkTextSize = sizeof kLauncherMarkText - 1;

static_assert(sizeof(LauncherMark) == 16 && std::endian::native == std::endian::little,
              "the mark is read back as 16 little-endian bytes");

} // namespace muralto
