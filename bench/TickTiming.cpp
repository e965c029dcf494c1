// The time from a timer tick to the desktop showing the new picture, against the time the
// graphic server takes to make that wallpaper alone: the difference is what the resident
// program adds (choosing, saving, setting the desktop). Runs on the session's desktop
// (a virtual X server in bench/resident.sh). Usage: tick_timing PICTURE [RUNS]; prints
// "tick_ms", "render_ms" and "overhead_ms".
#include "BenchSupport.h"
#include "buffer/MWBuf.h"
#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "core/Unit1.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "settings/Options.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace muralto;

namespace {

template <class Work> double MedianMs(int runs, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    bench::PrivateHome();
    Setting() = TSetting(TSetting::WithDefaults{});
    Setting().Minute = 0; // a change at every tick
    WallpaperBuffer().AddFileEx(argv[1], 2, true, false);
    SaveData();
    InstanceWindow window;
    TMTOwner form(window);
    form.Timer1Timer(); // the first change pays for loading the plug-ins and fonts
    const double tick = MedianMs(runs, [&] { form.Timer1Timer(); });
    const double render = MedianMs(
        runs, [&] { ChangeData([&] { Pipeline().MakeWallpaper(argv[1], cmRenderOnly); }); });
    std::printf("tick_ms %.1f\nrender_ms %.1f\noverhead_ms %.1f\n", tick, render, tick - render);
    return 0;
}
