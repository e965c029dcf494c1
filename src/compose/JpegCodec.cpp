#include "JpegCodec.h"

#include "ScaledRows.h"
#include "platform/Files.h"

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace muralto {

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool ended; // the file ended: the source now feeds an end marker
};

void ErrorExit(j_common_ptr info) {
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

[[noreturn]] void EndedEarly(j_common_ptr info) {
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(e->message, sizeof e->message, "damaged: the file ends before the picture");
    std::longjmp(e->jump, 1);
}

// Whether every scan of the picture has been read when its file ends, only the end marker
// missing: a file cut anywhere before is damaged, as the decoder would fill the rest with
// grey (or leave it coarse), and a half-downloaded photo is no wallpaper.
bool WholeWhenEnded(j_decompress_ptr info) {
    if (info->output_height == 0) // still in the headers
        return false;
    // The arithmetic decoder pads with zeros without a word: only an end met after the
    // last row is the missing marker.
    if (info->arith_code)
        return info->output_scanline >= info->output_height;
    if (info->progressive_mode) { // every coefficient refined to its last bit
        for (int c = 0; c < info->num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info->coef_bits[c][k] != 0)
                    return false;
        return true;
    }
    // Scans of one component each are read before the first row: no telling how many more
    // there were.
    return !jpeg_has_multiple_scans(info);
}

// Warnings are not shown; an early end of the file is damage unless only the end marker is
// missing. The Huffman decoders say when they ran out of data (they "hit a marker", the
// one our sources put at the end), which an end marker alone never causes.
void Silence(j_common_ptr info, int level) {
    if (level >= 0 || !info->is_decompressor)
        return;
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF) {
        e->ended = true;
        if (!WholeWhenEnded(reinterpret_cast<j_decompress_ptr>(info)))
            EndedEarly(info);
    } else if (code == JWRN_HIT_MARKER && e->ended) {
        EndedEarly(info);
    }
}

uint16_t Get16(const uint8_t* p, bool little) {
    return little ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
}
uint32_t Get32(const uint8_t* p, bool little) {
    return little ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                        (uint32_t(p[3]) << 24)
                  : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                        uint32_t(p[3]);
}

// The orientation tag of an EXIF block ("Exif\0\0" and a TIFF header), 1 when absent.
int OrientationOfExif(const uint8_t* p, size_t n) {
    if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0)
        return 1;
    const uint8_t* tiff = p + 6;
    const size_t size = n - 6;
    const bool little = tiff[0] == 'I';
    if (!(little || tiff[0] == 'M') || Get16(tiff + 2, little) != 42)
        return 1;
    const uint32_t ifd = Get32(tiff + 4, little);
    if (ifd > size - 2 || ifd < 8)
        return 1;
    const uint16_t entries = Get16(tiff + ifd, little);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + size_t(i) * 12;
        if (at + 12 > size)
            break;
        if (Get16(tiff + at, little) == 0x0112) {
            const int value = Get16(tiff + at + 8, little);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

// Turns a decoded picture upright: orientation 2..8 mirror and rotate.
BitmapPtr Orient(BitmapPtr source, int orientation) {
    if (orientation <= 1 || !source)
        return source;
    const int w = mtgdi_width(source.get()), h = mtgdi_height(source.get());
    const bool swap = orientation >= 5;
    BitmapPtr out(mtgdi_create(swap ? h : w, swap ? w : h, MT_PF24));
    if (!out)
        return nullptr;
    const int ow = mtgdi_width(out.get()), oh = mtgdi_height(out.get());
    for (int y = 0; y < oh; ++y) {
        uint8_t* dst = mtgdi_scanline(out.get(), y);
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            case 8:
                sx = w - 1 - y;
                sy = x;
                break;
            default:
                break;
            }
            const uint8_t* src = mtgdi_scanline_const(source.get(), sy) + 3 * sx;
            dst[3 * x] = src[0];
            dst[3 * x + 1] = src[1];
            dst[3 * x + 2] = src[2];
        }
    }
    return out;
}

// The smallest decode scale (in eighths) that still leaves at least the size wished for.
// A scale that leaves a side as large as it was gains nothing and blurs that side (a side
// of 7 pixels decoded at 7/8 is still 7): the full scale is taken instead.
unsigned ScaleNumerator(unsigned w, unsigned h, int wishWidth, int wishHeight) {
    for (unsigned m = 1; m < 8; ++m) {
        const unsigned scaledWidth = (w * m + 7) / 8, scaledHeight = (h * m + 7) / 8;
        if (scaledWidth >= w || scaledHeight >= h)
            return 8;
        if (scaledWidth >= unsigned(wishWidth) && scaledHeight >= unsigned(wishHeight))
            return m;
    }
    return 8;
}

} // namespace

