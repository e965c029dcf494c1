// Selecting registered pictures one after another in the registration window, with its
// thumbnails on: the time from a selection to its thumbnail and size shown, the first time
// (the picture decoded) and again (from the cache), and the longest the window's event
// loop was held meanwhile. Usage: thumbnail_select PICTURE...; prints "first_ms",
// "cached_ms" (median and worst) and "longest_stall_ms". Off-screen unless a display is
// chosen.
#include "BenchSupport.h"
#include "buffer/BufWin.h"
#include "sources/ImgTread.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace muralto;

namespace {

struct Figures {
    double median = 0, worst = 0;
};

Figures Summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? Figures{} : Figures{times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::PrivateHome();
    Setting() = TSetting(TSetting::WithDefaults{});
    Setting().SetSystemBool(sbCacheThumbnails, true);
    WallpaperBuffer().SetMask("*.bmp;*.jpg;*.png;*.webp");
    std::vector<std::string> pictures(argv + 1, argv + argc);
    WallpaperBuffer().AddFilesEx(pictures, 0, true, false, nullptr);

    TBufFormServices services;
    services.MakeThumbnails = [] { return std::make_unique<TImgThread>(); };
    TBufForm1 window{services};
    window.show();
    window.findChild<QCheckBox*>("ThumbCheck1")->setChecked(true);
    auto* label = window.findChild<QLabel*>("SizeLabel1");
    QTreeView* list = window.List(0);

    // The event loop's longest gap while the selections run.
    QElapsedTimer sinceTick;
    double longestStall = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    ticker.start(5);
    sinceTick.start();

    auto pass = [&] {
        std::vector<double> times;
        const int rows = list->model()->rowCount();
        for (int row = 0; row < rows; ++row) {
            QTest::qWait(520); // past the window's 500 ms rule: each selection asks at once
            label->clear();
            QElapsedTimer clock;
            clock.start();
            list->setCurrentIndex(list->model()->index(row, 0));
            if (!QTest::qWaitFor([&] { return label->text().contains(" x "); }, 10000))
                std::fprintf(stderr, "row %d: no thumbnail (%s)\n", row,
                             label->text().toUtf8().constData());
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        return Summary(times);
    };
    const Figures first = pass();
    list->setCurrentIndex({}); // so the first row is a change again
    const Figures cached = pass();
    std::printf("pictures %zu\nfirst_ms median %.1f worst %.1f\ncached_ms median %.1f worst "
                "%.1f\nlongest_stall_ms %.1f\n",
                pictures.size(), first.median, first.worst, cached.median, cached.worst,
                longestStall);
    return 0;
}
