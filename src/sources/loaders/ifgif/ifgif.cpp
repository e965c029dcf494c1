// The GIF import plug-in: the first frame (interlaced images too, with their own or the
// global colour table) on the logical screen; transparent pixels become white.
#include "sources/loaders/common/SpiCommon.h"
#include "sources/loaders/ifgif/GifLzw.h"

#include <gif_lib.h>

namespace {

const char* const kInfo[] = {"00IN", "GIF import plug-in of Muralto (giflib)", "*.gif",
                             "Graphics Interchange Format"};

bool IsGif(const void* header) {
    return std::memcmp(header, "GIF87a", 6) == 0 || std::memcmp(header, "GIF89a", 6) == 0;
}

struct Source {
    const char* data;
    size_t size, at;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* s = static_cast<Source*>(gif->UserData);
    const size_t n = std::min(size_t(count < 0 ? 0 : count), s->size - s->at);
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
    return int(n);
}

// What comes before an image's data: its graphic control, if any, and its descriptor.
struct ImageRecord {
    int left = 0, top = 0, width = 0, height = 0;
    int transparent = NO_TRANSPARENT_COLOR, disposal = 0, delay = 0;
    int codeSize = 0; // above 8 when giflib refused the image's LZW codes
};

enum class Next { image, end, broken };

// Reads records up to the next image's descriptor: end at the trailer, at the data's end or
// at records that make no sense (what follows a complete image was never needed), broken
// when the image itself cannot be read. giflib reads the descriptor and the LZW code size;
// a code size it refuses that our own decoder reads (9 to 11) is kept in codeSize.
Next NextImage(GifFileType* gif, const Source& source, ImageRecord& image) {
    image = ImageRecord{};
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE)
            return Next::end;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return Next::end;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                    image.transparent = gcb.TransparentColor;
                    image.disposal = gcb.DisposalMode;
                    image.delay = gcb.DelayTime;
                }
            }
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return Next::end;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return Next::end;
        const size_t before = source.at;
        if (DGifGetImageDesc(gif) != GIF_OK) {
            // giflib stops at an LZW code size above 8 once it has read the descriptor (nine
            // bytes and the local colour table) and the code size itself.
            const size_t table =
                gif->Image.ColorMap ? 3 * size_t(gif->Image.ColorMap->ColorCount) : 0;
            if (source.at != before + 10 + table || source.data[source.at - 1] <= 8 ||
                source.data[source.at - 1] > 11)
                return Next::broken;
            image.codeSize = source.data[source.at - 1];
        }
        const GifImageDesc& d = gif->Image;
        image.left = d.Left;
        image.top = d.Top;
        image.width = d.Width;
        image.height = d.Height;
        if (d.Width < 1 || d.Height < 1 || !spi::SizeAllowed(uint32_t(d.Width), uint32_t(d.Height)))
            return Next::broken;
        return Next::image;
    }
}

// The images shown before the first delay, found without decoding them: giflib's reading is
// left at each image's data, which is skipped by hand. False when there is none or one of
// them is broken or cut.
bool ScanFirstFrame(const char* data, size_t size, std::vector<ImageRecord>& images) {
    Source source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!gif)
        return false;
    ImageRecord image;
    Next next;
    while ((next = NextImage(gif, source, image)) == Next::image) {
        if (!gif::SkipBlocks(reinterpret_cast<const uint8_t*>(data), size, source.at)) {
            next = Next::broken;
            break;
        }
        // An opaque image over the whole screen hides everything before it: it is the next
        // frame of an animation without delays, not a part of the first.
        const bool hidesAll =
            image.left <= 0 && image.top <= 0 && image.left + image.width >= gif->SWidth &&
            image.top + image.height >= gif->SHeight && image.transparent == NO_TRANSPARENT_COLOR;
        if (!images.empty() && hidesAll)
            break;
        images.push_back(image);
        if (image.delay > 0)
            break;
    }
    DGifCloseFile(gif, &error);
    return !images.empty() && next != Next::broken;
}

// Lays one image on the picture: its own colours where it is not transparent, clipped to
// the picture. left and top place it on the picture.
template <typename Pixel>
void DrawRow(const Pixel* row, const ImageRecord& image, const ColorMapObject* map, int left, int y,
             uint32_t width, uint32_t height, std::vector<uint8_t>& bgra) {
    if (!map || y < 0 || y >= int(height))
        return;
    for (int x = 0; x < image.width; ++x) {
        const int sx = left + x, index = int(row[size_t(x)]);
        if (sx < 0 || sx >= int(width) || index == image.transparent || index >= map->ColorCount)
            continue;
        uint8_t* p = bgra.data() + (size_t(y) * size_t(width) + size_t(sx)) * 4;
        p[0] = map->Colors[index].Blue;
        p[1] = map->Colors[index].Green;
        p[2] = map->Colors[index].Red;
        p[3] = 255;
    }
}