int JpegOrientation(const uint8_t* data, size_t size) {
    // Walk the markers up to the first scan; APP1 holds EXIF.
    size_t at = 2;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 1;
    while (at + 4 <= size && data[at] == 0xFF) {
        const uint8_t marker = data[at + 1];
        const size_t length = size_t(data[at + 2] << 8 | data[at + 3]);
        if (marker == 0xDA || length < 2 || at + 2 + length > size)
            break;
        if (marker == 0xE1) {
            const int o = OrientationOfExif(data + at + 4, length - 2);
            if (o != 1)
                return o;
        }
        at += 2 + length;
    }
    return 1;
}

namespace {

// A file read as the decoder asks for it, a block at a time, so a large photo is never
// held whole in memory; an end before the picture's end is reported as libjpeg's own
// source does, with the end marker put in its place.
struct FileSource {
    jpeg_source_mgr pub;
    int fd;
    std::vector<uint8_t> buffer;
};

// Sources that need no setting up or taking down.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillFromFile(j_decompress_ptr info) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    ssize_t n;
    do
        n = read(source->fd, source->buffer.data(), source->buffer.size());
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->pub.next_input_byte = source->buffer.data();
    source->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

// Skipping for both our sources: through the buffer, refilled by the source's own fill.
void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    while (count > long(source.bytes_in_buffer)) {
        count -= long(source.bytes_in_buffer);
        source.fill_input_buffer(info);
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= size_t(count);
    }
}

void UseFileSource(j_decompress_ptr info, FileSource& source) {
    source.pub = {};
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillFromFile;
    source.pub.skip_input_data = SkipInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    source.buffer.resize(size_t(1) << 18);
    info->src = &source.pub;
}

