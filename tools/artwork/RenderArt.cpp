// Renders the program's artwork from its SVG sources into the pictures of the resource
// bundle, and writes the bundle's list of files (.qrc) for rcc.
//   renderart SOURCE_DIR OUTPUT_DIR
// Every picture is made at 1x and 2x ("@2x") so the bar looks sharp on scaled displays.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

// Png keeps the rendered alpha, Png16 is first reduced by ToSixteenColours, and Jpeg is drawn over
// black and saved without alpha; the kind also picks the file extension.
enum class Kind { Png, Png16, Jpeg };

// One output picture; the same SVG source may feed several entries, as the category pictures do,
// each with its own resource name and kind.
struct Art {
    const char* source; // file name in the source folder, without ".svg"
    const char* name;   // resource name in the bundle
    // Size in pixels at 1x; main doubles both for the @2x file.
    int width, height;
    Kind kind;
};

// Each entry yields two files, and the order here is the order of the files in the written .qrc.
const Art kArt[] = {
    {"IMG_HIDE", "IMG_HIDE", 25, 25, Kind::Png},
    {"IMG_EXIT", "IMG_EXIT", 25, 25, Kind::Png},
    {"IMG_TIMER", "IMG_TIMER", 25, 25, Kind::Png},
    {"IMG_TRUBO", "IMG_TRUBO", 25, 25, Kind::Png},
    {"IMG_CHANGE", "IMG_CHANGE", 25, 25, Kind::Png},
    {"IMG_FILE", "IMG_FILE", 25, 25, Kind::Png},
    {"IMG_OPTION", "IMG_OPTION", 25, 25, Kind::Png},
    {"IMG_DEFAULT", "IMG_DEFAULT", 25, 25, Kind::Png},
    {"IMG_CALENDER", "IMG_CALENDER", 25, 25, Kind::Png},
    {"IMG_ANNO", "IMG_ANNO", 25, 25, Kind::Png},
    {"IMG_DRAWNAME", "IMG_DRAWNAME", 25, 25, Kind::Png},
    {"IMG_EFFECT", "IMG_EFFECT", 25, 25, Kind::Png},
    {"IMG_MONITOR", "IMG_MONITOR", 25, 25, Kind::Png},
    // The category pictures in full colour ("8") and in the 16-colour set ("4") for
    // displays of few colours.
    {"IMG_NC", "IMG_NC8", 32, 32, Kind::Png},
    {"IMG_NT", "IMG_NT8", 32, 32, Kind::Png},
    {"IMG_RC", "IMG_RC8", 32, 32, Kind::Png},
    {"IMG_RT", "IMG_RT8", 32, 32, Kind::Png},
    {"IMG_ALL", "IMG_ALL8", 32, 32, Kind::Png},
    {"IMG_STOCK", "IMG_STOCK8", 32, 32, Kind::Png},
    {"IMG_NORMAL", "IMG_NORMAL8", 32, 32, Kind::Png},
    {"IMG_RESIZE", "IMG_RESIZE8", 32, 32, Kind::Png},
    {"IMG_RANDOM", "IMG_RANDOM8", 32, 32, Kind::Png},
    {"IMG_NC", "IMG_NC4", 32, 32, Kind::Png16},
    {"IMG_NT", "IMG_NT4", 32, 32, Kind::Png16},
    {"IMG_RC", "IMG_RC4", 32, 32, Kind::Png16},
    {"IMG_RT", "IMG_RT4", 32, 32, Kind::Png16},
    {"IMG_ALL", "IMG_ALL4", 32, 32, Kind::Png16},
    {"IMG_STOCK", "IMG_STOCK4", 32, 32, Kind::Png16},
    {"IMG_NORMAL", "IMG_NORMAL4", 32, 32, Kind::Png16},
    {"IMG_RESIZE", "IMG_RESIZE4", 32, 32, Kind::Png16},
    {"IMG_RANDOM", "IMG_RANDOM4", 32, 32, Kind::Png16},
    {"NORMAL", "NORMAL", 320, 240, Kind::Jpeg},
    {"SLOWSTART", "SLOWSTART", 320, 240, Kind::Jpeg},
    {"AUTOEXIT", "AUTOEXIT", 320, 240, Kind::Jpeg},
    {"CRHANDOPEN", "CRHANDOPEN", 32, 32, Kind::Png},
    {"CRHANDCLOSE", "CRHANDCLOSE", 32, 32, Kind::Png},
    {"CRSPOITICON", "CRSPOITICON", 32, 32, Kind::Png},
    {"MURALTO", "MURALTO", 64, 64, Kind::Png},
};

