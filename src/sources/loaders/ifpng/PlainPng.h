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

// Deflate expands at most 1032 times: a file too short to hold this many bytes of rows is
// damaged, and is refused before memory is set aside for rows it has no data for.
inline bool CanHoldRows(uint64_t rowBytes, uint64_t fileLength) {
    return rowBytes <= fileLength * 1032 + 4096;
}

} // namespace plainpng