// The decoding itself, from the source `use` installs; orientation is the EXIF tag's.
int Decode(int orientation, const std::function<void(j_decompress_ptr)>& use, const TLoadHint& hint,
           BitmapPtr& bitmap, std::string& why) {
    // A picture stored on its side is scaled before it is turned: to the turned size.
    TLoadHint turned = hint;
    // A crop names the turned picture's pixels: a turned one is decoded whole.
    const bool upright = orientation <= 1;
    if (!upright)
        turned.crop = nullptr;
    if (orientation >= 5 && hint.fit)
        turned.fit = [&hint](int w, int h, int& toWidth, int& toHeight) {
            return hint.fit(h, w, toHeight, toWidth);
        };
    jpeg_decompress_struct info{};
    ErrorManager error{};
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.emit_message = Silence;
    // Changed after setjmp, so volatile: a longjmp must see their latest values.
    TScaledRows* volatile rows = nullptr;
    std::vector<uint8_t>* volatile cmyk = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete rows; // stops its scaler before the rows go
        delete cmyk;
        why = error.message;
        return MT_ERR_DAMAGED;
    }
    jpeg_create_decompress(&info);
    use(&info);
    jpeg_read_header(&info, TRUE);
    if (info.image_width < 1 || info.image_height < 1 || info.image_width > MTGDI_MAX_SIDE ||
        info.image_height > MTGDI_MAX_SIDE) {
        why = "the picture is " + std::to_string(info.image_width) + "x" +
              std::to_string(info.image_height) + " pixels (at most 16384 a side)";
        jpeg_destroy_decompress(&info);
        return MT_ERR_TOO_LARGE;
    }
    const bool inkColours = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inkColours ? JCS_CMYK : JCS_EXT_BGR;
    rows = new TScaledRows(upright ? hint : turned);
    int wishWidth = 0, wishHeight = 0;
    rows->Wish(int(info.image_width), int(info.image_height), wishWidth, wishHeight);
    info.scale_num = ScaleNumerator(info.image_width, info.image_height, wishWidth, wishHeight);
    info.scale_denom = 8;
    // A picture that will be shrunk anyway takes the faster transform and upsampling;
    // one shown at its own size or larger is decoded exactly.
    const bool shrinking = wishWidth < int(info.image_width) || wishHeight < int(info.image_height);
    info.dct_method = shrinking ? JDCT_IFAST : JDCT_ISLOW;
    info.do_fancy_upsampling = shrinking ? FALSE : TRUE;
    jpeg_start_decompress(&info);
    if (!rows->Start(int(info.output_width), int(info.output_height))) {
        jpeg_destroy_decompress(&info);
        delete rows;
        why = "out of memory";
        return MT_ERR_NO_MEMORY;
    }
    if (inkColours)
        cmyk = new std::vector<uint8_t>(size_t(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        const auto y = int(info.output_scanline);
        if (!rows->Wanted(y)) { // rows a crop leaves out are skipped, not handed over
            int n = 1;
            while (y + n < int(info.output_height) && !rows->Wanted(y + n))
                ++n;
            jpeg_skip_scanlines(&info, JDIMENSION(n));
            continue;
        }
        uint8_t* row = rows->Row(y);
        JSAMPROW target = inkColours ? cmyk->data() : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (inkColours) {
            // Adobe's files store the inks inverted: each byte is already 255 - ink.
            for (unsigned x = 0; x < info.output_width; ++x) {
                const uint8_t* p = cmyk->data() + 4 * x;
                const unsigned k = p[3];
                row[3 * x] = uint8_t(p[2] * k / 255);
                row[3 * x + 1] = uint8_t(p[1] * k / 255);
                row[3 * x + 2] = uint8_t(p[0] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete cmyk;
    BitmapPtr read = rows->Finish();
    delete rows;
    bitmap = Orient(std::move(read), orientation);
    return bitmap ? MT_OK : MT_ERR_NO_MEMORY;
}

} // namespace

int DecodeJpeg(const uint8_t* data, size_t size, const TLoadHint& hint, BitmapPtr& bitmap,
               std::string& why) {
    return Decode(
        JpegOrientation(data, size),
        [&](j_decompress_ptr info) { jpeg_mem_src(info, data, static_cast<unsigned long>(size)); },
        hint, bitmap, why);
}

int ReadJpeg(const std::string& path, const TLoadHint& hint, BitmapPtr& bitmap, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return MT_ERR_IO;
    }
    // The orientation tag sits in the first markers, well within the file's head.
    std::vector<uint8_t> head(size_t(1) << 18);
    ssize_t got;
    do
        got = pread(fd, head.data(), head.size(), 0);
    while (got < 0 && errno == EINTR);
    const int orientation = got > 0 ? JpegOrientation(head.data(), size_t(got)) : 1;
    head = {};
    FileSource source{{}, fd, {}};
    const int rc = Decode(
        orientation, [&](j_decompress_ptr info) { UseFileSource(info, source); }, hint, bitmap,
        why);
    close(fd);
    return rc;
}

namespace {

// The compressed bytes passed from the compressing thread to the decompressing one as
// they are made, so both halves of the round trip run at once on the two cores.
struct Channel {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<uint8_t> bytes;
    size_t read = 0;
    bool done = false;
    bool failed = false;
};

constexpr size_t kChunk = 1 << 16;

struct ChannelDestination {
    jpeg_destination_mgr pub;
    Channel* channel;
    std::vector<uint8_t> buffer;
};

void InitDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<ChannelDestination*>(info->dest);
    d->buffer.resize(kChunk);
    d->pub.next_output_byte = d->buffer.data();
    d->pub.free_in_buffer = kChunk;
}

void Publish(ChannelDestination* d, size_t count, bool done) {
    {
        std::lock_guard<std::mutex> lock(d->channel->mutex);
        d->channel->bytes.insert(d->channel->bytes.end(), d->buffer.begin(),
                                 d->buffer.begin() + long(count));
        d->channel->done = done;
    }
    d->channel->ready.notify_one();
}

boolean EmptyOutput(j_compress_ptr info) {
    auto* d = reinterpret_cast<ChannelDestination*>(info->dest);
    Publish(d, kChunk, false);
    d->pub.next_output_byte = d->buffer.data();
    d->pub.free_in_buffer = kChunk;
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<ChannelDestination*>(info->dest);
    Publish(d, kChunk - d->pub.free_in_buffer, true);
}

struct ChannelSource {
    jpeg_source_mgr pub;
    Channel* channel;
    std::vector<uint8_t> buffer;
};

boolean FillInput(j_decompress_ptr info) {
    auto* s = reinterpret_cast<ChannelSource*>(info->src);
    Channel& c = *s->channel;
    std::unique_lock<std::mutex> lock(c.mutex);
    c.ready.wait(lock, [&] { return c.read < c.bytes.size() || c.done; });
    if (c.read >= c.bytes.size()) { // the compressor ended (or failed): an end marker
        static const uint8_t eoi[2] = {0xFF, 0xD9};
        s->pub.next_input_byte = eoi;
        s->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    s->buffer.assign(c.bytes.begin() + long(c.read), c.bytes.end());
    c.read = c.bytes.size();
    s->pub.next_input_byte = s->buffer.data();
    s->pub.bytes_in_buffer = s->buffer.size();
    return TRUE;
}

// Compresses a 24-bit bitmap into the destination at the quality; false after an error of
// the codec (the destination has then had no term call).
bool CompressTo(const MTBitmap* bitmap, int quality, jpeg_destination_mgr* destination) {
    ErrorManager error{};
    jpeg_compress_struct out{};
    out.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.emit_message = Silence;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&out);
        return false;
    }
    jpeg_create_compress(&out);
    out.dest = destination;
    out.image_width = unsigned(mtgdi_width(bitmap));
    out.image_height = unsigned(mtgdi_height(bitmap));
    out.input_components = 3;
    out.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&out, TRUE);
    while (out.next_scanline < out.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(mtgdi_scanline_const(bitmap, int(out.next_scanline)));
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    return true;
}

// Compresses at quality 100 into the channel; on an error the channel is closed.
void Compress(const MTBitmap* bitmap, Channel& channel) {
    ChannelDestination destination{};
    destination.channel = &channel;
    destination.pub.init_destination = InitDestination;
    destination.pub.empty_output_buffer = EmptyOutput;
    destination.pub.term_destination = TermDestination;
    if (CompressTo(bitmap, 100, &destination.pub))
        return;
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.failed = channel.done = true;
    }
    channel.ready.notify_one();
}