// The 16 colours of the classic display palette; the "4" pictures use only these, with
// a pixel either fully transparent or opaque.
QImage ToSixteenColours(const QImage& image) {
    static const QRgb kPalette[] = {0xff000000, 0xff800000, 0xff008000, 0xff808000,
                                    0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
                                    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                                    0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
    // The result is non-premultiplied ARGB32, so setPixel(x, y, 0) gives a fully transparent
    // pixel.
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Alpha is cut at half: an antialiased edge pixel of alpha 100 becomes transparent,
            // and one of alpha 200 becomes an opaque palette colour.
            if (qAlpha(pixel) < 128) {
                out.setPixel(x, y, 0);
                continue;
            }
            const QColor colour = QColor::fromRgba(pixel);
            QRgb best = kPalette[0];
            // Starting at the largest int lets the first entry always win once; the strict
            // comparison below keeps the earlier entry on a tie.
            int bestDistance = INT32_MAX;
            for (QRgb entry : kPalette) {
                const int dr = qRed(entry) - colour.red(), dg = qGreen(entry) - colour.green(),
                          db = qBlue(entry) - colour.blue();
                // Squared channel differences are weighted 3, 4 and 2, so green errors count most:
                // a difference of 10 in red alone costs 300, in green 400 and in blue 200.
                const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = entry;
                }
            }
            out.setPixel(x, y, best);
        }
    return out;
}

QImage Render(QSvgRenderer& renderer, int width, int height, Kind kind) {
    // Painting is done premultiplied; the fill is needed because a new QImage's pixels are
    // uninitialised.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // JPEG keeps no alpha, so its pictures get a black ground where the SVG draws nothing.
    image.fill(kind == Kind::Jpeg ? Qt::black : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // With no target rectangle the renderer scales the SVG to the whole image, so the 2x call
    // draws the same picture at twice the pixels.
    renderer.render(&painter);
    painter.end();
    return kind == Kind::Png16 ? ToSixteenColours(image) : image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: renderart SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    // Set before QGuiApplication exists so the tool renders without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    const QDir sources(QString::fromLocal8Bit(argv[1]));
    QDir output(QString::fromLocal8Bit(argv[2]));
    output.mkpath(".");

    // File entries are bare names, so rcc finds them beside muralres.qrc in OUTPUT_DIR and they
    // are reached under :/muralres/.
    QString qrc = "<RCC>\n  <qresource prefix=\"/muralres\">\n";
    for (const Art& art : kArt) {
        // One renderer per entry serves both scales; a source that cannot be read stops the run
        // with status 1, leaving files already written and no .qrc.
        QSvgRenderer renderer(sources.filePath(QString(art.source) + ".svg"));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "renderart: cannot read %s.svg\n", art.source);
            return 1;
        }
        for (int scale : {1, 2}) {
            const QString suffix = scale == 2 ? "@2x" : "";
            const QString file =
                QString(art.name) + suffix + (art.kind == Kind::Jpeg ? ".jpg" : ".png");
            const QImage image = Render(renderer, art.width * scale, art.height * scale, art.kind);
            // Jpeg pictures are converted to RGB32 to drop alpha and saved at quality 92; the
            // others are saved as PNG as rendered.
            const bool saved = art.kind == Kind::Jpeg ? image.convertToFormat(QImage::Format_RGB32)
                                                            .save(output.filePath(file), "JPEG", 92)
                                                      : image.save(output.filePath(file), "PNG");
            if (!saved) {
                std::fprintf(stderr, "renderart: cannot write %s\n", qPrintable(file));
                return 1;
            }
            // Only a saved file reaches the list, since a failed save has already ended the run.
            qrc += "    <file>" + file + "</file>\n";
        }
    }
    qrc += "  </qresource>\n</RCC>\n";
    QFile list(output.filePath("muralres.qrc"));
    if (!list.open(QIODevice::WriteOnly) || list.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "renderart: cannot write the resource list\n");
        return 1;
    }
    return 0;
}
