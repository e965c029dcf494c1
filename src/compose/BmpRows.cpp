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
        bitmap = ReadBitmapFile(path, why);
        return bitmap ? MT_OK : MT_ERR_DAMAGED;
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
        const int first = layout.bottomUp ? layout.height - top - count : top; // in the file
        if (!ReadAt(fd, buffer.data(), size_t(count) * layout.stride,
                    off_t(layout.offset) + off_t(first) * off_t(layout.stride))) {
            close(fd);
            why = "damaged: the file ends before the picture";
            return MT_ERR_DAMAGED;
        }
        for (int i = 0; i < count; ++i) {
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
