/*
 * Holds what the picture commands share: opening the group's data with picture plug-ins, building
 * the render context from --screen, --workarea and the fixed moment, loading a picture with a
 * readable error, and writing BMP or PNG by the output's extension. CommandContext starts from the
 * program's current context, so without options a command renders for the real desktop and now.
 */
#include "PictureSupport.h"

#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "settings/DateFormat.h"
#include "sources/PluginPictures.h"

#include <cstdio>

namespace muraltoctl {

using namespace muralto;

void OpenPictureData(bool pictureLoaders, DataUse use) {
    // The on-demand hook is set in every case, so pictures can still be read when the loaders are
    // not loaded right away.
    OpenData(use);
    LoadPictureLoadersWhenNeeded();
    if (pictureLoaders)
        LoadPictureLoaders();
}

namespace {

// "--screen WxH" and "--workarea X,Y,W,H": a virtual desktop of that size.
DesktopGeometry VirtualGeometry(const std::string& screen, const std::string& workArea) {
    DesktopGeometry g;
    // Sides must lie in 1..MTGDI_MAX_SIDE; "1280x720" gives a 1280 by 720 screen whose work area
    // is all of it.
    if (std::sscanf(screen.c_str(), "%dx%d", &g.screen.width, &g.screen.height) != 2 ||
        g.screen.width < 1 || g.screen.height < 1 || g.screen.width > MTGDI_MAX_SIDE ||
        g.screen.height > MTGDI_MAX_SIDE)
        throw UserError("--screen takes WIDTHxHEIGHT, for example 1920x1080");
    g.workArea = {0, 0, g.screen.width, g.screen.height};
    if (!workArea.empty()) {
        int x, y, w, h;
        // Width and height become exclusive right and bottom edges: "0,40,1280,680" on 1280x720
        // gives {0,40,1280,720}, which fits since 40+680 = 720.
        if (std::sscanf(workArea.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4 || w < 1 || h < 1 ||
            x < 0 || y < 0 || x + w > g.screen.width || y + h > g.screen.height)
            throw UserError("--workarea takes X,Y,WIDTH,HEIGHT inside the screen");
        g.workArea = {x, y, x + w, y + h};
    }
    return g;
}

} // namespace

TChangeContext CommandContext(const std::string& screen, const std::string& workArea,
                              const std::string& fileName) {
    TChangeContext context = CurrentChangeContext(fileName);
    if (!screen.empty())
        context.geometry = VirtualGeometry(screen, workArea);
    else if (!workArea.empty())
        throw UserError("--workarea goes with --screen");
    // The moment fixed by --at replaces now independently of the geometry, so both can apply
    // together.
    if (const std::optional<double> at = FixedMoment())
        context.moment = *at;
    return context;
}

BitmapPtr LoadOrExplain(const TGraphicServer& server, const std::string& input) {
    LoadPictureLoaders();
    BitmapPtr bitmap;
    // Any result other than missing or unreadable returns the bitmap as loaded.
    switch (server.LoadPicture(Absolute(input), bitmap)) {
    case lrMissing:
        throw UserError("missing: " + input);
    case lrUnreadable:
        throw UserError("unreadable: " + input + ": " + server.LastError());
    default:
        return bitmap;
    }
}

// Writes a 24-bit (or, reduced, 8-bit) bitmap, or a PNG when the name ends in ".png".
void WritePicture(const MTBitmap* bitmap, const std::string& output) {
    // The extension is compared in upper case, so "OUT.Png" is also written as PNG.
    if (UpperAscii(ExtensionOf(output)) == "PNG")
        SavePngFile(bitmap, output);
    else
        SaveBitmapFile(bitmap, output);
}

} // namespace muraltoctl
