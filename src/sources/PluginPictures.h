#pragma once
// Pictures read through the picture-loader plug-ins: the extensions the host's import
// plug-ins add become picture formats of the program, read through them (and the built-in
// bitmap reader), shrunk on the way where a plug-in hands its rows over.
#include "SPIs.h"
#include "compose/MWGraphic.h"
#include "compose/PictureReader.h"

#include <functional>
#include <string>
#include <string_view>

namespace muralto {

// The host's formats become the program's picture formats, those added later too, and go
// when its plug-ins unload.
void ReadPicturesThrough(TSPIs& host);
// The run's host (LoadPluginHost) with its formats the program's. Returns the host.
TSPIs& LoadPictureLoaders();
// The same, put off until a picture of the plug-ins' formats is read or the picture and
// texture buffers first check a name or list a folder (whose masks then name the
// plug-ins' formats too): a change to a JPEG or a bitmap loads no plug-in.
void LoadPictureLoadersWhenNeeded();
// When the settings name other folders than the plug-ins came from (after the options,
// or another group's settings came in): the plug-ins unloaded, to be loaded again from
// those folders as above.
void ReloadPictureLoadersWhenNeeded();

// The plug-in formats of a run: a load still waiting for its first picture goes with the
// run it was for.
struct TPluginFormats {
    TPluginFormats() = default;
    TPluginFormats(const TPluginFormats&) = delete;
    TPluginFormats& operator=(const TPluginFormats&) = delete;
    ~TPluginFormats();
};

// Reads a file through the plug-ins (and the built-in bitmap reader) as a picture of
// their formats is read: 0 and the bitmap, or an mtgdi error code and the reason.
// A reading's progress: 0 at the start, 1 to 99 while a plug-in decodes, 100 at the end;
// answering true stops the reading, which then gives no picture.
// A plug-in that hands its rows over as it decodes them is read that way, and the picture
// is made the size the hint asks for on the way; the others are read whole.
using SpiProgress = std::function<bool(int percent)>;
int ReadThroughPlugins(const std::string& path, BitmapPtr& bitmap, std::string& why,
                       TSPI* only = nullptr, const SpiProgress* progress = nullptr,
                       const TLoadHint& hint = {});
// The same on a file's bytes already in memory; the path names the file to the plug-ins.
int ReadBytesThroughPlugins(const std::string& path, std::string_view bytes, BitmapPtr& bitmap,
                            std::string& why, TSPI* only = nullptr,
                            const SpiProgress* progress = nullptr, const TLoadHint& hint = {});

} // namespace muralto
