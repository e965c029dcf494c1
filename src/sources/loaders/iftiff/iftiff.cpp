// The TIFF import plug-in: strips and tiles, 1 to 16 bits, palettes, CMYK, alpha (laid
// on white); of a multi-page file the first page.
#include "sources/loaders/common/SpiCommon.h"

#include <tiffio.h>

#include <algorithm>

namespace {

const char* const kInfo[] = {"00IN", "TIFF import plug-in of Muralto (libtiff)", "*.tif;*.tiff",
                             "Tagged Image File Format"};

bool IsTiff(const void* header) {
    return std::memcmp(header, "II*\0", 4) == 0 || std::memcmp(header, "MM\0*", 4) == 0;
}

// libtiff reads through these: from the Input, where it last stopped or sought.
struct Source {
    spi::Input& in;
    toff_t at = 0;
};

tsize_t Read(thandle_t h, tdata_t out, tsize_t n) {
    auto* s = static_cast<Source*>(h);
    const size_t got = s->in.ReadAt(s->at, out, size_t(n < 0 ? 0 : n));
    s->at += got;
    return tsize_t(got);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) {
    return 0;
}
toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(h);
    const toff_t size = s->in.Size();
    const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? size : 0;
    s->at = std::min<toff_t>(base + offset, size);
    return s->at;
}
int Close(thandle_t) {
    return 0;
}
toff_t Size(thandle_t h) {
    return static_cast<Source*>(h)->in.Size();
}
int Map(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void Unmap(thandle_t, tdata_t, toff_t) {}

void Quiet(const char*, const char*, va_list) {}

// 16-bit CMYK, which libtiff's RGBA reader leaves out: read by rows, ink taken off white.
bool ReadDeepCmyk(TIFF* tiff, uint32_t width, uint32_t height, std::vector<uint8_t>& bgra) {
    uint16_t samples = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (samples < 4 || uint64_t(TIFFScanlineSize64(tiff)) < uint64_t(width) * samples * 2)
        return false;
    std::vector<uint16_t> row(size_t(TIFFScanlineSize64(tiff) + 1) / 2);
    bgra.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0)
            return false;
        uint8_t* o = bgra.data() + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, o += 4) {
            const uint16_t* p = row.data() + size_t(x) * samples;
            const uint32_t white = 65535u - p[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t level = (65535u - p[c]) * white / 65535u;
                o[2 - c] = uint8_t((level * 255u + 32767u) / 65535u);
            }
            o[3] = 255;
        }
    }
    return true;
}

bool IsDeepCmyk(TIFF* tiff) {
    uint16_t photometric = 0, bits = 0, planar = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    return TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) &&
           photometric == PHOTOMETRIC_SEPARATED && bits == 16 && planar == PLANARCONFIG_CONTIG &&
           !TIFFIsTiled(tiff);
}

TIFF* Open(Source& source) {
    char head[8];
    if (source.in.ReadAt(0, head, sizeof head) != sizeof head || !IsTiff(head))
        return nullptr;
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    return TIFFClientOpen("input", "rm", &source, Read, Write, Seek, Close, Size, Map, Unmap);
}

// The first page's size, then, when asked, its pixels as rows of blue, green, red, alpha.
bool DecodeWhole(const char* data, intptr_t length, uint32_t& width, uint32_t& height,
                 std::vector<uint8_t>* bgra) {
    spi::Input in(data, size_t(std::max<intptr_t>(length, 0)));
    Source source{in};
    TIFF* tiff = Open(source);
    if (!tiff)
        return false;
    bool ok = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
              TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) && spi::SizeAllowed(width, height);
    if (ok && bgra && IsDeepCmyk(tiff)) {
        ok = ReadDeepCmyk(tiff, width, height, *bgra);
    } else if (ok && bgra) {
        std::vector<uint32_t> abgr(size_t(width) * height);
        ok = TIFFReadRGBAImageOriented(tiff, width, height, abgr.data(), ORIENTATION_TOPLEFT, 0);
        if (ok) {
            bgra->resize(abgr.size() * 4);
            // The RGBA reader gives colour multiplied by alpha; the host wants it plain.
            for (size_t i = 0; i < abgr.size(); ++i) {
                const uint32_t p = abgr[i];
                const uint32_t a = TIFFGetA(p);
                const auto plain = [a](uint32_t c) {
                    return a == 0 || a == 255 ? uint8_t(c)
                                              : uint8_t(std::min(255u, (c * 255u + a / 2) / a));
                };
                uint8_t* o = bgra->data() + 4 * i;
                o[0] = plain(TIFFGetB(p));
                o[1] = plain(TIFFGetG(p));
                o[2] = plain(TIFFGetR(p));
                o[3] = uint8_t(a);
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

// The common photo layout, 8-bit red, green, blue (and alpha) in strips, stored top row
// first: read a row at a time into its place, never whole (nor the file, when the host
// lets the plug-in read it).
bool IsPlainRgbStrips(TIFF* tiff) {
    uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, extra = 0, orientation = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    const bool plainAlpha = extra == 1 && extraKinds && extraKinds[0] == EXTRASAMPLE_UNASSALPHA;
    return TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) &&
           photometric == PHOTOMETRIC_RGB && bits == 8 && planar == PLANARCONFIG_CONTIG &&
           orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tiff) &&
           (samples == 3 || (samples == 4 && plainAlpha));
}

bool Decode(spi::Input& in, spi::RowOutput& out) {
    Source source{in};
    TIFF* tiff = Open(source);
    if (!tiff)
        return false;
    uint32_t width = 0, height = 0;
    uint16_t samples = 0;
    bool ok = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
              TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) && spi::SizeAllowed(width, height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!ok || !IsPlainRgbStrips(tiff) || TIFFScanlineSize64(tiff) != int64_t(width) * samples) {
        TIFFClose(tiff);
        if (!ok)
            return false;
        const std::string_view bytes = in.Bytes();
        return spi::WholeRows<DecodeWhole>(bytes.data(), intptr_t(bytes.size()), out);
    }
    std::vector<uint8_t> row(size_t(width) * samples);
    ok = out.Size(width, height) && out.Start(width, height);
    for (uint32_t y = 0; ok && y < height; ++y) {
        ok = TIFFReadScanline(tiff, row.data(), y, 0) >= 0;
        if (ok && samples == 4) {
            for (size_t x = 0; x < width; ++x)
                std::swap(row[4 * x], row[4 * x + 2]);
            ok = out.PutBgra(y, row.data());
        } else if (ok) {
            uint8_t* to = out.Row(y);
            ok = to != nullptr;
            for (size_t x = 0; ok && x < width; ++x, to += 3) {
                to[0] = row[3 * x + 2];
                to[1] = row[3 * x + 1];
                to[2] = row[3 * x];
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace

SPI_IMPORT_READING_PLUGIN(kInfo, IsTiff, Decode)
