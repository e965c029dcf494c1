/*
 * Declares the libheif functions the plug-in calls through a table it opens at run time, and
 * deleters that free libheif objects through that same table. HEIF_FUNCTIONS names each needed
 * function once; Api expands that list with LIBRARY_FUNCTION_POINTER into members named after the
 * functions, and Heif() gives the table, or null when libheif cannot be opened. Owned wraps
 * libheif's contexts, image handles, images and colour profiles so each is freed on leaving scope.
 * A caller must see a non-null Heif() before making any Owned object, because Release calls
 * through Heif() without checking it.
 */
#pragma once
// libheif, opened at the first picture. Its registries live from then to the plug-in's
// unloading, so that they are given back when the host lets the plug-in go.
#include "sources/loaders/common/SpiCommon.h"

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <memory>

namespace heifspi {

// The single list of libheif functions used; a new call elsewhere needs its name added here so
// that Api gains a member for it.
#define HEIF_FUNCTIONS(F)                                                                          \
    F(heif_init)                                                                                   \
    F(heif_deinit)                                                                                 \
    F(heif_register_decoder_plugin)                                                                \
    F(heif_context_alloc)                                                                          \
    F(heif_context_free)                                                                           \
    F(heif_context_read_from_reader)                                                               \
    F(heif_context_get_primary_image_handle)                                                       \
    F(heif_image_handle_get_width)                                                                 \
    F(heif_image_handle_get_height)                                                                \
    F(heif_image_handle_has_alpha_channel)                                                         \
    F(heif_image_handle_release)                                                                   \
    F(heif_decode_image)                                                                           \
    F(heif_image_create)                                                                           \
    F(heif_image_add_plane)                                                                        \
    F(heif_image_get_plane)                                                                        \
    F(heif_image_get_width)                                                                        \
    F(heif_image_get_height)                                                                       \
    F(heif_image_get_plane_readonly)                                                               \
    F(heif_image_set_nclx_color_profile)                                                           \
    F(heif_nclx_color_profile_alloc)                                                               \
    F(heif_nclx_color_profile_free)                                                                \
    F(heif_image_release)

struct Api {
    HEIF_FUNCTIONS(LIBRARY_FUNCTION_POINTER)
};

// Null when libheif cannot be opened.
const Api* Heif();

// One overload per libheif type, picked by the pointer type, each pairing that type with its own
// free or release function; std::unique_ptr never calls a deleter for a null pointer.
struct Release {
    void operator()(heif_context* c) const { Heif()->heif_context_free(c); }
    void operator()(heif_image_handle* h) const { Heif()->heif_image_handle_release(h); }
    void operator()(heif_image* i) const { Heif()->heif_image_release(i); }
    void operator()(heif_color_profile_nclx* p) const { Heif()->heif_nclx_color_profile_free(p); }
};
// For example, an Owned<heif_image> calls heif_image_release once, when it is destroyed or reset.
template <typename T> using Owned = std::unique_ptr<T, Release>;

} // namespace heifspi
