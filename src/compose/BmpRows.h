#pragma once
// Bitmap files for the wallpaper: an uncompressed 24-bit file, the usual kind, is read a
// band of rows at a time and handed to the scaler top row first, so a picture that will
// only be shrunk is never held whole; so are the rows of a run-length file, decoded one at
// a time from its codes. Every other kind is read whole by the bitmap library.
#include "Bitmaps.h"

#include <string>

namespace muralto {

int ReadBmpFile(const std::string& path, const TLoadHint& hint, BitmapPtr& bitmap,
                std::string& why);

} // namespace muralto
