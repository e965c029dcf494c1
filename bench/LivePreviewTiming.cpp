// The pattern editors' live preview: the time from a control's change (the font size, a
// margin, a colour of a date pattern; the position of a file-name pattern; the size, the
// spacing, the transparency of a calendar) to the preview
// pane painted with the pattern drawn over the sample's wallpaper. Usage:
// live_preview_timing [PICTURE] [WIDTHxHEIGHT] (the screen, 1920x1080 by default; without
// a picture a photo-like one of the screen's size is made); prints, for each editor,
// "change_ms" median and worst of 40 changes, and the sample's first rendering. Goal:
// under 30 ms. Off-screen unless a display is chosen.
#include "BenchSupport.h"
#include "core/Unit1.h"
#include "decor/AnnDlg.h"
#include "decor/CalDlg.h"
#include "decor/LivePreview.h"
#include "decor/NameDlg.h"
#include "decor/OptListKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace muralto;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A picture with detail everywhere, so the scaling has real work.
std::string MakePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y / 64) & 255);
    }
    const std::string path = bench::PrivateHome() + "sample.png";
    image.save(QString::fromStdString(path));
    return path;
}

struct Figures {
    double open = 0;
    std::vector<double> changes;
};

// Opens the editor on page 2 over the sample, then changes controls one after another,
// each timed to the pane painted.
template <class Editor>
Figures Measure(const TPatternEditorServices& services,
                const std::vector<std::function<void(Editor&, int)>>& changes) {
    Figures figures;
    const auto open = Clock::now();
    Editor editor(services);
    editor.Pages()->setCurrentIndex(1);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        std::fprintf(stderr, "the editor was never shown\n");
    editor.LivePreview()->repaint();
    figures.open = Ms(open);
    for (int i = 0; i < 40; ++i) {
        const auto start = Clock::now();
        changes[size_t(i) % changes.size()](editor, i);
        editor.LivePreview()->repaint();
        figures.changes.push_back(Ms(start));
    }
    if (editor.LivePreview()->Shown().isNull())
        std::fprintf(stderr, "the pane showed nothing\n");
    std::sort(figures.changes.begin(), figures.changes.end());
    return figures;
}

void Print(const char* name, const Figures& f) {
    std::printf("%s open_ms %.1f change_ms median %.1f worst %.1f\n", name, f.open,
                f.changes[f.changes.size() / 2], f.changes.back());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto [width, height] = bench::PrivateScreen(argc > 2 ? argv[2] : nullptr);
    const std::string picture = argc > 1 && *argv[1] ? argv[1] : MakePicture(width, height);
    if (WallpaperBuffer().AddFileEx(picture, 0, true, false) < 0) {
        std::fprintf(stderr, "%s: not registered\n", picture.c_str());
        return 1;
    }
    Setting().AnnoDominiSampleFile = picture;
    Setting().DrawNameSampleFile = picture;
    Setting().CalenderSampleFile = picture;
    // A large date and a file name with outline and shadow, on a layer.
    TOptionItem& date = AnnoList().Add();
    for (const auto& [key, value] : {std::pair{"parts", "ymd"},
                                     {"size", "48"},
                                     {"frame", "1"},
                                     {"shadow", "1"},
                                     {"position", "4"}})
        SetPatternKey(pkDate, date, key, value);
    TOptionItem& name = DrawNameList().Add();
    for (const auto& [key, value] : {std::pair{"size", "24"},
                                     {"frame", "1"},
                                     {"shadow", "1"},
                                     {"layered", "1"},
                                     {"alpha", "64"}})
        SetPatternKey(pkFileName, name, key, value);
    // A month grid with outline and shadow, translucent.
    TOptionItem& month = CalenderList().Add();
    for (const auto& [key, value] : {std::pair{"size", "20"},
                                     {"frame", "1"},
                                     {"shadow", "1"},
                                     {"alpha", "64"},
                                     {"position", "3"}})
        SetPatternKey(pkCalendar, month, key, value);
    TPatternEditorServices services = PatternEditorServices();
    {
        // Qt's own first-window costs (fonts, style) are not the editors'.
        QLabel warm("warm");
        warm.show();
        warm.grab();
    }
    auto spin = [](const char* control, int a, int b) {
        return [control, a, b](QWidget& editor, int i) {
            editor.findChild<QSpinBox*>(control)->setValue(i % 2 ? a : b);
        };
    };
    Print("date",
          Measure<TAnnoDlg>(services, {spin("FontSizeSpin", 48, 52), spin("MarginXSpin", -20, -40),
                                       spin("AlphaSpin", 128, 0)}));
    Print("filename",
          Measure<TDrawNameDlg>(
              services, {[](TDrawNameDlg& editor, int i) {
                             editor.findChild<QComboBox*>("PositionCombo")->setCurrentIndex(i % 5);
                         },
                         spin("MarginYSpin", -10, -30)}));
    Print("calendar",
          Measure<TCalenderDlg>(services, {spin("FontSizeSpin", 20, 24), spin("HSpaceSpin", 4, 8),
                                           spin("AlphaSpin", 64, 0)}));
    std::printf("screen %dx%d picture %s\n", width, height, picture.c_str());
    return 0;
}
