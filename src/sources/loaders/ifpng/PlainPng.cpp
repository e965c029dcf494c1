#include "PlainPng.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace plainpng {
namespace {

uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool IsType(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// One pixel's four bytes as 16-bit lanes, so sums and differences do not wrap.
using Lanes = int16_t __attribute__((vector_size(8)));

Lanes Load(const uint8_t* p) {
    return Lanes{p[0], p[1], p[2], p[3]};
}

void Store(uint8_t* p, Lanes v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v[i]);
}

Lanes Abs(Lanes v) {
    return v < 0 ? -v : v;
}

// The filters that predict from the left pixel run a pixel at a time: each pixel needs
// the one just made.
template <class Predict>
void ByPixel(const uint8_t* filtered, const uint8_t* prior, uint8_t* row, size_t rowBytes,
             size_t bpp, Predict predict) {
    Lanes left{}, upLeft{};
    for (size_t i = 0; i < rowBytes; i += bpp) {
        const Lanes up = Load(prior + i);
        left = Load(filtered + i) + predict(left, up, upLeft);
        Store(row + i, left);
        left &= 0xFF;
        upLeft = up;
    }
}

// Undoes the PNG filter of one row (0 none, 1 sub, 2 up, 3 average, 4 Paeth) for pixels
// of bpp 3 or 4: row = filtered + prediction from row's left and prior. Every buffer has
// 4 readable bytes past its end; row's are written over.
bool Unfilter(int filter, const uint8_t* filtered, const uint8_t* prior, uint8_t* row,
              size_t rowBytes, size_t bpp) {
    switch (filter) {
    case 0:
        std::memcpy(row, filtered, rowBytes);
        return true;
    case 1:
        ByPixel(filtered, prior, row, rowBytes, bpp, [](Lanes a, Lanes, Lanes) { return a; });
        return true;
    case 2:
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = uint8_t(filtered[i] + prior[i]);
        return true;
    case 3:
        ByPixel(filtered, prior, row, rowBytes, bpp,
                [](Lanes a, Lanes b, Lanes) { return Lanes((a + b) >> 1); });
        return true;
    case 4:
        ByPixel(filtered, prior, row, rowBytes, bpp, [](Lanes a, Lanes b, Lanes c) {
            const Lanes pa = Abs(b - c), pb = Abs(a - c), pc = Abs(a + b - c - c);
            return (pa <= pb) & (pa <= pc) ? a : (pb <= pc ? b : c);
        });
        return true;
    default:
        return false;
    }
}

// The filtered rows on their way from the inflating thread to the caller: a ring of
// slots, with a side woken only when a batch of rows (or of room) is there, so the two do
// not trade a wake-up for every row.
class RowRing {
public:
    RowRing(size_t rowBytes, uint32_t rows) : stride_((rowBytes + 16) & ~size_t(15)) {
        slots_ = std::clamp<size_t>((size_t(1) << 20) / stride_, 4, 64);
        slots_ = std::min<size_t>(slots_, std::max<uint32_t>(rows, 4));
        batch_ = slots_ / 4;
        bytes_.resize(stride_ * slots_ + 16);
    }

    // The slot for the next row; null once the caller has given up.
    uint8_t* Free() {
        std::unique_lock lock(mutex_);
        if (produced_ - consumed_ == slots_) {
            producerWaits_ = true;
            wake_.wait(lock,
                       [&] { return cancelled_ || produced_ - consumed_ <= slots_ - batch_; });
            producerWaits_ = false;
        }
        return cancelled_ ? nullptr : Slot(produced_);
    }
    void Filled() {
        std::lock_guard lock(mutex_);
        ++produced_;
        if (consumerWaits_ && produced_ - consumed_ >= batch_)
            wake_.notify_all();
    }
    // No more rows will come (all were made, or the data was damaged).
    void Finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        wake_.notify_all();
    }

    // The next filled row; null when no more will come.
    const uint8_t* Next() {
        std::unique_lock lock(mutex_);
        if (produced_ == consumed_) {
            consumerWaits_ = true;
            wake_.wait(lock, [&] { return finished_ || produced_ - consumed_ >= batch_; });
            consumerWaits_ = false;
        }
        return produced_ == consumed_ ? nullptr : Slot(consumed_);
    }
    void Used() {
        std::lock_guard lock(mutex_);
        ++consumed_;
        if (producerWaits_ && produced_ - consumed_ <= slots_ - batch_)
            wake_.notify_all();
    }
    void Cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        wake_.notify_all();
    }

private:
    uint8_t* Slot(size_t count) { return bytes_.data() + (count % slots_) * stride_; }

    const size_t stride_;
    size_t slots_, batch_;
    std::vector<uint8_t> bytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    size_t produced_ = 0, consumed_ = 0;
    bool producerWaits_ = false, consumerWaits_ = false, finished_ = false, cancelled_ = false;
};

// Inflates the data of the IDAT chunks from the one at chunkAt into rows rows of
// rowBytes filtered bytes each (the filter byte first), checking each chunk's CRC as it is
// read. False on damage, on data that ends early, or when the caller cancelled.
class Inflater {
public:
    Inflater(spi::Input& in, uint64_t chunkAt) : in_(in), at_(chunkAt), buffer_(size_t(1) << 18) {}

    bool Run(RowRing& ring, uint32_t rows, size_t rowBytes) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return false;
        // Each chunk's CRC already covers the data; the stream's own sum would cost a pass.
        inflateValidate(&z, 0);
        bool ok = true;
        for (uint32_t y = 0; y < rows && ok; ++y) {
            uint8_t* slot = ring.Free();
            ok = slot && InflateInto(z, slot, rowBytes);
            if (ok)
                ring.Filled();
        }
        inflateEnd(&z);
        return ok && FinishChunk();
    }

