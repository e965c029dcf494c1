/*
 * Chooses a decoder for a picture file and runs it, turning every outcome into a load result and a
 * reason in words. A shared format table starts with the five built-in formats, in the order of
 * the extension list, and plug-ins append theirs later; the plug-in load is put off until an
 * extension is first found missing. ReaderFor looks the extension up and lets the built-in header
 * checks override a mislabelled file. ReadPicture adds the file size limit and exception handling,
 * and ReadPictureInBox asks readers to scale while decoding, scaling the result itself when they
 * did not.
 */
#include "PictureReader.h"

#include "BmpRows.h"
#include "IconReader.h"
#include "JpegCodec.h"
#include "PictureFormats.h"
#include "Resize32.h"
#include "base/Current.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <new>
#include <utility>

namespace muralto {

namespace {

bool IsBmp(const uint8_t* head, size_t size) {
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

// The standard icon header: a zero reserved word, then type 1 (icon) or 2 (cursor), whose high
// byte is zero.
bool IsIcon(const uint8_t* head, size_t size) {
    return size >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) &&
           head[3] == 0;
}

// The JPEG start-of-image marker followed by the first byte of the next marker.
bool IsJpeg(const uint8_t* head, size_t size) {
    return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

constexpr size_t kBuiltInFormats = std::size(kBuiltInPictureExtensions);

std::vector<TPictureFormat> BuiltInFormats() {
    const auto& named = kBuiltInPictureExtensions;
    // Each entry pairs an extension with its reader and header check. The order must follow the
    // extension list, because elsewhere in this file the first kBuiltInFormats entries are taken
    // to be the built-in ones.
    static_assert(kBuiltInFormats == 5);
    return {
        {named[0], &ReadBmpFile, &IsBmp}, {named[1], &ReadIcon, &IsIcon},
        {named[2], &ReadIcon, &IsIcon},   {named[3], &ReadJpeg, &IsJpeg},
        {named[4], &ReadJpeg, &IsJpeg},
    };
}

} // namespace

TPictureFormats::TPictureFormats() : formats_(BuiltInFormats()) {}

std::vector<TPictureFormat> TPictureFormats::All() const {
    const std::lock_guard lock(mutex_);
    return formats_;
}

void TPictureFormats::Register(const std::string& extension, const TPictureFormat& format) {
    const std::string lower = LowerAscii(extension);
    const std::lock_guard lock(mutex_);
    // Extensions are stored lower-cased, so "PNG" and "png" are one entry. A repeat, including a
    // built-in extension, is ignored and the first reader stays.
    for (const TPictureFormat& f : formats_)
        if (f.extension == lower)
            return;
    // Only the reader is kept: a registered format has no header check, so ReaderFor goes by its
    // extension alone.
    formats_.push_back({lower, format.read});
}

void TPictureFormats::UnregisterPlugins() {
    const std::lock_guard lock(mutex_);
    // Plug-in formats always come after the built-in ones, so truncating to the built-in count
    // drops exactly them.
    formats_.resize(kBuiltInFormats);
}

void TPictureFormats::LoadWhenNeeded(std::function<void()> load) {
    const std::lock_guard lock(loadMutex_);
    pending_ = std::move(load);
}

void TPictureFormats::LoadPending() const {
    // The load registers formats, which takes the table's lock: never held here.
    const std::lock_guard lock(loadMutex_);
    // std::exchange clears pending_ before the call, so the load runs at most once. Holding
    // loadMutex_ through the call makes other readers that reach here wait until the formats are
    // registered.
    if (pending_)
        std::exchange(pending_, nullptr)();
}

std::optional<TPictureFormat> TPictureFormats::Named(const std::string& upperExtension) const {
    const std::lock_guard lock(mutex_);
    // Each stored extension is upper-cased to compare with the caller's upper-cased one.
    for (const TPictureFormat& format : formats_)
        if (UpperAscii(format.extension) == upperExtension)
            return format;
    return std::nullopt;
}

std::optional<TPictureFormat> TPictureFormats::ReaderFor(const std::string& fileName) const {
    const std::string extension = UpperAscii(ExtensionOf(fileName));
    std::optional<TPictureFormat> named = Named(extension);
    if (!named) { // the plug-ins, when the first picture needs them
        // Named has released mutex_ by now, which the load needs to register formats.
        LoadPending();
        named = Named(extension);
    }
    // No format, or one without a header check, is returned as it is.
    if (!named || !named->sniff)
        return named;
    const std::string head = ReadFileHead(fileName, 16);
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
    if (named->sniff(bytes, head.size()))
        return named;
    // The file's first bytes do not match its extension's format, so the built-in formats are
    // tried in table order. For example, "photo.bmp" starting FF D8 FF fails the bitmap and both
    // icon checks, then matches jpg and is read as a JPEG. When none matches, the extension's
    // reader is still used.
    const std::lock_guard lock(mutex_);
    for (size_t i = 0; i < kBuiltInFormats; ++i)
        if (formats_[i].sniff(bytes, head.size()))
            return formats_[i];
    return named;
}

TPictureFormats* InstalledPictureFormats() {
    return CurrentSlot<TPictureFormats>();
}

const TPictureFormats& PictureFormats() {
    // Without an installed table, a function-local static table of the built-in formats alone
    // serves, built on first use.
    if (const TPictureFormats* installed = InstalledPictureFormats())
        return *installed;
    static const TPictureFormats builtIn;
    return builtIn;
}

TLoadResult ReadPicture(const std::string& fileName, const TLoadHint& hint, BitmapPtr& bitmap,
                        std::string& why) {
    why.clear();
    if (fileName.empty() || !FileExists(fileName))
        return lrMissing;
    // Every reader may take the whole file into memory: one larger than the largest
    // picture allowed (16384 x 16384 at 32 bits) is refused before it is read.
    const FileStamp stamp = StampOf(fileName);
    if (stamp.size > kMaxPictureFileBytes) {
        // Both sizes in the reason are whole MiB, rounded down.
        why = "the file is " + std::to_string(stamp.size >> 20) + " MiB (pictures up to " +
              std::to_string(kMaxPictureFileBytes >> 20) + " MiB are read)";
        return lrUnreadable;
    }
    const std::optional<TPictureFormat> reader = PictureFormats().ReaderFor(fileName);
    if (!reader) {
        why = "no reader for files ending in ." + ExtensionOf(fileName);
        return lrUnreadable;
    }
    try {
        BitmapPtr loaded;
        // A reader that fails without a reason, or reports success without a bitmap, gets a
        // general reason.
        if (reader->read(fileName, hint, loaded, why) != MT_OK || !loaded) {
            if (why.empty())
                why = "the picture could not be decoded";
            return lrUnreadable;
        }
        // A picture without pixels is no picture.
        if (mtgdi_width(loaded.get()) < 1 || mtgdi_height(loaded.get()) < 1) {
            why = "the picture has no pixels";
            return lrUnreadable;
        }
        // bitmap is replaced only here, so on every failure it keeps what the caller passed in.
        bitmap = std::move(loaded);
        return lrLoaded;
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    } catch (const std::exception& e) {
        // Exceptions from a reader become lrUnreadable with their message, which keeps this
        // function from throwing.
        why = e.what();
    }
    return lrUnreadable;
}

TBoxedPicture ReadPictureInBox(const std::string& fileName, int boxWidth, int boxHeight,
                               int quality) {
    TBoxedPicture read;
    // Boxes below 1 x 1 are treated as one pixel, so a target size is never zero.
    boxWidth = std::max(1, boxWidth);
    boxHeight = std::max(1, boxHeight);
    TLoadHint hint;
    hint.fitWidth = boxWidth;
    hint.fitHeight = boxHeight;
    hint.quality = quality;
    // The callback keeps the first size it is given as the picture's own size and answers whether
    // to scale. A picture already within the box is left at its size, so it is never enlarged.
    hint.fit = [&read, boxWidth, boxHeight](int w, int h, int& toWidth, int& toHeight) {
        // Asked first with the picture's own size, then perhaps with a decoder's smaller one.
        if (read.width < 1) {
            read.width = w;
            read.height = h;
        }
        if (w <= boxWidth && h <= boxHeight)
            return false;
        KeepAspectSize(w, h, boxWidth, boxHeight, toWidth, toHeight);
        return true;
    };
    read.result = ReadPicture(fileName, hint, read.bitmap, read.why);
    if (read.result != lrLoaded)
        return read;
    const int w = mtgdi_width(read.bitmap.get()), h = mtgdi_height(read.bitmap.get());
    if (read.width < 1) { // a reader that never asked: read whole
        read.width = w;
        read.height = h;
    }
    // A reader that cannot scale while decoding delivers it whole: scaled here.
    if (w > boxWidth || h > boxHeight) {
        // This is the same fit the callback would give. For example, a 4000 x 3000 picture in a
        // 200 x 200 box goes to 200 x 150.
        int toWidth = 0, toHeight = 0;
        KeepAspectSize(w, h, boxWidth, boxHeight, toWidth, toHeight);
        if (!ScaleBitmap(read.bitmap, toWidth, toHeight, quality)) {
            read.bitmap.reset();
            // A failed scale turns the whole read into lrUnreadable and drops the bitmap, while
            // width and height still report the picture's own size.
            read.result = lrUnreadable;
            read.why = "out of memory";
        }
    }
    return read;
}

} // namespace muralto
