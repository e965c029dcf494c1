/*
 * Commands for the catalogue's thumbnail cache: list its entries, purge it, fill it for a folder
 * or the wallpaper buffer, and turn one picture into a thumbnail file. Each cache command loads
 * the settings first, so that CatalogueIndexPath and the settings' values are known, then locks
 * the cache. Purge and build go through OpenCatalogueCache so the lifetime applies, and they write
 * through SaveCache. Build holds the lock only for its setup and again after MakeThumbnails, for
 * the save. Thumb touches neither cache nor settings: it loads the picture loaders, reads one
 * picture and writes it out.
 */
#include "ThumbCommands.h"

#include "Support.h"

#include "platform/DateTime.h"
#include "platform/Files.h"
#include "settings/Options.h"
#include "sources/ImgCache.h"

#include <cstdio>
#include <mutex>

#include "PictureSupport.h"

#include "buffer/MWBuf.h"
#include "compose/PictureReader.h"
#include "platform/Paths.h"
#include "platform/Signals.h"
#include "sources/PluginPictures.h"

namespace muraltoctl {

using namespace muralto;

namespace {

// The catalogue's cache as its builder opens it: lifetime "VCache", entries of gone
// pictures and past their lifetime dropped.
TImageCacheHandle OpenCatalogueCache() {
    TImageCacheHandle cache = LockImageCache(CatalogueIndexPath());
    cache->SetEnabledDate(Setting().VCache);
    return cache;
}

// Writes the index, or removes it once its last entry is gone, so no stale list stays.
void SaveCache(TImageCache& cache) {
    // A cache that stores nothing is left alone, neither written nor removed.
    if (!cache.Stores())
        return;
    if (cache.Count() > 0)
        cache.SaveIndex();
    else
        RemoveFile(cache.IndexPath());
}

} // namespace

int ThumbsList(const Arguments& args) {
    if (!args.empty())
        throw UserError("thumbs list takes no arguments");
    OpenSettings();
    // Opened without SetEnabledDate, so listing applies no lifetime.
    TImageCacheHandle cache = LockImageCache(CatalogueIndexPath());
    for (int i = 0; i < cache->Count(); ++i) {
        const auto index = size_t(i);
        std::string date;
        char text[32];
        try {
            // A date entry is a whole day count; one that does not parse leaves the column empty
            // rather than failing the listing.
            const long day = std::stol(cache->DateList()[index]);
            const DateParts parts = DecodeDateTime(double(day));
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
            date = text;
        } catch (const std::exception&) {
        }
        std::string size;
        // The source size is packed as width in the low 16 bits and height in the high 16 bits, so
        // 0x00500064 prints "100x80"; zero leaves the column empty.
        if (const uint32_t s = cache->SourceSize(i)) {
            std::snprintf(text, sizeof text, "%ux%u", s & 0xFFFF, s >> 16);
            size = text;
        }
        std::printf("%s\t%s\t%s\t%s\n", cache->NameList()[index].c_str(),
                    cache->CacheList()[index].c_str(), date.c_str(), size.c_str());
    }
    return 0;
}

int ThumbsPurge(const Arguments& args) {
    if (!args.empty())
        throw UserError("thumbs purge takes no arguments");
    OpenSettings();
    TImageCacheHandle cache = OpenCatalogueCache();
    const int before = cache->Count();
    cache->Purge();
    SaveCache(*cache);
    // The count removed is the entry count before the purge minus the count after it.
    std::printf("%d removed\n", before - cache->Count());
    return 0;
}

namespace {

bool ParseSize(const std::string& text, int& width, int& height) {
    char end = 0;
    // The %c catches trailing text: "64x64" fills two fields and passes, "64x64px" fills three and
    // fails.
    return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) == 2 && width >= 1 &&
           height >= 1 && width <= 255 && height <= 255;
}

} // namespace

