// The HEIF import plug-in: HEIC and AVIF pictures (the primary image, turned as the file
// says, transparency laid on white).
#include "HeifApi.h"
#include "HevcDecoder.h"
#include "sources/loaders/common/SpiCommon.h"

namespace {

const char* const kInfo[] = {"00IN",          "HEIF import plug-in of Muralto (libheif)",
                             "*.heic;*.heif", "High Efficiency Image File Format",
                             "*.avif",        "AV1 Image File Format"};

// An ISO base media file whose "ftyp" box names a still-image brand.
bool IsHeif(const void* header) {
    const auto* h = static_cast<const char*>(header);
    if (std::memcmp(h + 4, "ftyp", 4) != 0)
        return false;
    static const char* const brands[] = {"heic", "heix", "hevc", "hevx", "heim",
                                         "heis", "mif1", "msf1", "avif", "avis"};
    for (const char* brand : brands)
        if (std::memcmp(h + 8, brand, 4) == 0)
            return true;
    return false;
}

} // namespace

namespace heifspi {

const Api* Heif() {
    struct Loaded {
        muralto::LazyLibrary library{MURALTO_HEIF_SONAME};
        Api api;
        bool ok = true;
        Loaded() {
            if (!(ok = LIBRARY_BIND(HEIF_FUNCTIONS, library, api)))
                return;
            api.heif_init(nullptr);
            if (const heif_decoder_plugin* hevc = ParallelHevcDecoder())
                api.heif_register_decoder_plugin(hevc);
        }
        ~Loaded() {
            if (ok)
                api.heif_deinit();
        }
    };
    static Loaded loaded;
    return loaded.ok ? &loaded.api : nullptr;
}

} // namespace heifspi

namespace {

using heifspi::Heif;
using heifspi::Owned;

// libheif reads the boxes and the coded picture from the input itself, so the file is
// not held whole beside the copy of the coded picture libheif decodes from.
struct InputReader {
    spi::Input& in;
    int64_t at = 0;

    static InputReader& Of(void* self) { return *static_cast<InputReader*>(self); }
    static constexpr heif_reader kCalls{
        .reader_api_version = 1,
        .get_position = [](void* self) { return Of(self).at; },
        .read =
            [](void* data, size_t size, void* self) {
                InputReader& r = Of(self);
                if (r.in.ReadAt(uint64_t(r.at), data, size) != size)
                    return 1;
                r.at += int64_t(size);
                return 0;
            },
        .seek =
            [](int64_t position, void* self) {
                InputReader& r = Of(self);
                if (position < 0 || uint64_t(position) > r.in.Size())
                    return 1;
                r.at = position;
                return 0;
            },
        .wait_for_file_size =
            [](int64_t size, void* self) {
                return size >= 0 && uint64_t(size) <= Of(self).in.Size()
                           ? heif_reader_grow_status_size_reached
                           : heif_reader_grow_status_size_beyond_eof;
            },
    };
};

// The primary image, decoded whole by libheif (it has no smaller decoding), then handed
// over row by row from its own plane.
bool Decode(spi::Input& in, spi::RowOutput& out) {
    char header[16];
    if (in.ReadAt(0, header, sizeof header) != sizeof header || !IsHeif(header))
        return false;
    const heifspi::Api* heif = Heif();
    if (!heif)
        return false;
    InputReader reader{in};
    Owned<heif_context> context(heif->heif_context_alloc());
    heif_image_handle* rawHandle = nullptr;
    if (!context ||
        heif->heif_context_read_from_reader(context.get(), &InputReader::kCalls, &reader, nullptr)
                .code != heif_error_Ok ||
        heif->heif_context_get_primary_image_handle(context.get(), &rawHandle).code !=
            heif_error_Ok)
        return false;
    Owned<heif_image_handle> handle(rawHandle);
    const uint32_t width = uint32_t(std::max(0, heif->heif_image_handle_get_width(handle.get())));
    const uint32_t height = uint32_t(std::max(0, heif->heif_image_handle_get_height(handle.get())));
    if (!out.Size(width, height)) // refuses a picture too large once the host knows its size
        return false;
    // Three bytes a pixel unless there is transparency to lay on white: a quarter less of
    // the largest block the decoding makes.
    const bool alpha = heif->heif_image_handle_has_alpha_channel(handle.get());
    heif_image* rawImage = nullptr;
    if (heif->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                nullptr)
            .code != heif_error_Ok)
        return false;
    Owned<heif_image> image(rawImage);
    const int w = heif->heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif->heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* rows =
        heif->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!rows || !spi::SizeAllowed(uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0))) ||
        stride < w * (alpha ? 4 : 3) || !out.Start(uint32_t(w), uint32_t(h)))
        return false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rows + size_t(y) * size_t(stride);
        if (alpha) {
            if (!out.PutRgba(uint32_t(y), row))
                return false;
        } else if (!out.PutRgb(uint32_t(y), row)) {
            return false;
        }
    }
    return true;
}

} // namespace

SPI_IMPORT_READING_PLUGIN(kInfo, IsHeif, Decode)
