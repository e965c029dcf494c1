#pragma once
// HEVC-coded HEIF images decoded by libde265 on every core. libheif's own HEVC decoder
// runs libde265 on one thread; a camera's HEIC, coded in rows that can be decoded side by
// side, takes about two thirds of the time on two cores.
struct heif_decoder_plugin;

namespace heifspi {

// The decoder to register with libheif, ahead of its own; null when libde265 cannot be
// opened, and libheif's own decoder then reads the pictures.
const heif_decoder_plugin* ParallelHevcDecoder();

} // namespace heifspi
