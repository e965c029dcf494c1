// The TIFF import plug-in: strips and tiles, 1 to 16 bits, palettes, CMYK, alpha (laid
// on white); of a multi-page file the first page.
#include "sources/loaders/common/SpiCommon.h"

#include <tiffio.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const char* const kInfo[] = {"00IN", "TIFF import plug-in of Muralto (libtiff)", "*.tif;*.tiff",
                             "Tagged Image File Format"};

// Classic TIFF, and BigTIFF (64-bit offsets, version 43), which libtiff reads alike.
bool IsTiff(const void* header) {
    return std::memcmp(header, "II*\0", 4) == 0 || std::memcmp(header, "MM\0*", 4) == 0 ||
           std::memcmp(header, "II+\0", 4) == 0 || std::memcmp(header, "MM\0+", 4) == 0;
}

// libtiff reads through these: from the Input, where it last stopped or sought. A picture
// held whole in memory is also handed over as a mapping: libtiff's copying path refuses an
// uncompressed tile whose size is not a whole number of kilobytes, its mapped path reads it.
struct Source {
    spi::Input& in;
    toff_t at = 0;
    std::string_view whole = {};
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
int Map(thandle_t h, tdata_t* base, toff_t* size) {
    const std::string_view whole = static_cast<Source*>(h)->whole;
    if (whole.empty())
        return 0;
    // Only read through: libtiff maps its own files read-only too.
    *base = const_cast<char*>(whole.data());
    *size = toff_t(whole.size());
    return 1;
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
    return TIFFClientOpen("input", source.whole.empty() ? "rm" : "r", &source, Read, Write, Seek,
                          Close, Size, Map, Unmap);
}

// The first page's size, then, when asked, its pixels as rows of blue, green, red, alpha.
bool DecodeWhole(const char* data, intptr_t length, uint32_t& width, uint32_t& height,
                 std::vector<uint8_t>* bgra) {
    spi::Input in(data, size_t(std::max<intptr_t>(length, 0)));
    Source source{in, 0, {data, size_t(in.Size())}};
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
// first: read a band of strips at a time, two bands at once, never the picture whole (nor
// the file, when the host lets the plug-in read it).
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

// Plain strips come in bands of whole strips (at least 32 rows), each decoded alone.
class Bands {
public:
    Bands(TIFF* tiff, uint32_t height, size_t rowBytes) : height_(height), rowBytes_(rowBytes) {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip_ = std::clamp<uint32_t>(rowsPerStrip, 1, height);
        stripsPerBand_ = std::max<uint32_t>(1, 32 / rowsPerStrip_);
        const uint32_t strips = (height - 1) / rowsPerStrip_ + 1;
        count_ = (strips - 1) / stripsPerBand_ + 1;
        usable_ = TIFFNumberOfStrips(tiff) == strips && count_ >= 2 && Bytes() <= kMaxBytes;
    }
    // The strips are as the picture's size says and small enough to be held a few at a
    // time; else rows are read one by one.
    bool Usable() const { return usable_; }
    uint32_t Count() const { return count_; }
    uint32_t FirstRow(uint32_t band) const { return band * stripsPerBand_ * rowsPerStrip_; }
    uint32_t Rows(uint32_t band) const {
        return std::min(height_ - FirstRow(band), stripsPerBand_ * rowsPerStrip_);
    }
    size_t Bytes() const { return size_t(stripsPerBand_) * rowsPerStrip_ * rowBytes_; }

    bool Read(TIFF* tiff, uint32_t band, uint8_t* into) const {
        for (uint32_t row = 0; row < Rows(band); row += rowsPerStrip_) {
            const uint32_t strip = band * stripsPerBand_ + row / rowsPerStrip_;
            const tmsize_t size = tmsize_t(std::min(rowsPerStrip_, Rows(band) - row) * rowBytes_);
            if (TIFFReadEncodedStrip(tiff, strip, into + row * rowBytes_, size) != size)
                return false;
        }
        return true;
    }

private:
    static constexpr size_t kMaxBytes = size_t(4) << 20;
    uint32_t height_, rowsPerStrip_ = 1, stripsPerBand_ = 1, count_ = 0;
    size_t rowBytes_;
    bool usable_ = false;
};

// A second thread decodes every other band into one of two slots while the caller
// decodes the rest and hands on the rows in order: the data's decompression is most of
// the work, and bands decode alone.
class OddBands {
public:
    OddBands(const Bands& bands, spi::Input& in) : bands_(bands) {
        other_ = in.Another();
        if (!other_)
            return;
        source_ = std::make_unique<Source>(Source{*other_});
        tiff_ = Open(*source_);
        if (!tiff_)
            return;
        for (Slot& slot : slots_)
            slot.pixels.resize(bands_.Bytes());
        thread_ = std::thread([this] { Run(); });
    }
    ~OddBands() {
        {
            std::lock_guard hold(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        if (tiff_)
            TIFFClose(tiff_);
    }
    bool Running() const { return thread_.joinable(); }

    // The rows of an odd band once decoded; null when they could not be. Done gives the
    // slot back.
    const uint8_t* Wait(uint32_t band) {
        Slot& slot = SlotOf(band);
        std::unique_lock hold(mutex_);
        changed_.wait(hold, [&] { return slot.band == band && slot.state != Slot::kEmpty; });
        return slot.state == Slot::kDecoded ? slot.pixels.data() : nullptr;
    }
    void Done(uint32_t band) {
        {
            std::lock_guard hold(mutex_);
            SlotOf(band).state = Slot::kEmpty;
        }
        changed_.notify_all();
    }

private:
    struct Slot {
        enum State { kEmpty, kDecoded, kFailed };
        std::vector<uint8_t> pixels;
        uint32_t band = 0;
        State state = kEmpty;
    };
    Slot& SlotOf(uint32_t band) { return slots_[(band / 2) % 2]; }

    void Run() {
        for (uint32_t band = 1; band < bands_.Count(); band += 2) {
            Slot& slot = SlotOf(band);
            {
                std::unique_lock hold(mutex_);
                changed_.wait(hold, [&] { return cancelled_ || slot.state == Slot::kEmpty; });
                if (cancelled_)
                    return;
                slot.band = band;
            }
            const bool ok = bands_.Read(tiff_, band, slot.pixels.data());
            {
                std::lock_guard hold(mutex_);
                slot.state = ok ? Slot::kDecoded : Slot::kFailed;
            }
            changed_.notify_all();
            if (!ok)
                return;
        }
    }

    const Bands& bands_;
    std::unique_ptr<spi::Input> other_;
    std::unique_ptr<Source> source_;
    TIFF* tiff_ = nullptr;
    Slot slots_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    std::thread thread_;
};

// Rows of red, green, blue (and alpha) to the sink.
bool PutRows(spi::RowOutput& out, uint32_t firstRow, uint32_t rows, const uint8_t* pixels,
             size_t rowBytes, uint16_t samples) {
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = pixels + y * rowBytes;
        if (!(samples == 4 ? out.PutRgba(firstRow + y, row) : out.PutRgb(firstRow + y, row)))
            return false;
    }
    return true;
}

bool DecodePlainStrips(TIFF* tiff, spi::Input& in, uint32_t width, uint32_t height,
                       uint16_t samples, spi::RowOutput& out) {
    const size_t rowBytes = size_t(width) * samples;
    const Bands bands(tiff, height, rowBytes);
    if (!bands.Usable()) {
        std::vector<uint8_t> row(rowBytes);
        for (uint32_t y = 0; y < height; ++y)
            if (TIFFReadScanline(tiff, row.data(), y, 0) < 0 ||
                !PutRows(out, y, 1, row.data(), rowBytes, samples))
                return false;
        return true;
    }
    std::vector<uint8_t> own(bands.Bytes());
    OddBands odd(bands, in);
    for (uint32_t band = 0; band < bands.Count(); ++band) {
        const bool theirs = odd.Running() && band % 2 == 1;
        const uint8_t* pixels = theirs                               ? odd.Wait(band)
                                : bands.Read(tiff, band, own.data()) ? own.data()
                                                                     : nullptr;
        const bool ok = pixels && PutRows(out, bands.FirstRow(band), bands.Rows(band), pixels,
                                          rowBytes, samples);
        if (theirs)
            odd.Done(band);
        if (!ok)
            return false;
    }
    return true;
}

bool Decode(spi::Input& in, spi::RowOutput& out) {
    char head[8];
    if (in.ReadAt(0, head, sizeof head) != sizeof head || !IsTiff(head))
        return false;
    out.known = true; // the signature is right: a failure from here on is damage
    Source source{in};
    TIFF* tiff = Open(source);
    if (!tiff)
        return false;
    uint32_t width = 0, height = 0;
    uint16_t samples = 0;
    bool ok = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
              TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // One too large is refused once its size is told, so the host can say so.
    if (ok && !spi::SizeAllowed(width, height))
        ok = out.Size(width, height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!ok || !IsPlainRgbStrips(tiff) || TIFFScanlineSize64(tiff) != int64_t(width) * samples) {
        TIFFClose(tiff);
        if (!ok)
            return false;
        const std::string_view bytes = in.Bytes();
        return spi::WholeRows<DecodeWhole>(bytes.data(), intptr_t(bytes.size()), out);
    }
    ok = out.Size(width, height) && out.Start(width, height) &&
         DecodePlainStrips(tiff, in, width, height, samples, out);
    TIFFClose(tiff);
    return ok;
}

} // namespace

SPI_IMPORT_READING_PLUGIN(kInfo, IsTiff, Decode)
