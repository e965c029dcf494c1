/*
 * Supplies libheif with an HEVC decoder plugin built on libde265, which is bound on first use.
 * libheif drives the callbacks in the plugin table at the end in this order: NewDecoder makes a
 * context with worker threads, PushData feeds it length-prefixed NAL units, and DecodeImage
 * flushes and decodes until a picture comes out. ImageOf then copies that picture's planes and
 * colour description into a new heif_image. Every callback dereferences Hevc() without checking
 * it, because the table is handed out only once that binding has succeeded.
 */
#include "HevcDecoder.h"

#include "HeifApi.h"
#include "sources/loaders/common/SpiCommon.h"

#include <libde265/de265.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace heifspi {

namespace {

// List of libde265 entry points, written once and expanded both into De265's function-pointer
// fields and into the LIBRARY_BIND call, so a new call only needs a line here.
#define DE265_FUNCTIONS(F)                                                                         \
    F(de265_new_decoder)                                                                           \
    F(de265_free_decoder)                                                                          \
    F(de265_start_worker_threads)                                                                  \
    F(de265_push_NAL)                                                                              \
    F(de265_flush_data)                                                                            \
    F(de265_decode)                                                                                \
    F(de265_isOK)                                                                                  \
    F(de265_peek_next_picture)                                                                     \
    F(de265_get_next_picture)                                                                      \
    F(de265_release_next_picture)                                                                  \
    F(de265_get_image_width)                                                                       \
    F(de265_get_image_height)                                                                      \
    F(de265_get_chroma_format)                                                                     \
    F(de265_get_bits_per_pixel)                                                                    \
    F(de265_get_image_plane)                                                                       \
    F(de265_get_image_full_range_flag)                                                             \
    F(de265_get_image_colour_primaries)                                                            \
    F(de265_get_image_transfer_characteristics)                                                    \
    F(de265_get_image_matrix_coefficients)

struct De265 {
    DE265_FUNCTIONS(LIBRARY_FUNCTION_POINTER)
};

// Binds libde265 on the first call through a function-local static. If any function fails to bind,
// it returns null on that call and on every later one.
const De265* Hevc() {
    struct Loaded {
        muralto::LazyLibrary library{MURALTO_DE265_SONAME};
        De265 api;
        bool ok = LIBRARY_BIND(DE265_FUNCTIONS, library, api);
    };
    static Loaded loaded;
    return loaded.ok ? &loaded.api : nullptr;
}

heif_error Failure(heif_error_code code, const char* message) {
    return {code, heif_suberror_Unspecified, message};
}
const heif_error kSuccess{heif_error_Ok, heif_suberror_Unspecified, "Success"};

de265_decoder_context* ContextOf(void* decoder) {
    return static_cast<de265_decoder_context*>(decoder);
}

heif_error NewDecoder(void** decoder) {
    // Context gets between 1 and 8 worker threads. hardware_concurrency reports 0 when the count
    // is unknown, which clamps to 1, and a 16-core machine gets 8.
    de265_decoder_context* context = Hevc()->de265_new_decoder();
    if (!context)
        return Failure(heif_error_Memory_allocation_error, "no HEVC decoder");
    // Without threads (they could not be started) it decodes on the calling thread.
    Hevc()->de265_start_worker_threads(
        context, int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
    *decoder = context;
    return kSuccess;
}

void FreeDecoder(void* decoder) {
    Hevc()->de265_free_decoder(ContextOf(decoder));
}

// libheif hands over NAL units, each behind its length in four big-endian bytes.
heif_error PushData(void* decoder, const void* data, size_t size) {
    // Units are read one after another, each a 4-byte big-endian length and then its bytes. For
    // example, 00 00 00 05 followed by five bytes is one unit, and the next length begins nine
    // bytes later.
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (size < 4)
            return Failure(heif_error_Invalid_input, "truncated NAL unit length");
        const uint32_t length = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                                uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
        bytes += 4;
        size -= 4;
        // Bounding by size keeps the read inside the buffer. The INT_MAX bound lets the length be
        // passed as de265_push_NAL's int argument.
        if (length > size || length > uint32_t(INT_MAX))
            return Failure(heif_error_Invalid_input, "NAL unit longer than its data");
        // A unit shorter than its two-byte header carries nothing.
        if (length >= 2 && !Hevc()->de265_isOK(Hevc()->de265_push_NAL(ContextOf(decoder), bytes,
                                                                      int(length), 0, nullptr)))
            return Failure(heif_error_Decoder_plugin_error, "HEVC data refused");
        bytes += length;
        size -= length;
    }
    return kSuccess;
}

// Any chroma value outside the four cases maps to heif_chroma_undefined.
heif_chroma ChromaOf(de265_chroma chroma) {
    switch (chroma) {
    case de265_chroma_mono:
        return heif_chroma_monochrome;
    case de265_chroma_420:
        return heif_chroma_420;
    case de265_chroma_422:
        return heif_chroma_422;
    case de265_chroma_444:
        return heif_chroma_444;
    }
    return heif_chroma_undefined;
}

// The decoded planes as a libheif image, with the colour description the stream carries,
// which libheif's conversion to RGB follows.
heif_error ImageOf(const de265_image* picture, heif_image** out) {
    // Heif() is not checked here because the plugin is registered only from inside Heif's own
    // binding, after that binding succeeded.
    const De265& hevc = *Hevc();
    const Api& heif = *Heif();
    const de265_chroma chroma = hevc.de265_get_chroma_format(picture);
    const bool mono = chroma == de265_chroma_mono;
    heif_image* created = nullptr;
    if (heif.heif_image_create(hevc.de265_get_image_width(picture, 0),
                               hevc.de265_get_image_height(picture, 0),
                               mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                               ChromaOf(chroma), &created)
            .code != heif_error_Ok)
        return Failure(heif_error_Memory_allocation_error, "no image");
    Owned<heif_image> image(created);
    // Indexed by libde265's plane number: 0 is Y, 1 is Cb and 2 is Cr. A monochrome picture only
    // reaches index 0.
    static const heif_channel kChannels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int plane = 0; plane < (mono ? 1 : 3); ++plane) {
        const int width = hevc.de265_get_image_width(picture, plane);
        const int height = hevc.de265_get_image_height(picture, plane);
        const int bits = hevc.de265_get_bits_per_pixel(picture, plane);
        if (width < 1 || height < 1 || bits < 1 || bits > 16 ||
            heif.heif_image_add_plane(image.get(), kChannels[plane], width, height, bits).code !=
                heif_error_Ok)
            return Failure(heif_error_Decoder_plugin_error, "unusable HEVC picture");
        int toStride = 0, fromStride = 0;
        uint8_t* to = heif.heif_image_get_plane(image.get(), kChannels[plane], &toStride);
        const uint8_t* from = hevc.de265_get_image_plane(picture, plane, &fromStride);
        // Samples wider than 8 bits take two bytes each, so a 100-pixel row at 10 bits is 200
        // bytes. Both strides must cover that before copying, because the two sides may pad their
        // rows differently.
        const size_t rowBytes = size_t(width) * size_t((bits + 7) / 8);
        if (!to || !from || size_t(std::max(toStride, 0)) < rowBytes ||
            size_t(std::max(fromStride, 0)) < rowBytes)
            return Failure(heif_error_Decoder_plugin_error, "unusable HEVC picture");
        for (int y = 0; y < height; ++y)
            std::memcpy(to + size_t(y) * size_t(toStride), from + size_t(y) * size_t(fromStride),
                        rowBytes);
    }
    // If the profile cannot be allocated, the image is still returned, only without a colour
    // description.
    if (Owned<heif_color_profile_nclx> colours{heif.heif_nclx_color_profile_alloc()}) {
        // The stream's numeric codes for primaries, transfer and matrix are passed through
        // unchanged as libheif's enum values.
        colours->color_primaries =
            heif_color_primaries(hevc.de265_get_image_colour_primaries(picture));
        colours->transfer_characteristics =
            heif_transfer_characteristics(hevc.de265_get_image_transfer_characteristics(picture));
        colours->matrix_coefficients =
            heif_matrix_coefficients(hevc.de265_get_image_matrix_coefficients(picture));
        colours->full_range_flag = uint8_t(hevc.de265_get_image_full_range_flag(picture) != 0);
        heif.heif_image_set_nclx_color_profile(image.get(), colours.get());
    }
    *out = image.release();
    return kSuccess;
}

