#include "BmpRows.h"

#include "ScaledRows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace muralto {

namespace {

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool ReadAt(int fd, uint8_t* out, size_t count, off_t at) {
    while (count > 0) {
        const ssize_t n = pread(fd, out, count, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        count -= size_t(n);
        at += n;
    }
    return true;
}

// The layout of a plain 24-bit file whose rows are all there; false for any other kind.
struct Layout {
    uint32_t offset = 0;
    int width = 0, height = 0;
    bool bottomUp = true;
    size_t stride = 0;
};

bool PlainLayout(int fd, Layout& layout) {
    uint8_t h[54];
    struct stat st {};
    if (!ReadAt(fd, h, sizeof h, 0) || fstat(fd, &st) != 0 || h[0] != 'B' || h[1] != 'M')
        return false;
    const uint32_t headerSize = U32(h + 14);
    const auto width = int32_t(U32(h + 18)), height = int32_t(U32(h + 22));
    const unsigned planes = h[26] | (h[27] << 8), bits = h[28] | (h[29] << 8);
    if ((headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
         headerSize != 124) ||
        planes != 1 || bits != 24 || U32(h + 30) != 0 || width < 1 || width > MTGDI_MAX_SIDE ||
        height == 0 || height < -MTGDI_MAX_SIDE || height > MTGDI_MAX_SIDE)
        return false;
    layout.offset = U32(h + 10);
    layout.width = width;
    layout.height = height < 0 ? -height : height;
    layout.bottomUp = height > 0;
    layout.stride = (size_t(width) * 3 + 3) & ~size_t(3);
    return layout.offset >= 14 + headerSize &&
           uint64_t(layout.offset) + uint64_t(layout.stride) * uint64_t(layout.height) <=
               uint64_t(st.st_size);
}

struct RleFree {
    void operator()(MTRleRows* rows) const { mtgdi_rle_free(rows); }
};

// Blue, green and red of a palette entry, added to sum.
void AddColour(uint64_t* sum, uint32_t rgb, uint64_t times) {
    sum[0] += (rgb & 255) * times;
    sum[1] += ((rgb >> 8) & 255) * times;
    sum[2] += ((rgb >> 16) & 255) * times;
}

// A run-length file, decoded a row at a time into the scaler: a picture of a few codes that
// declares 16384 x 16384 pixels never costs a gigabyte. When the picture will be shrunk
// far, blocks of k x k pixels are averaged on the way, as a JPEG decoder's scaled decoding
// does, with k chosen so the filter still starts from twice the size it makes; a row no
// code reaches is added from the last such row's sums, not decoded again.
int ReadRleRows(const MTRleRows& rle, const TLoadHint& hint, BitmapPtr& bitmap, std::string& why) {
    const int w = mtgdi_rle_width(&rle), h = mtgdi_rle_height(&rle);
    const uint32_t* palette = mtgdi_rle_palette(&rle);
    TScaledRows rows(hint);
    int wishWidth = 0, wishHeight = 0;
    rows.Wish(w, h, wishWidth, wishHeight);
    const int k = std::max(1, std::min(w / (2 * wishWidth), h / (2 * wishHeight)));
    const int outWidth = (w + k - 1) / k, outHeight = (h + k - 1) / k;
    if (!rows.Start(outWidth, outHeight)) {
        why = "out of memory";
        return MT_ERR_NO_MEMORY;
    }
    std::vector<uint8_t> indexes(size_t(w), 0);
    if (k == 1) { // row for row; the colour of a row no code reaches is kept for the next
        std::vector<uint8_t> blankRow;
        for (int y = 0; y < h; ++y) {
            if (!rows.Wanted(y))
                continue;
            uint8_t* dst = rows.Row(y);
            if (!dst) {
                why = "out of memory";
                return MT_ERR_NO_MEMORY;
            }
            const bool blank = mtgdi_rle_row(&rle, y, indexes.data()) == 0;
            if (blank && !blankRow.empty()) {
                std::memcpy(dst, blankRow.data(), blankRow.size());
                continue;
            }
            for (int x = 0; x < w; ++x) {
                const uint32_t rgb = palette[indexes[size_t(x)]];
                dst[3 * x] = uint8_t(rgb);
                dst[3 * x + 1] = uint8_t(rgb >> 8);
                dst[3 * x + 2] = uint8_t(rgb >> 16);
            }
            if (blank)
                blankRow.assign(dst, dst + size_t(w) * 3);
        }
        bitmap = rows.Finish();
        return bitmap ? MT_OK : MT_ERR_NO_MEMORY;
    }
    std::vector<uint64_t> line(size_t(outWidth) * 3), sums(line.size());
    bool blankLine = false;          // line holds the sums of a row no code reaches
    std::vector<uint8_t> blankBlock; // the output row of k rows no code reaches
    for (int oy = 0; oy < outHeight; ++oy) {
        const int top = oy * k, bottom = std::min(h, top + k);
        bool allBlank = bottom - top == k;
        for (int y = top; y < bottom && allBlank; ++y)
            allBlank = mtgdi_rle_row(&rle, y, nullptr) == 0;
        if (allBlank && !blankBlock.empty()) {
            uint8_t* dst = rows.Row(oy);
            if (!dst) {
                why = "out of memory";
                return MT_ERR_NO_MEMORY;
            }
            std::memcpy(dst, blankBlock.data(), blankBlock.size());
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = top; y < bottom; ++y) {
            const bool blank = mtgdi_rle_row(&rle, y, nullptr) == 0;
            if (!blank || !blankLine) {
                if (blank)
                    std::fill(indexes.begin(), indexes.end(), 0);
                else
                    mtgdi_rle_row(&rle, y, indexes.data());
                std::fill(line.begin(), line.end(), 0);
                for (int x = 0; x < w; ++x)
                    AddColour(&line[size_t(x / k) * 3], palette[indexes[size_t(x)]], 1);
                blankLine = blank;
            }
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += line[i];
        }
        uint8_t* dst = rows.Row(oy);
        if (!dst) {
            why = "out of memory";
            return MT_ERR_NO_MEMORY;
        }
        for (int ox = 0; ox < outWidth; ++ox) {
            const uint64_t n = uint64_t(std::min(w, ox * k + k) - ox * k) * uint64_t(bottom - top);
            for (int c = 0; c < 3; ++c)
                dst[3 * ox + c] = uint8_t((sums[size_t(ox) * 3 + size_t(c)] + n / 2) / n);
        }
        if (allBlank)
            blankBlock.assign(dst, dst + size_t(outWidth) * 3);
    }
    bitmap = rows.Finish();
    return bitmap ? MT_OK : MT_ERR_NO_MEMORY;
}

// Every kind but the plain 24-bit one: the file read whole (it holds no more than its
// codes or pixels), run-length files decoded a row at a time, the rest by the bitmap
// library.
int ReadOtherKinds(const std::string& path, const TLoadHint& hint, BitmapPtr& bitmap,
                   std::string& why) {
    LargeBlock bytes;
    if (!ReadPictureBytes(path, bytes, why))
        return MT_ERR_DAMAGED;
    MTRleRows* opened = nullptr;
    int rc = mtgdi_rle_open(bytes.data(), bytes.size(), &opened);
    const std::unique_ptr<MTRleRows, RleFree> rle(opened);
    if (rc == MT_OK)
        return ReadRleRows(*rle, hint, bitmap, why);
    MTBitmap* raw = nullptr;
    if (rc == MT_ERR_UNSUPPORTED)
        rc = mtgdi_read_bmp(bytes.data(), bytes.size(), &raw);
    bitmap.reset(raw);
    if (rc != MT_OK)
        why = mtgdi_error_text(rc); // the caller names the file
    return bitmap ? MT_OK : MT_ERR_DAMAGED;
}

} // namespace

int ReadBmpFile(const std::string& path, const TLoadHint& hint, BitmapPtr& bitmap,
                std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return MT_ERR_IO;
    }
    Layout layout;
    if (!PlainLayout(fd, layout)) {
        close(fd);
        return ReadOtherKinds(path, hint, bitmap, why);
    }
    TScaledRows rows(hint);
    int wishWidth = 0, wishHeight = 0;
    rows.Wish(layout.width, layout.height, wishWidth, wishHeight);
    if (!rows.Start(layout.width, layout.height)) {
        close(fd);
        why = "out of memory";
        return MT_ERR_NO_MEMORY;
    }
    // Bands of about a megabyte, taken from the file's end first when its rows are stored
    // bottom-up.
    const int band = int(std::max<size_t>(1, (size_t(1) << 20) / layout.stride));
    std::vector<uint8_t> buffer(size_t(band) * layout.stride);
    const size_t rowBytes = size_t(layout.width) * 3;
    for (int top = 0; top < layout.height; top += band) {
        const int count = std::min(band, layout.height - top);
        bool wanted = false; // a band of rows a crop leaves out is not read
        for (int i = 0; i < count && !wanted; ++i)
            wanted = rows.Wanted(top + i);
        if (!wanted)
            continue;
        const int first = layout.bottomUp ? layout.height - top - count : top; // in the file
        if (!ReadAt(fd, buffer.data(), size_t(count) * layout.stride,
                    off_t(layout.offset) + off_t(first) * off_t(layout.stride))) {
            close(fd);
            why = "damaged: the file ends before the picture";
            return MT_ERR_DAMAGED;
        }
        for (int i = 0; i < count; ++i) {
            if (!rows.Wanted(top + i))
                continue;
            const int inBand = layout.bottomUp ? count - 1 - i : i;
            std::memcpy(rows.Row(top + i), buffer.data() + size_t(inBand) * layout.stride,
                        rowBytes);
        }
    }
    close(fd);
    bitmap = rows.Finish();
    return bitmap ? MT_OK : MT_ERR_NO_MEMORY;
}

} // namespace muralto
