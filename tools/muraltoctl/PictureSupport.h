#pragma once
// What the picture commands share: the group's data with its pictures readable, a virtual
// desktop, loading and writing pictures.
#include "Support.h"
#include "compose/MWGraphic.h"
#include "platform/mtgdi/Bitmap.h"

#include <string>

namespace muraltoctl {

// OpenData, with pictures read through the plug-ins: loaded now, or without
// pictureLoaders when a picture first needs them.
void OpenPictureData(bool pictureLoaders = true, DataUse use = DataUse::Change);
// The context a command renders for: the desktop and now, or, with "--screen WxH" (and
// "--workarea X,Y,W,H"), a virtual desktop of that size, and with "--at", that moment.
muralto::TChangeContext CommandContext(const std::string& screen, const std::string& workArea,
                                       const std::string& fileName = {});
// Loads a picture as the program does; a missing or unreadable one is a user error.
muralto::BitmapPtr LoadOrExplain(const muralto::TGraphicServer& server, const std::string& input);
// A bitmap, or a PNG when the name ends in ".png".
void WritePicture(const MTBitmap* bitmap, const std::string& output);

} // namespace muraltoctl
