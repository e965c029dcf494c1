#pragma once
// The start-up windows in one place: the splash, the about box, the slow-start wait and
// the auto-exit countdown. "show" false is the silent path of "/NS".
#include "base/MemoryStream.h"

#include <cstdint>
#include <string>

namespace muralto {

class TSplashEx {
public:
    static void ShowSplash(bool show);
    static void CloseSplash();
    static bool SplashOpen();
    static void ShowAbout(bool show);
    // Waits ms milliseconds, in the window (which can skip the wait) or silently; the
    // program keeps answering meanwhile.
    static void RunSlowStartWait(int64_t ms, bool show);
    // True when the countdown ran out (silently: at once), false when it was cancelled.
    static bool RunAutoExitCountdown(int64_t ms, bool show);
    static void LoadResourceData(TMemoryStream& stream, const std::string& name);
};

} // namespace muralto
