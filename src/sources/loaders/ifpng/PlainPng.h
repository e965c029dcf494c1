#pragma once
// The PNG most wallpapers are, 8-bit RGB or RGBA without interlacing or a colour key,
// decoded in two halves that run side by side: one thread inflates the picture's data as
// it reads the file, the caller undoes each row's filter and hands the row on. Inflating
// is most of the work, and through libpng it would share one thread with the filters.
#include "sources/loaders/common/SpiCommon.h"

#include <cstddef>
#include <cstdint>

namespace plainpng {

enum class Outcome {
    Decoded,
    Failed,   // damaged, or the sink stopped; rows may have been handed over
    NotPlain, // another kind of PNG: nothing was handed over, nothing read past the header
};

Outcome Decode(spi::Input& in, spi::RowOutput& out);

// Undoes the PNG filter of one row (0 none, 1 sub, 2 up, 3 average, 4 Paeth) for pixels
// of bytesPerPixel 3 or 4: row = filtered + prediction from row's left and prior. Every
// buffer has 4 readable bytes past its end; row's are written over.
bool Unfilter(int filter, const uint8_t* filtered, const uint8_t* prior, uint8_t* row,
              size_t rowBytes, size_t bytesPerPixel);

} // namespace plainpng
