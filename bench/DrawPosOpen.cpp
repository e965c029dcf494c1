// Opening the draw-position window over a registered picture with a calendar, a date and a
// file-name pattern: the time from the command to the window painted, the picture rendered
// full-screen as a wallpaper and the three samples drawn over it. Usage: draw_position_open
// PICTURE [WIDTHxHEIGHT] (the screen, 1920x1080 by default); prints "first_ms" and
// "open_ms" (median and worst of the next 5). Off-screen unless a display is chosen.
#include "BenchSupport.h"
#include "core/Unit1.h"
#include "decor/DecorKinds.h"
#include "decor/DrawDlg.h"
#include "decor/OptListKeys.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace muralto;

namespace {

// The patterns the picture names, as a user would have made them.
void AddPatterns(TDataInf& record) {
    const struct {
        TPatternKind kind;
        std::vector<std::pair<std::string, std::string>> keys;
    } patterns[] = {
        {pkCalendar, {{"position", "3"}, {"size", "16"}, {"frame", "1"}, {"shadow", "1"}}},
        {pkDate, {{"position", "0"}, {"size", "36"}, {"frame", "1"}}},
        {pkFileName, {{"position", "4"}, {"size", "18"}, {"layered", "1"}, {"alpha", "64"}}},
    };
    for (const auto& p : patterns) {
        const TDecorKind& row = DecorKindOf(p.kind);
        TOptionItem& item = row.list().Add();
        for (const auto& [key, value] : p.keys)
            SetPatternKey(p.kind, item, key, value);
        record.Data.*row.runType = 1;
        record.SetName(row.pattern, item.Name());
    }
}

double OpenMs(const TBufFormServices& services, const std::string& picture) {
    const auto start = std::chrono::steady_clock::now();
    TDrawPosDlg dialog(services);
    dialog.ShowFile(picture);
    dialog.show();
    dialog.grab(); // painted, panels included
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_position_open PICTURE [WIDTHxHEIGHT]\n");
        return 1;
    }
    const auto [width, height] = bench::PrivateScreen(argc > 2 ? argv[2] : nullptr);
    const std::string picture = argv[1];
    const int index = WallpaperBuffer().AddFileEx(picture, 0, true, false);
    if (index < 0) {
        std::fprintf(stderr, "%s: not registered\n", picture.c_str());
        return 1;
    }
    AddPatterns(*WallpaperBuffer().Data(index));
    const TBufFormServices services = RegistrationServices();
    {
        // Qt's own first-window costs (fonts, style) are not the window's.
        QLabel warm("warm");
        warm.show();
        warm.grab();
    }
    // The picture must render, or the figures would be those of a black window.
    const QImage wallpaper =
        services.PreviewWallpaper(picture, *WallpaperBuffer().Data(index)).wallpaper;
    if (wallpaper.isNull()) {
        std::fprintf(stderr, "%s: cannot be rendered\n", picture.c_str());
        return 1;
    }
    const double first = OpenMs(services, picture);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(OpenMs(services, picture));
    std::sort(times.begin(), times.end());
    std::printf("screen %dx%d\nfirst_ms %.1f\nopen_ms median %.1f worst %.1f\n", width, height,
                first, times[times.size() / 2], times.back());
    return 0;
}
