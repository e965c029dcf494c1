#include "MWGraphic.h"

#include "BmpRows.h"
#include "IconReader.h"
#include "JpegCodec.h"
#include "LayList.h"
#include "PictureFormats.h"
#include "Resize32.h"
#include "base/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace muralto {

namespace {
const size_t kBuiltInFormats = 5;

bool IsBmp(const uint8_t* head, size_t size) {
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

bool IsIcon(const uint8_t* head, size_t size) {
    return size >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) &&
           head[3] == 0;
}

bool IsJpeg(const uint8_t* head, size_t size) {
    return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

std::vector<TPictureFormat>& FormatTable() {
    const auto& named = kBuiltInPictureExtensions;
    static_assert(std::size(kBuiltInPictureExtensions) == kBuiltInFormats);
    static std::vector<TPictureFormat> formats = {
        {named[0], &ReadBmpFile, &IsBmp}, {named[1], &ReadIcon, &IsIcon},
        {named[2], &ReadIcon, &IsIcon},   {named[3], &ReadJpeg, &IsJpeg},
        {named[4], &ReadJpeg, &IsJpeg},
    };
    return formats;
}

void (*formatSource)() = nullptr;

// The plug-ins' formats, registered now when their load was put off.
void LoadPendingFormats() {
    if (formatSource)
        std::exchange(formatSource, nullptr)();
}

const TPictureFormat* NamedFormat(const std::string& extension) {
    for (const TPictureFormat& format : FormatTable())
        if (UpperAscii(format.extension) == extension)
            return &format;
    return nullptr;
}

// The reader for a file: its extension's, unless the file's first bytes say it is another
// built-in format (a JPEG saved as ".bmp"); null when no format has the extension.
const TPictureFormat* ReaderFor(const std::string& fileName) {
    const std::string extension = UpperAscii(ExtensionOf(fileName));
    const TPictureFormat* named = NamedFormat(extension);
    if (!named) { // the plug-ins, when the first picture needs them
        LoadPendingFormats();
        named = NamedFormat(extension);
    }
    if (!named || !named->sniff)
        return named;
    const std::string head = ReadFileHead(fileName, 16);
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
    if (named->sniff(bytes, head.size()))
        return named;
    for (size_t i = 0; i < kBuiltInFormats; ++i)
        if (FormatTable()[i].sniff(bytes, head.size()))
            return &FormatTable()[i];
    return named;
}
} // namespace

const std::vector<TPictureFormat>& TGraphicServer::Formats() {
    return FormatTable();
}

void TGraphicServer::RegisterPictureFormat(const std::string& extension,
                                           const TPictureFormat& format) {
    const std::string lower = LowerAscii(extension);
    for (const TPictureFormat& f : FormatTable())
        if (f.extension == lower)
            return;
    FormatTable().push_back({lower, format.read});
}

void TGraphicServer::LoadFormatsWhenNeeded(void (*load)()) {
    formatSource = load;
}

void TGraphicServer::UnregisterPluginFormats() {
    FormatTable().resize(kBuiltInFormats);
}

uint8_t TGraphicServer::LoadPicture(const std::string& fileName, BitmapPtr& bitmap,
                                    const TLoadHint& hint) const {
    lastError_.clear();
    if (!FileExists(fileName))
        return lrMissing;
    // Every reader takes the whole file into memory: one larger than the largest picture
    // allowed (16384 x 16384 at 32 bits) is refused before it is read.
    const FileStamp stamp = StampOf(fileName);
    if (stamp.size > kMaxPictureFileBytes) {
        lastError_ = "the file is " + std::to_string(stamp.size >> 20) + " MiB (pictures up to " +
                     std::to_string(kMaxPictureFileBytes >> 20) + " MiB are read)";
        return lrUnreadable;
    }
    if (const TPictureFormat* reader = ReaderFor(fileName)) {
        const TPictureFormat& format = *reader;
        try {
            BitmapPtr loaded;
            if (format.read(fileName, hint, loaded, lastError_) != MT_OK || !loaded) {
                if (lastError_.empty())
                    lastError_ = "the picture could not be decoded";
                return lrUnreadable;
            }
            // A picture without pixels is no picture.
            if (mtgdi_width(loaded.get()) < 1 || mtgdi_height(loaded.get()) < 1) {
                lastError_ = "the picture has no pixels";
                return lrUnreadable;
            }
            bitmap = std::move(loaded);
            return lrLoaded;
        } catch (const std::bad_alloc&) {
            lastError_ = "out of memory";
            return lrUnreadable;
        } catch (const std::exception& e) {
            lastError_ = e.what();
            return lrUnreadable;
        }
    }
    lastError_ = "no reader for files ending in ." + ExtensionOf(fileName);
    return lrUnreadable;
}

void TGraphicServer::ToBits24(BitmapPtr& bitmap) const {
    ConvertTo(bitmap, MT_PF24);
}

// ---------------------------------------------------------------- resize

void TGraphicServer::ResizeForDesktop(BitmapPtr& bitmap, int resizeStyle) const {
    const int w = context_.DesktopSize(0), h = context_.DesktopSize(3);
    if (w < 1 || h < 1 || !bitmap)
        return; // no desktop to fit
    switch (resizeStyle) {
    case 0: {
        const int fallback = context_.defaultResizeStyle;
        if (fallback != 0)
            ResizeForDesktop(bitmap, fallback);
        break;
    }
    case 1:
        ScaleExact(bitmap, w, h, context_.quality);
        break;
    case 2:
        ScaleKeepAspect(bitmap, w, h, context_.quality);
        break;
    case 3:
        if (mtgdi_width(bitmap.get()) > w || mtgdi_height(bitmap.get()) > h)
            ScaleKeepAspect(bitmap, w, h, context_.quality);
        break;
    case 4: {
        static const int styles[3] = {1, 2, 3};
        ResizeForDesktop(bitmap, styles[Random(3)]);
        break;
    }
    default:
        break;
    }
}

void TGraphicServer::ScaleExact(BitmapPtr& bitmap, int width, int height, int quality) const {
    width = std::max(1, width);
    height = std::max(1, height);
    if (mtgdi_width(bitmap.get()) == width && mtgdi_height(bitmap.get()) == height)
        return;
    ToBits24(bitmap);
    TResize scaler;
    if (scaler.Resize(bitmap, width, height, quality))
        return;
    BitmapPtr stretched = StretchNearest(bitmap.get(), width, height);
    if (!stretched)
        throw Exception("ビットマップを拡大縮小できません（メモリ不足）。");
    bitmap = std::move(stretched);
}

void TGraphicServer::KeepAspectSize(int bw, int bh, int W, int H, int& outW, int& outH) {
    outW = bw;
    outH = bh;
    if (bw < 1 || bh < 1 || (bw == W && bh == H))
        return;
    const double r = double(bh) / bw;
    const int widthForH = std::max(1, int(H / r));
    const int heightForW = std::max(1, int(r * W));
    if (bw == W || bh == H) {
        // A picture that already fits one side is only ever made smaller.
        if (bh == H && W < bw) {
            outW = W;
            outH = heightForW;
        }
        if (outW == W && H < outH) {
            outW = widthForH;
            outH = H;
        }
        return;
    }
    const bool landscape = r <= 1;
    int cw = landscape ? W : widthForH, ch = landscape ? heightForW : H;
    if (cw == W && H < heightForW) {
        cw = widthForH;
        ch = H;
    } else if (ch == H && W < widthForH) {
        cw = W;
        ch = heightForW;
    }
    outW = std::max(1, cw);
    outH = std::max(1, ch);
}

void TGraphicServer::ScaleKeepAspect(BitmapPtr& bitmap, int width, int height, int quality) const {
    int w, h;
    KeepAspectSize(mtgdi_width(bitmap.get()), mtgdi_height(bitmap.get()), width, height, w, h);
    ToBits24(bitmap);
    ScaleExact(bitmap, w, h, quality);
}

// ---------------------------------------------------------------- placement

void TGraphicServer::TileToDesktop(BitmapPtr& bitmap) const {
    const ScreenSize screen = context_.Screen();
    if (screen.width < 1 || screen.height < 1 || !bitmap)
        return;
    const int format = mtgdi_format(bitmap.get());
    const bool direct = format == MT_PF24 || format == MT_PF32;
    BitmapPtr source = direct ? nullptr : Converted(bitmap.get(), MT_PF24);
    const MTBitmap* picture = direct ? bitmap.get() : source.get();
    BitmapPtr canvas(mtgdi_create(screen.width, screen.height, mtgdi_format(picture)));
    if (!canvas)
        throw Exception("ビットマップを作成できません（メモリ不足）。");
    const int bw = mtgdi_width(picture), bh = mtgdi_height(picture);
    // One band of tiles across, then every further row is a copy of the row a tile
    // height above it: the same picture as drawing each tile, with long copies.
    for (int i = 0; i <= (screen.width - 1) / bw; ++i)
        DrawBitmap(canvas.get(), picture, i * bw, 0);
    const size_t rowBytes = size_t(mtgdi_stride(canvas.get()));
    for (int y = bh; y < screen.height; ++y)
        std::memcpy(mtgdi_scanline(canvas.get(), y), mtgdi_scanline(canvas.get(), y - bh),
                    rowBytes);
    bitmap = std::move(canvas);
}

void TGraphicServer::CentreOnDesktop(BitmapPtr& bitmap, const MTBitmap* texture,
                                     TColor colour) const {
    const ScreenSize screen = context_.Screen();
    if (screen.width < 1 || screen.height < 1 || !bitmap)
        return;
    ToBits24(bitmap);
    BitmapPtr canvas;
    if (texture) {
        const int format = mtgdi_format(texture) == MT_PF32 ? MT_PF32 : MT_PF24;
        canvas = Converted(texture, format);
        TileToDesktop(canvas);
    } else {
        canvas = SolidBitmap(screen.width, screen.height, MT_PF24, colour);
    }
    int x = (mtgdi_width(canvas.get()) - mtgdi_width(bitmap.get())) / 2;
    int y = (mtgdi_height(canvas.get()) - mtgdi_height(bitmap.get())) / 2;
    if (context_.KeepsClearOfTaskBar()) {
        const TTaskBar bar = context_.TaskBar();
        const int edge = bar.BarEdge();
        if (edge == 0 || edge == 3)
            y -= bar.BarHeight() / 2;
        else
            x -= bar.BarWidth() / 2;
    }
    DrawBitmap(canvas.get(), bitmap.get(), x, y);
    bitmap = std::move(canvas);
}

void TGraphicServer::PlaceOnDesktop(BitmapPtr& bitmap, int placement, TColor background) const {
    ToBits24(bitmap);
    if (placement == 0)
        TileToDesktop(bitmap);
    else if (placement == 1)
        CentreOnDesktop(bitmap, nullptr, background);
}

void TGraphicServer::ComposeOverTexture(BitmapPtr& bitmap, const MTBitmap* texture, int placement,
                                        int64_t transparentKey) const {
    ToBits24(bitmap);
    const bool keyed = texture && transparentKey >= 0;
    // With a key the work is done on 32-bit canvases, the blending's own format, so no
    // screen-size picture is converted on the way.
    BitmapPtr tiled = texture ? Converted(texture, keyed ? MT_PF32 : MT_PF24) : nullptr;
    if (placement == 0)
        TileToDesktop(bitmap);
    else if (placement == 1)
        CentreOnDesktop(bitmap, tiled.get(), kDesktopColour);
    if (!keyed)
        return;
    // The placed picture as a keyed layer over the tiled texture.
    TLayerList layers;
    TLayer& layer = layers.Add();
    layer.Bitmap = std::move(bitmap);
    layer.Transparent = true;
    layer.TransparentColor = TColor(transparentKey);
    TileToDesktop(tiled);
    layer.Draw(tiled);
    bitmap = std::move(tiled);
}

void TGraphicServer::ComposeOverColour(BitmapPtr& bitmap, int placement, TColor background,
                                       int64_t transparentKey) const {
    ToBits24(bitmap);
    const ScreenSize screen = context_.Screen();
    if (screen.width < 1 || screen.height < 1)
        return;
    TLayerList layers;
    TLayer& layer = layers.Add();
    layer.Bitmap = std::move(bitmap);
    BitmapPtr canvas = SolidBitmap(screen.width, screen.height, MT_PF24, background);
    // Centred, the margins take the key colour, so the background shows through them.
    if (placement == 0)
        TileToDesktop(layer.Bitmap);
    else if (placement == 1)
        CentreOnDesktop(layer.Bitmap, nullptr, TColor(transparentKey));
    layer.Transparent = true;
    layer.TransparentColor = TColor(transparentKey);
    layer.Draw(canvas);
    bitmap = std::move(canvas);
}

void TGraphicServer::AdjustForTaskBar(BitmapPtr& bitmap) const {
    if (!context_.KeepsClearOfTaskBar() || !bitmap)
        return;
    const TTaskBar bar = context_.TaskBar();
    ToBits24(bitmap);
    switch (bar.BarEdge()) {
    case 0: {
        const ScreenSize screen = context_.Screen();
        BitmapPtr canvas = SolidBitmap(screen.width, screen.height, MT_PF24, kDesktopColour);
        DrawBitmap(canvas.get(), bitmap.get(), 0, bar.BarHeight());
        bitmap = std::move(canvas);
        break;
    }
    case 1: {
        BitmapPtr canvas(
            mtgdi_create(mtgdi_width(bitmap.get()), mtgdi_height(bitmap.get()), MT_PF24));
        DrawBitmap(canvas.get(), bitmap.get(), bar.BarWidth(), 0);
        FillRect(canvas.get(), 0, 0, bar.BarWidth(), bar.BarHeight(), kDesktopColour);
        bitmap = std::move(canvas);
        break;
    }
    default:
        break;
    }
}

void TGraphicServer::FinishForDisplay(BitmapPtr& bitmap, bool keepColours) const {
    if (!bitmap)
        return;
    const ScreenSize screen = context_.Screen();
    const int w = mtgdi_width(bitmap.get()), h = mtgdi_height(bitmap.get());
    if (screen.width > 0 && screen.height > 0 && (w > screen.width || h > screen.height)) {
        BitmapPtr cropped(mtgdi_create(std::min(w, screen.width), std::min(h, screen.height),
                                       mtgdi_format(bitmap.get())));
        if (!cropped)
            throw Exception("ビットマップを作成できません（メモリ不足）。");
        if (uint32_t* palette = mtgdi_palette(cropped.get()))
            std::memcpy(palette, mtgdi_palette(bitmap.get()),
                        size_t(mtgdi_palette_size(bitmap.get())) * 4);
        DrawBitmap(cropped.get(), bitmap.get(), 0, 0);
        bitmap = std::move(cropped);
    }
    const bool deep = mtgdi_bits_per_pixel(bitmap.get()) >= 15;
    if (!keepColours || (context_.geometry.depth <= 8 && deep)) {
        ToBits24(bitmap);
        BitmapPtr reduced = ReduceTo236Colours(bitmap.get());
        if (!reduced)
            throw Exception("色数を減らせませんでした。");
        bitmap = std::move(reduced);
    }
}

// ---------------------------------------------------------------- pixels

void AdjustBrightnessContrast(BitmapPtr& bitmap, int contrast, int brightness) {
    if ((contrast == 0 && brightness == 0) || !bitmap)
        return;
    if (mtgdi_format(bitmap.get()) != MT_PF32)
        bitmap = Converted(bitmap.get(), MT_PF32);
    // One table for all bytes: v -> clamp(round(clamp(v + b) + (v - 127.5) * c / 100)).
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const int t = std::clamp(v + brightness, 0, 255);
        const double value = t + (v - 127.5) * contrast / 100.0;
        table[v] = uint8_t(std::clamp(std::nearbyint(value), 0.0, 255.0));
    }
    const int w = mtgdi_width(bitmap.get()), h = mtgdi_height(bitmap.get());
    for (int y = 0; y < h; ++y) {
        uint8_t* p = mtgdi_scanline(bitmap.get(), y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        }
    }
}

} // namespace muralto
