// The JPEG XL import plug-in: bare code streams and containers, the first frame, turned
// as the file says, transparency laid on white.
#include "sources/loaders/common/SpiCommon.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const char* const kInfo[] = {"00IN", "JPEG XL import plug-in of Muralto (libjxl)", "*.jxl",
                             "JPEG XL"};

bool IsJxl(const void* header) {
    const auto* h = static_cast<const uint8_t*>(header);
    static const uint8_t container[12] = {0,   0,   0,    0x0C, 'J',  'X',
                                          'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return (h[0] == 0xFF && h[1] == 0x0A) || std::memcmp(h, container, sizeof container) == 0;
}

// libjxl and its thread pool, opened at the first picture.
#define JXL_FUNCTIONS(F)                                                                           \
    F(JxlDecoderCreate)                                                                            \
    F(JxlDecoderDestroy)                                                                           \
    F(JxlDecoderSubscribeEvents)                                                                   \
    F(JxlDecoderSetParallelRunner)                                                                 \
    F(JxlDecoderSetInput)                                                                          \
    F(JxlDecoderCloseInput)                                                                        \
    F(JxlDecoderProcessInput)                                                                      \
    F(JxlDecoderGetBasicInfo)                                                                      \
    F(JxlDecoderImageOutBufferSize)                                                                \
    F(JxlDecoderSetImageOutBuffer)
#define JXL_THREAD_FUNCTIONS(F)                                                                    \
    F(JxlThreadParallelRunner)                                                                     \
    F(JxlThreadParallelRunnerCreate)                                                               \
    F(JxlThreadParallelRunnerDefaultNumWorkerThreads)

struct Api {
    JXL_FUNCTIONS(LIBRARY_FUNCTION_POINTER)
    JXL_THREAD_FUNCTIONS(LIBRARY_FUNCTION_POINTER)
    // The runner lives as long as the plug-in: making its threads for each picture costs.
    // Its threads serve one decode at a time.
    void* runner = nullptr;
};

// libjxl prints its own diagnostics of a damaged file on standard error, through these
// libc functions; the host reports the failure in one line of its own. The library's
// calls of them (and only its calls: every other writer to standard error is untouched)
// lead here instead, where the text is dropped.
int DropV(FILE*, const char*, va_list) {
    return 0;
}
int DropF(FILE*, const char*, ...) {
    return 0;
}
int DropP(const char*, ...) {
    return 0;
}
int DropCheckedV(FILE*, int, const char*, va_list) {
    return 0;
}
int DropCheckedF(FILE*, int, const char*, ...) {
    return 0;
}
int DropCheckedP(int, const char*, ...) {
    return 0;
}

void DropMessages(const muralto::LazyLibrary& library) {
    const std::pair<const char*, void*> printers[] = {
        {"vfprintf", reinterpret_cast<void*>(DropV)},
        {"fprintf", reinterpret_cast<void*>(DropF)},
        {"printf", reinterpret_cast<void*>(DropP)},
        {"__vfprintf_chk", reinterpret_cast<void*>(DropCheckedV)},
        {"__fprintf_chk", reinterpret_cast<void*>(DropCheckedF)},
        {"__printf_chk", reinterpret_cast<void*>(DropCheckedP)}};
    for (const auto& [name, replacement] : printers)
        library.ReplaceImport(name, replacement);
}

const Api* Jxl() {
    struct Loaded {
        muralto::LazyLibrary library{MURALTO_JXL_SONAME};
        muralto::LazyLibrary threads{MURALTO_JXL_THREADS_SONAME};
        Api api;
        bool ok = true;
        Loaded() {
            ok = LIBRARY_BIND(JXL_FUNCTIONS, library, api) &&
                 LIBRARY_BIND(JXL_THREAD_FUNCTIONS, threads, api);
            if (ok)
                DropMessages(library);
            if (ok)
                api.runner = api.JxlThreadParallelRunnerCreate(
                    nullptr, api.JxlThreadParallelRunnerDefaultNumWorkerThreads());
        }
    };
    static Loaded loaded;
    return loaded.ok ? &loaded.api : nullptr;
}

struct Release {
    void operator()(JxlDecoder* d) const { Jxl()->JxlDecoderDestroy(d); }
};

std::mutex runnerLock; // the shared runner's, for one decode at a time

using Decoder = std::unique_ptr<JxlDecoder, Release>;

// A decoder for the picture's bytes reporting the given events, on the shared threads.
Decoder Open(const Api& jxl, const char* data, intptr_t length, int events) {
    Decoder decoder(jxl.JxlDecoderCreate(nullptr));
    if (!decoder || jxl.JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        (jxl.runner && jxl.JxlDecoderSetParallelRunner(decoder.get(), jxl.JxlThreadParallelRunner,
                                                       jxl.runner) != JXL_DEC_SUCCESS) ||
        jxl.JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(data),
                               size_t(length)) != JXL_DEC_SUCCESS)
        return nullptr;
    jxl.JxlDecoderCloseInput(decoder.get());
    return decoder;
}

// The whole picture, turned as the file says, as rows of red, green, blue and (when the
// picture has transparency) alpha; then handed on. The decoder has no smaller decoding,
// and handing its rows on as they come costs it far more memory of its own than this
// picture takes.
bool DecodeWhole(const Api& jxl, const char* data, intptr_t length, uint32_t width, uint32_t height,
                 bool alpha, spi::RowOutput& out) {
    const Decoder decoder = Open(jxl, data, length, JXL_DEC_FULL_IMAGE);
    if (!decoder)
        return false;
    const uint32_t channels = alpha ? 4 : 3;
    const JxlPixelFormat format{channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<uint8_t> pixels;
    for (;;) {
        switch (jxl.JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t size = 0;
            if (jxl.JxlDecoderImageOutBufferSize(decoder.get(), &format, &size) !=
                    JXL_DEC_SUCCESS ||
                size != size_t(width) * height * channels)
                return false;
            pixels.resize(size);
            if (jxl.JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.data(), size) !=
                JXL_DEC_SUCCESS)
                return false;
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            if (!out.Start(width, height))
                return false;
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t* row = pixels.data() + size_t(y) * width * channels;
                if (!(alpha ? out.PutRgba(y, row) : out.PutRgb(y, row)))
                    return false;
            }
            return true;
        default: // an error, input ending early, or an image with no frame
            return false;
        }
    }
}

bool Decode(const char* data, intptr_t length, spi::RowOutput& out) {
    if (length < 12 || !IsJxl(data))
        return false;
    out.known = true; // the signature is right: a failure from here on is damage
    const Api* jxl = Jxl();
    if (!jxl)
        return false;
    std::lock_guard<std::mutex> hold(runnerLock);
    JxlBasicInfo info;
    const Decoder decoder = Open(*jxl, data, length, JXL_DEC_BASIC_INFO);
    if (!decoder || jxl->JxlDecoderProcessInput(decoder.get()) != JXL_DEC_BASIC_INFO ||
        jxl->JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
        return false;
    // Turned a quarter, the picture's sides swap.
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    const uint32_t width = turned ? info.ysize : info.xsize;
    const uint32_t height = turned ? info.xsize : info.ysize;
    // Size refuses a picture too large for a wallpaper once the host knows its size.
    return out.Size(width, height) &&
           DecodeWhole(*jxl, data, length, width, height, info.alpha_bits > 0, out);
}

} // namespace

SPI_IMPORT_PLUGIN(kInfo, IsJxl, Decode)