private:
    bool InflateInto(z_stream& z, uint8_t* out, size_t size) {
        z.next_out = out;
        z.avail_out = uInt(size);
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && !Refill(z))
                return false;
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END ? z.avail_out > 0 : result != Z_OK)
                return false;
        }
        return true;
    }

    // More of the chunk data into the input; the next IDAT chunk when one has been read.
    bool Refill(z_stream& z) {
        while (left_ == 0) {
            if (started_ && !CheckCrc())
                return false;
            uint8_t head[8];
            if (in_.ReadAt(at_, head, 8) != 8 || !IsType(head + 4, "IDAT"))
                return false;
            left_ = Big32(head);
            if (left_ > 0x7FFFFFFFu)
                return false;
            crc_ = crc32(0, head + 4, 4);
            at_ += 8;
            started_ = true;
        }
        const size_t want = size_t(std::min<uint64_t>(left_, buffer_.size()));
        if (in_.ReadAt(at_, buffer_.data(), want) != want)
            return false;
        crc_ = crc32(crc_, buffer_.data(), uInt(want));
        at_ += want;
        left_ -= want;
        z.next_in = buffer_.data();
        z.avail_in = uInt(want);
        return true;
    }

    // The rows are whole: the rest of the chunk they ended in is read for its checksum,
    // which would otherwise go unchecked (the only one, when there is one IDAT chunk).
    bool FinishChunk() {
        while (left_ > 0) {
            const size_t want = size_t(std::min<uint64_t>(left_, buffer_.size()));
            if (in_.ReadAt(at_, buffer_.data(), want) != want)
                return false;
            crc_ = crc32(crc_, buffer_.data(), uInt(want));
            at_ += want;
            left_ -= want;
        }
        return CheckCrc();
    }

    bool CheckCrc() {
        uint8_t stored[4];
        if (in_.ReadAt(at_, stored, 4) != 4 || Big32(stored) != crc_)
            return false;
        at_ += 4;
        return true;
    }

    spi::Input& in_;
    uint64_t at_;
    uint64_t left_ = 0;
    uint32_t crc_ = 0;
    bool started_ = false;
    std::vector<uint8_t> buffer_;
};

struct Header {
    uint32_t width = 0, height = 0;
    size_t bytesPerPixel = 0;
    uint64_t firstData = 0; // where the first IDAT chunk starts
};

// Reads the chunks before the picture's data; false for anything but the plain kind,
// and for whatever libpng should judge (damage, chunks it must know).
bool ReadHeader(spi::Input& in, Header& header) {
    uint8_t ihdr[8 + 8 + 13 + 4];
    if (in.ReadAt(0, ihdr, sizeof ihdr) != sizeof ihdr ||
        std::memcmp(ihdr, "\x89PNG\r\n\x1a\n", 8) || Big32(ihdr + 8) != 13 ||
        !IsType(ihdr + 12, "IHDR") || crc32(0, ihdr + 12, 17) != Big32(ihdr + 29))
        return false;
    const uint8_t* field = ihdr + 16;
    const int depth = field[8], colourType = field[9];
    // Compression, filter method and interlacing all 0; 8-bit RGB (2) or RGBA (6).
    if (depth != 8 || (colourType != 2 && colourType != 6) || field[10] || field[11] || field[12])
        return false;
    header.width = Big32(field);
    header.height = Big32(field + 4);
    header.bytesPerPixel = colourType == 6 ? 4 : 3;
    for (uint64_t at = sizeof ihdr;;) {
        uint8_t head[8];
        if (in.ReadAt(at, head, 8) != 8)
            return false;
        const uint32_t length = Big32(head);
        const uint8_t* type = head + 4;
        if (length > 0x7FFFFFFFu || IsType(type, "tRNS") || IsType(type, "IEND"))
            return false;
        if (IsType(type, "IDAT")) {
            header.firstData = at;
            return true;
        }
        // A critical chunk other than a palette (which RGB may carry as a suggestion).
        if (!(type[0] & 0x20) && !IsType(type, "PLTE"))
            return false;
        at += 12 + uint64_t(length);
    }
}

} // namespace

Outcome Decode(spi::Input& in, spi::RowOutput& out) {
    Header header;
    if (!ReadHeader(in, header))
        return Outcome::NotPlain;
    const size_t rowBytes = size_t(header.width) * header.bytesPerPixel;
    // A file too short for its rows is left to libpng, which refuses it.
    if (!spi::SizeAllowed(header.width, header.height) ||
        !CanHoldRows((uint64_t(rowBytes) + 1) * header.height, in.Size()))
        return Outcome::NotPlain;
    if (!out.Size(header.width, header.height) || !out.Start(header.width, header.height))
        return Outcome::Failed;

    RowRing ring(rowBytes + 1, header.height);
    Inflater inflater(in, header.firstData);
    std::vector<uint8_t> prior(rowBytes + 4), row(rowBytes + 4);
    bool inflated = false;
    std::thread inflating([&] {
        inflated = inflater.Run(ring, header.height, rowBytes + 1);
        ring.Finish();
    });
    bool ok = true;
    for (uint32_t y = 0; y < header.height && ok; ++y) {
        const uint8_t* filtered = ring.Next();
        ok = filtered && Unfilter(filtered[0], filtered + 1, prior.data(), row.data(), rowBytes,
                                  header.bytesPerPixel);
        if (filtered)
            ring.Used();
        // Alpha is laid on white.
        ok = ok &&
             (header.bytesPerPixel == 4 ? out.PutRgba(y, row.data()) : out.PutRgb(y, row.data()));
        prior.swap(row);
    }
    ring.Cancel();
    inflating.join();
    return ok && inflated ? Outcome::Decoded : Outcome::Failed;
}

} // namespace plainpng