// The first frame, as browsers show it: every image up to the first delay, each at its
// place with its transparency, and each one's disposal done before the next is laid on.
// Later frames are never decoded, and every image is checked against the size cap before
// anything is allocated for it.
bool ReadFirstFrame(const char* data, size_t size, uint32_t& width, uint32_t& height,
                    std::vector<uint8_t>& bgra) {
    std::vector<ImageRecord> images;
    if (!ScanFirstFrame(data, size, images))
        return false;
    // A screen far larger than its images holds no data for the rest: the picture is the
    // area the images cover then, not gigabytes of white around it.
    int64_t x0 = images[0].left, y0 = images[0].top, x1 = x0 + images[0].width,
            y1 = y0 + images[0].height;
    for (const ImageRecord& image : images) {
        x0 = std::min<int64_t>(x0, image.left);
        y0 = std::min<int64_t>(y0, image.top);
        x1 = std::max<int64_t>(x1, image.left + image.width);
        y1 = std::max<int64_t>(y1, image.top + image.height);
    }
    int originX = 0, originY = 0;
    if (uint64_t(width) * height > 4 * uint64_t(x1 - x0) * uint64_t(y1 - y0) &&
        spi::SizeAllowed(uint64_t(x1 - x0), uint64_t(y1 - y0))) {
        width = uint32_t(x1 - x0);
        height = uint32_t(y1 - y0);
        originX = int(x0);
        originY = int(y0);
    }
    bgra.assign(size_t(width) * size_t(height) * 4, 255); // white where nothing is

    Source source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!gif)
        return false;
    std::vector<GifPixelType> row;
    std::vector<uint16_t> wideRow;
    std::vector<uint8_t> saved; // what an image to be undone (disposal 3) covered
    bool ok = true;
    for (size_t n = 0; ok && n < images.size(); ++n) {
        ImageRecord image;
        if (NextImage(gif, source, image) != Next::image) {
            ok = false;
            break;
        }
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        const int left = image.left - originX, top = image.top - originY;
        // The part of the picture the image covers, for its disposal.
        const int cx0 = std::clamp(left, 0, int(width)),
                  cx1 = std::clamp(left + image.width, 0, int(width));
        const int cy0 = std::clamp(top, 0, int(height)),
                  cy1 = std::clamp(top + image.height, 0, int(height));
        const bool last = n + 1 == images.size();
        if (!last && image.disposal == DISPOSE_PREVIOUS) {
            saved.clear();
            for (int y = cy0; y < cy1; ++y) {
                const uint8_t* p = bgra.data() + (size_t(y) * width + size_t(cx0)) * 4;
                saved.insert(saved.end(), p, p + size_t(cx1 - cx0) * 4);
            }
        }
        std::unique_ptr<gif::WideLzw> wide;
        if (image.codeSize > 8) {
            wide = std::make_unique<gif::WideLzw>(reinterpret_cast<const uint8_t*>(data), size,
                                                  source.at, image.codeSize);
            wideRow.resize(size_t(image.width));
        } else {
            row.resize(size_t(image.width));
        }
        // Interlaced images arrive in four passes of rows.
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        const int passes = gif->Image.Interlace ? 4 : 1;
        for (int pass = 0; ok && pass < passes; ++pass)
            for (int y = passes > 1 ? starts[pass] : 0;
                 ok && y<image.height; y += passes> 1 ? steps[pass] : 1) {
                if (wide) {
                    ok = wide->Pixels(wideRow.data(), wideRow.size());
                    if (ok)
                        DrawRow(wideRow.data(), image, map, left, top + y, width, height, bgra);
                } else {
                    ok = DGifGetLine(gif, row.data(), image.width) == GIF_OK;
                    if (ok)
                        DrawRow(row.data(), image, map, left, top + y, width, height, bgra);
                }
            }
        if (!ok || last)
            break;
        // giflib leaves its reading after the image's data; ours is moved on by hand.
        if (wide && !gif::SkipBlocks(reinterpret_cast<const uint8_t*>(data), size, source.at))
            ok = false;
        if (cx1 <= cx0) // the image lies outside the picture: nothing to undo
            continue;
        if (image.disposal == DISPOSE_BACKGROUND) {
            for (int y = cy0; y < cy1; ++y)
                std::memset(bgra.data() + (size_t(y) * width + size_t(cx0)) * 4, 255,
                            size_t(cx1 - cx0) * 4);
        } else if (image.disposal == DISPOSE_PREVIOUS) {
            for (int y = cy0; y < cy1; ++y)
                std::memcpy(bgra.data() + (size_t(y) * width + size_t(cx0)) * 4,
                            saved.data() + size_t(y - cy0) * size_t(cx1 - cx0) * 4,
                            size_t(cx1 - cx0) * 4);
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// The screen size first (without decoding), then, when asked, the first frame as rows of
// blue, green, red and alpha.
bool Decode(const char* data, intptr_t length, uint32_t& width, uint32_t& height,
            std::vector<uint8_t>* bgra) {
    if (length < 13 || !IsGif(data))
        return false;
    Source source{data, size_t(length), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!gif)
        return false;
    if (gif->SWidth < 1 || gif->SHeight < 1) {
        DGifCloseFile(gif, &error);
        return false;
    }
    // A screen past the size limit is refused by the host once it is told the size, so the
    // message can say how large it is.
    width = uint32_t(gif->SWidth);
    height = uint32_t(gif->SHeight);
    DGifCloseFile(gif, &error);
    return !bgra || ReadFirstFrame(data, size_t(length), width, height, *bgra);
}

} // namespace

SPI_IMPORT_PLUGIN(kInfo, IsGif, spi::WholeRows<Decode>)