// The compressed bytes gathered in a string.
struct StringDestination {
    jpeg_destination_mgr pub;
    std::string* bytes;
    size_t used;
};

void InitString(j_compress_ptr info) {
    auto* d = reinterpret_cast<StringDestination*>(info->dest);
    d->bytes->resize(kChunk);
    d->used = 0;
    d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->bytes->data());
    d->pub.free_in_buffer = kChunk;
}

boolean GrowString(j_compress_ptr info) {
    auto* d = reinterpret_cast<StringDestination*>(info->dest);
    d->used = d->bytes->size();
    d->bytes->resize(d->used * 2);
    d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->bytes->data() + d->used);
    d->pub.free_in_buffer = d->bytes->size() - d->used;
    return TRUE;
}

void TermString(j_compress_ptr info) {
    auto* d = reinterpret_cast<StringDestination*>(info->dest);
    d->bytes->resize(d->bytes->size() - d->pub.free_in_buffer);
}

} // namespace

BitmapPtr ReduceTo236Colours(const MTBitmap* bitmap) {
    if (!bitmap || mtgdi_format(bitmap) != MT_PF24)
        return nullptr;
    Channel channel;
    std::thread compressor([&] { Compress(bitmap, channel); });
    MTBitmap* volatile raw = nullptr;
    ErrorManager error{};
    jpeg_decompress_struct in{};
    in.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.emit_message = Silence;
    ChannelSource source{};
    source.channel = &channel;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&in);
        mtgdi_free(raw);
        compressor.join();
        return nullptr;
    }
    jpeg_create_decompress(&in);
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInput;
    source.pub.skip_input_data = SkipInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    in.src = &source.pub;
    jpeg_read_header(&in, TRUE);
    in.quantize_colors = TRUE;
    in.desired_number_of_colors = 236;
    jpeg_start_decompress(&in);
    raw = mtgdi_create(mtgdi_width(bitmap), mtgdi_height(bitmap), MT_PF8);
    if (raw) {
        mtgdi_set_palette_size(raw, in.actual_number_of_colors);
        uint32_t* palette = mtgdi_palette(raw);
        for (int i = 0; i < in.actual_number_of_colors; ++i)
            palette[i] = (uint32_t(in.colormap[0][i]) << 16) | (uint32_t(in.colormap[1][i]) << 8) |
                         uint32_t(in.colormap[2][i]);
        while (in.output_scanline < in.output_height) {
            JSAMPROW row = mtgdi_scanline(raw, int(in.output_scanline));
            jpeg_read_scanlines(&in, &row, 1);
        }
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    compressor.join();
    if (channel.failed) {
        mtgdi_free(raw);
        return nullptr;
    }
    return BitmapPtr(raw);
}

std::string EncodeJpeg(const MTBitmap* bitmap, int quality) {
    if (!bitmap)
        return {};
    BitmapPtr converted;
    if (mtgdi_format(bitmap) != MT_PF24) {
        converted = Converted(bitmap, MT_PF24);
        bitmap = converted.get();
    }
    std::string bytes;
    StringDestination destination{};
    destination.bytes = &bytes;
    destination.pub.init_destination = InitString;
    destination.pub.empty_output_buffer = GrowString;
    destination.pub.term_destination = TermString;
    if (!CompressTo(bitmap, quality, &destination.pub))
        return {};
    return bytes;
}

} // namespace muralto
