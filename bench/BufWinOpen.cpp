// Opening the registration window on a buffer of many files: the time to a painted list
// and the memory the window adds; with a folder, also the time to register it by a drop
// onto the list, as a file manager makes it. Usage: bufwin_open [FILES [FOLDER]]; prints
// "open_ms", "added_kb" and "drop_ms". Runs on Qt's off-screen platform unless a display
// is chosen.
#include "BenchSupport.h"
#include "buffer/BufWin.h"

#include <QApplication>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace muralto;

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    bench::PrivateHome();
    Setting() = TSetting(TSetting::WithDefaults{});
    WallpaperBuffer().SetMask("*.bmp;*.jpg;*.png");
    // Names only: opening the window reads no file.
    WallpaperBuffer().AddFilesEx(bench::CollectionNames("/photos/", files), 0, true, false,
                                 nullptr);
    {
        // Qt's own first-window costs (fonts, style) are not the window's.
        QTreeView warm;
        warm.show();
        warm.grab();
    }
    const long before = ResidentKb();
    const auto start = std::chrono::steady_clock::now();
    TBufForm1 window{TBufFormServices{}};
    window.show();
    window.grab(); // painted, list included
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("open_ms %.1f\nadded_kb %ld\nrows %d\n", ms, ResidentKb() - before,
                window.List(0)->model()->rowCount());
    if (argc > 2) {
        const int had = WallpaperBuffer().Count();
        const auto dropStart = std::chrono::steady_clock::now();
        window.DropFiles({argv[2]}, nullptr);
        std::printf(
            "drop_ms %.1f\ndropped %d\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - dropStart)
                .count(),
            WallpaperBuffer().Count() - had);
    }
    return 0;
}
