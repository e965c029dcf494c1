// The GIF import plug-in: the first frame (interlaced ones too, with its own or the global
// colour table) on the logical screen; transparent pixels become white.
#include "sources/loaders/common/SpiCommon.h"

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

// The first frame alone, read row by row: later frames are never decoded, and a frame is
// checked against the size cap before anything is allocated for it.
bool ReadFirstFrame(GifFileType* gif, uint32_t& width, uint32_t& height,
                    std::vector<uint8_t>& bgra) {
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            return false;
        const GifImageDesc& d = gif->Image;
        if (d.Width < 1 || d.Height < 1 || !spi::SizeAllowed(uint32_t(d.Width), uint32_t(d.Height)))
            return false;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // A screen far larger than its frame holds no data for the rest: the picture is the
        // frame alone then, not gigabytes of white around it.
        int left = d.Left, top = d.Top;
        if (uint64_t(width) * height > 4 * uint64_t(d.Width) * uint64_t(d.Height)) {
            width = uint32_t(d.Width);
            height = uint32_t(d.Height);
            left = top = 0;
        }
        bgra.assign(size_t(width) * size_t(height) * 4, 255); // white where nothing is
        std::vector<GifPixelType> row(size_t(d.Width));
        // Interlaced frames arrive in four passes of rows.
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        const int passes = d.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = d.Interlace ? starts[pass] : 0; y < d.Height;
                 y += d.Interlace ? steps[pass] : 1) {
                if (DGifGetLine(gif, row.data(), d.Width) != GIF_OK)
                    return false;
                const int sy = top + y;
                if (!map || sy < 0 || sy >= int(height))
                    continue;
                for (int x = 0; x < d.Width; ++x) {
                    const int sx = left + x, index = row[size_t(x)];
                    if (sx < 0 || sx >= int(width) || index == transparent ||
                        index >= map->ColorCount)
                        continue;
                    uint8_t* p = bgra.data() + (size_t(sy) * size_t(width) + size_t(sx)) * 4;
                    p[0] = map->Colors[index].Blue;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Red;
                    p[3] = 255;
                }
            }
        }
        return true;
    }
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
    width = uint32_t(gif->SWidth);
    height = uint32_t(gif->SHeight);
    bool ok = spi::SizeAllowed(width, height);
    if (ok && bgra)
        ok = ReadFirstFrame(gif, width, height, *bgra);
    DGifCloseFile(gif, &error);
    return ok;
}

} // namespace

SPI_IMPORT_PLUGIN(kInfo, IsGif, spi::WholeRows<Decode>)