int ThumbsBuild(const Arguments& args) {
    std::string folder, sizeText;
    bool fromBuffer = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--buffer")
            fromBuffer = true;
        else if (args[i] == "--size" && i + 1 < args.size())
            sizeText = args[++i];
        else if (folder.empty() && !args[i].empty() && args[i][0] != '-')
            folder = args[i];
        else
            throw UserError("usage: muraltoctl thumbs build [--buffer | FOLDER] [--size WxH]");
    }
    if (fromBuffer && !folder.empty())
        throw UserError("thumbs build takes --buffer or a folder, not both");
    // Picture data is opened for reading only, so no data lock is held while the workers run.
    OpenPictureData(true, DataUse::Read);
    int width = Setting().IconWidth, height = Setting().IconHeight;
    if (!sizeText.empty() && !ParseSize(sizeText, width, height))
        throw UserError("--size takes WIDTHxHEIGHT, each 1 to 255, for example 64x64");
    std::vector<std::string> files;
    if (folder.empty()) {
        WallpaperBuffer().Files.ForEach(
            [&](std::string_view name, const auto&) { files.emplace_back(name); });
    } else {
        if (!FolderExists(Absolute(folder)))
            throw UserError("missing: " + folder);
        // Only files matching the buffer's extension mask are listed.
        WallpaperBuffer().Extention.ListFiles(Absolute(folder) + "/", files);
    }
    bool stores = false;
    {
        TImageCacheHandle cache = OpenCatalogueCache();
        cache->SetWidth(width);
        cache->SetHeight(height);
        // The purge runs after the new size is set and before any thumbnail is made.
        cache->Purge();
        stores = cache->Stores();
    } // the workers take the cache in turn
    if (!stores)
        std::fprintf(stderr, "muraltoctl: the settings keep no thumbnails (SystemBools "
                             "CacheThumbnails is off): none is stored\n");
    LoadPictureLoaders();
    std::mutex counting;
    int done = 0, made = 0, cached = 0, unreadable = 0;
    MakeThumbnails(
        CatalogueIndexPath(), files, TThumbnailKind::Catalogue,
        [&](size_t, TThumbnail& thumbnail) {
            // The callback may run on several workers, so the counts and the progress line are
            // guarded together.
            const std::lock_guard lock(counting);
            ++done;
            unreadable += thumbnail.result != lrLoaded;
            cached += thumbnail.cached;
            // A loaded picture counts as made only when the cache stores; otherwise it is counted
            // nowhere.
            made += thumbnail.result == lrLoaded && !thumbnail.cached && stores;
            std::fprintf(stderr, "\rthumbs: %d/%zu", done, files.size());
        },
        [] { return TerminationRequested(); });
    // Taken again after the workers are done, so the index is saved with what they added.
    TImageCacheHandle cache = OpenCatalogueCache();
    // The progress line is rewritten with \r; the closing newline is written only when there were
    // files.
    if (!files.empty())
        std::fputc('\n', stderr);
    SaveCache(*cache);
    std::printf("%d made, %d cached, %d unreadable\n", made, cached, unreadable);
    return 0;
}

int Thumb(const Arguments& args) {
    std::string input, output;
    // Default side of 131 pixels, used as both box width and height.
    int side = 131;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            char end = 0;
            if (std::sscanf(args[++i].c_str(), "%d%c", &side, &end) != 1 || side < 1 || side > 1024)
                throw UserError("--size takes a side of 1 to 1024 pixels");
        } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
            input = args[i];
        } else {
            throw UserError("usage: muraltoctl thumb PICTURE -o OUT.png [--size N]");
        }
    }
    if (input.empty() || output.empty())
        throw UserError("usage: muraltoctl thumb PICTURE -o OUT.png [--size N]");
    LoadPictureLoaders();
    TBoxedPicture read = ReadPictureInBox(Absolute(input), side, side);
    switch (read.result) {
    case lrMissing:
        throw UserError("missing: " + input);
    case lrUnreadable:
        throw UserError("unreadable: " + input + ": " + read.why);
    // Any other result goes on to be written.
    default:
        break;
    }
    BitmapPtr& bitmap = read.bitmap;
    WritePicture(bitmap.get(), output);
    return 0;
}

} // namespace muraltoctl
