// The WebP import plug-in: lossy, lossless, with alpha (laid on white), and the first
// frame of an animation.
#include "sources/loaders/common/SpiCommon.h"

#include <webp/decode.h>
#include <webp/demux.h>

namespace {

const char* const kInfo[] = {"00IN", "WebP import plug-in of Muralto (libwebp)", "*.webp", "WebP"};

bool IsWebp(const void* header) {
    const auto* h = static_cast<const char*>(header);
    return std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0;
}

bool Features(const char* data, intptr_t length, WebPBitstreamFeatures& f) {
    // The length is checked first so that the twelve bytes IsWebp compares exist, and the size
    // limit is applied before anything is decoded or allocated.
    return length >= 12 && IsWebp(data) &&
           WebPGetFeatures(reinterpret_cast<const uint8_t*>(data), size_t(length), &f) ==
               VP8_STATUS_OK &&
           spi::SizeAllowed(uint64_t(f.width), uint64_t(f.height));
}

// A still picture, decoded by libwebp straight to the size the host wishes (its decoder
// scales while it decodes) on two threads.
bool DecodeStill(const uint8_t* bytes, size_t length, const WebPBitstreamFeatures& f,
                 spi::RowOutput& out) {
    uint32_t wishWidth = 0, wishHeight = 0;
    if (!out.Size(uint32_t(f.width), uint32_t(f.height), wishWidth, wishHeight))
        return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    config.options.use_threads = 1;
    // Scaling is asked for only when the host lowered either side of its wish. For example, a
    // 4000×3000 still with a wish of 1000×750 is decoded straight to 1000×750.
    if (wishWidth < uint32_t(f.width) || wishHeight < uint32_t(f.height)) {
        config.options.use_scaling = 1;
        config.options.scaled_width = int(wishWidth);
        config.options.scaled_height = int(wishHeight);
    }
    // Without alpha the decoder writes blue, green, red, the sink's own row layout, so those rows
    // are copied as they are. With alpha each row goes through PutBgra instead.
    config.output.colorspace = f.has_alpha ? MODE_BGRA : MODE_BGR;
    if (WebPDecode(bytes, length, &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        return false;
    }
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    // These are the decoder's output size, which is the scaled size when scaling was asked for, so
    // Start gets what is actually delivered.
    const uint32_t width = uint32_t(config.output.width), height = uint32_t(config.output.height);
    bool written = out.Start(width, height);
    for (uint32_t y = 0; y < height && written; ++y) {
        // Rows are found by the buffer's stride, which may be wider than the pixels it holds.
        const uint8_t* row = rgba.rgba + size_t(y) * size_t(rgba.stride);
        if (f.has_alpha) {
            written = out.PutBgra(y, row);
        } else if (uint8_t* to = out.Row(y)) {
            std::memcpy(to, row, size_t(width) * 3);
        } else {
            written = false;
        }
    }
    WebPFreeDecBuffer(&config.output);
    return written;
}

// An animation: its first frame, composed on its canvas as the decoder shows it.
bool DecodeFirstFrame(const uint8_t* bytes, size_t length, spi::RowOutput& out) {
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // The composed canvas always comes as BGRA, whatever the features say, so every row goes
    // through PutBgra.
    options.color_mode = MODE_BGRA;
    const WebPData webp{bytes, length};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&webp, &options);
    if (!decoder)
        return false;
    WebPAnimInfo animation;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    // Each step runs only if the one before succeeded; a failed step leaves ok false and skips the
    // row loop.
    bool ok = WebPAnimDecoderGetInfo(decoder, &animation) &&
              spi::SizeAllowed(animation.canvas_width, animation.canvas_height) &&
              out.Size(animation.canvas_width, animation.canvas_height) &&
              WebPAnimDecoderGetNext(decoder, &frame, &timestamp) &&
              out.Start(animation.canvas_width, animation.canvas_height);
    for (uint32_t y = 0; ok && y < animation.canvas_height; ++y)
        ok = out.PutBgra(y, frame + size_t(y) * animation.canvas_width * 4);
    WebPAnimDecoderDelete(decoder);
    return ok;
}

bool Decode(const char* data, intptr_t length, spi::RowOutput& out) {
    WebPBitstreamFeatures f;
    if (!Features(data, length, f))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    // An animation is never scaled: its first frame always comes at full canvas size.
    return f.has_animation ? DecodeFirstFrame(bytes, size_t(length), out)
                           : DecodeStill(bytes, size_t(length), f, out);
}

} // namespace

SPI_IMPORT_PLUGIN(kInfo, IsWebp, Decode)
