#pragma once
// The thumbnail cache: small JPEG files "<Name>$XXXXXXXX.jp_" beside an index file, which
// is a component stream of one TImageRWCompo. The index is only trusted for its lists: the
// names of the cache and its files come from where the index file lies, and only files of
// that exact form in that folder are ever written or deleted.
#include "compose/Bitmaps.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace muralto {

class TMemoryStream;

class TImageCache {
public:
    // The cache of the index file at that path; nothing is read until LoadIndex. Its JPEG
    // quality ("Quality") and whether it stores thumbnails (sbCacheThumbnails) are taken
    // from the settings now.
    explicit TImageCache(const std::string& indexPath);
    virtual ~TImageCache() = default;
    TImageCache(const TImageCache&) = default;
    TImageCache& operator=(const TImageCache&) = default;

    // Stores the bitmap as the thumbnail of source (its picture h x w, 0 when unknown) and
    // returns the entry's index; -1 when the cache stores nothing. Raises Exception
    // without a bitmap or a source, FileError when the thumbnail cannot be written.
    int Add(const MTBitmap* bitmap, const std::string& source, int height, int width);
    // Decodes entry i's thumbnail; false, with the entry dropped, when its file is gone or
    // damaged (the picture is then to be read afresh).
    bool LoadThumbnail(BitmapPtr& bitmap, int index);
    // The entry of a source path (letter case ignored), or -1.
    int IndexOf(const std::string& source) const;
    int Count() const { return int(nameList_.size()); }
    // The source picture's height * 65536 + width; 0 when not known.
    uint32_t SourceSize(int index) const;
    void Remove(int index);
    void Clear();
    // Drops the entries whose picture is gone, and those older than the lifetime.
    void Purge();
    // Reads the index file; one that is missing, damaged or inconsistent leaves the cache
    // empty (its thumbnails are then made again). False when it was not taken.
    bool LoadIndex();
    // Writes the index file whole, when there are entries and the cache stores; raises
    // FileError.
    void SaveIndex() const;
    // The index file's bytes.
    std::string IndexBytes() const;
    // Takes every streamed property of another cache (its names too).
    void Assign(const TImageCache& other);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size drops every entry (and thumbnail file).
    void SetWidth(int width);
    void SetHeight(int height);
    int EnabledDate() const { return enabledDate_; }
    void SetEnabledDate(int days) { enabledDate_ = days; }
    uint32_t ID() const { return id_; }
    const std::string& Name() const { return name_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Path() const { return path_; }
    const std::string& IndexPath() const { return indexPath_; }
    const std::vector<std::string>& NameList() const { return nameList_; }
    const std::vector<std::string>& CacheList() const { return cacheList_; }
    const std::vector<std::string>& DateList() const { return dateList_; }
    const std::vector<std::string>& SizeList() const { return sizeList_; }
    int Quality() const { return quality_; }
    void SetQuality(int quality) { quality_ = quality; }
    bool Stores() const { return store_; }
    void SetStores(bool store) { store_ = store; }
    // The thumbnail file of number n.
    std::string ThumbnailPath(uint32_t n) const;

protected:
    TImageCache() = default;
    friend class TImageCacheRW;
    // Whether a path is a thumbnail file of this cache: "<Name>$XXXXXXXX.jp_" exactly.
    bool OwnThumbnail(const std::string& path) const;
    void DeleteThumbnail(const std::string& path) const;

    int width_ = 32, height_ = 32;
    int enabledDate_ = -1;
    std::string name_, fileName_, path_, indexPath_;
    uint32_t id_ = 0;
    std::vector<std::string> nameList_, cacheList_, dateList_, sizeList_;
    int quality_ = 70;
    bool store_ = true;
    // Lower-case source path to entry, for IndexOf.
    mutable std::unordered_map<std::string, int> lookup_;
    mutable bool lookupValid_ = false;
};

// The cache as it is streamed: its properties written and read in the index file's order.
class TImageCacheRW : public TImageCache {
public:
    TImageCacheRW() = default;
    // Raises EStreamFormat for a damaged stream.
    void ReadFrom(TMemoryStream& stream);
    void WriteTo(TMemoryStream& stream) const;
};

// The component that holds it, as the index file's root.
class TImageRWCompo {
public:
    TImageCacheRW ImageCacheRW;
    void LoadFromStream(TMemoryStream& stream) { ImageCacheRW.ReadFrom(stream); }
    void SaveToStream(TMemoryStream& stream) const { ImageCacheRW.WriteTo(stream); }
};

// The one cache object of an index file in this process, locked while the handle lives:
// two threads never write the same index or thumbnail number. The first handle of a path
// loads its index; the object then lives as long as the process, and its users save it.
class TImageCacheHandle {
public:
    TImageCache& operator*() const { return entry_->cache; }
    TImageCache* operator->() const { return &entry_->cache; }

    struct Entry {
        explicit Entry(const std::string& path) : cache(path) {}
        std::mutex mutex;
        TImageCache cache;
    };

private:
    friend TImageCacheHandle LockImageCache(const std::string& indexPath);
    TImageCacheHandle(std::shared_ptr<Entry> entry)
        : entry_(std::move(entry)), lock_(entry_->mutex) {}
    std::shared_ptr<Entry> entry_;
    std::unique_lock<std::mutex> lock_;
};

TImageCacheHandle LockImageCache(const std::string& indexPath);

// A thumbnail: the picture fitted into its cache's box, its aspect kept, from the cache's
// own file, from the desktop's shared thumbnails or from the picture itself, and stored in
// the cache when it stores and the picture was read.
struct TThumbnail {
    TLoadResult result = lrMissing; // lrUnreadable with why when the picture is damaged
    BitmapPtr bitmap;
    int width = 0, height = 0; // the picture's own size; 0 when not known
    std::string why;
    bool cached = false; // taken from the cache's own file
};
// A window's thumbnail is never enlarged; a catalogue's fills the box as far as its aspect
// allows (small pictures enlarged) and sits in the middle of a white box of that size.
enum class TThumbnailKind { Window, Catalogue };
// Safe on any thread.
TThumbnail CachedThumbnail(const std::string& indexPath, const std::string& source,
                           TThumbnailKind kind);
// The thumbnails of many pictures on every core: done(i, thumbnail) is called on the
// workers as each is made, in any order; stop() is asked before each picture.
void MakeThumbnails(const std::string& indexPath, const std::vector<std::string>& sources,
                    TThumbnailKind kind, const std::function<void(size_t, TThumbnail&)>& done,
                    const std::function<bool()>& stop);

// The two caches: the registration window's 131 x 131 one, and the catalogue's in the
// group's data folder.
std::string LockPreviewIndexPath();
std::string CatalogueIndexPath();

} // namespace muralto
