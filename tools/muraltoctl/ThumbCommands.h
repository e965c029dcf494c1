#pragma once
// The thumbnail cache of the catalogue ("Previews.clo" in the group's data folder). They
// run in the picture module: the cache reads and writes its thumbnails with the JPEG codec,
// which muraltoctl itself does not load.
#include "Commands.h"

namespace muraltoctl {

int ThumbsList(const Arguments& args);
int ThumbsPurge(const Arguments& args);
int ThumbsBuild(const Arguments& args);
int Thumb(const Arguments& args);

} // namespace muraltoctl