heif_error DecodeImage(void* decoder, heif_image** out) {
    const De265& hevc = *Hevc();
    de265_decoder_context* context = ContextOf(decoder);
    // Flushing marks the end of input, so the decoder works through everything pushed so far.
    if (!hevc.de265_isOK(hevc.de265_flush_data(context)))
        return Failure(heif_error_Decoder_plugin_error, "HEVC data refused");
    // Until the picture is out or the decoder has nothing left to do.
    int more = 1;
    // Loop ends once a picture is waiting or de265_decode clears more. Waiting for input also ends
    // it, since nothing more arrives after the flush. A full image buffer is not an error: the
    // next peek finds the picture that filled it.
    while (more && !hevc.de265_peek_next_picture(context)) {
        const de265_error status = hevc.de265_decode(context, &more);
        if (status == DE265_ERROR_WAITING_FOR_INPUT_DATA)
            break;
        if (!hevc.de265_isOK(status) && status != DE265_ERROR_IMAGE_BUFFER_FULL)
            return Failure(heif_error_Decoder_plugin_error, "damaged HEVC data");
    }
    // Null here means the loop ended without producing a picture.
    const de265_image* picture = hevc.de265_get_next_picture(context);
    if (!picture)
        return Failure(heif_error_Decoder_plugin_error, "no HEVC picture");
    const heif_error result = ImageOf(picture, out);
    // Released only after ImageOf has copied the planes, on success and failure alike.
    hevc.de265_release_next_picture(context);
    return result;
}

const char* PluginName() {
    return "libde265 on every core";
}

// Ahead of libheif's own HEVC decoder, which says 100.
int Supports(heif_compression_format format) {
    // Reports 200 for HEVC and 0 for every other format, so libheif prefers this decoder for HEVC
    // only.
    return format == heif_compression_HEVC ? 200 : 0;
}

// No init or deinit is needed, because libde265 is bound lazily by Hevc() and never unbound.
const heif_decoder_plugin kPlugin{
    .plugin_api_version = 1,
    .get_plugin_name = PluginName,
    .init_plugin = nullptr,
    .deinit_plugin = nullptr,
    .does_support_format = Supports,
    .new_decoder = NewDecoder,
    .free_decoder = FreeDecoder,
    .push_data = PushData,
    .decode_image = DecodeImage,
    .set_strict_decoding = nullptr,
    .id_name = nullptr,
};

} // namespace

// Null whenever libde265 could not be bound, which keeps the callbacks above from ever running
// without it.
const heif_decoder_plugin* ParallelHevcDecoder() {
    return Hevc() ? &kPlugin : nullptr;
}

} // namespace heifspi
