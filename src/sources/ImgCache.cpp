/*
 * Keeps an on-disk cache of thumbnails: JPEG files named after the index plus "$", eight
 * upper-case hex digits and ".jp_", listed in an index file as four parallel lists of source name,
 * thumbnail path, day and packed source size. The index is stored as a component stream of class
 * TImageRWCompo, written by WriteTo and read back by ReadFrom. LockImageCache shares one cache per
 * real index path through a process-wide registry, loading its index on first use. CachedThumbnail
 * looks the source up under the handle, reads and boxes the picture without it, then takes it
 * again to store the result; MakeThumbnails spreads a list of sources over all cores.
 */
#include "ImgCache.h"

#include "base/ComponentStream.h"
#include "compose/JpegCodec.h"
#include "compose/PictureReader.h"
#include "compose/Resize32.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SharedThumbnails.h"
#include "platform/Text.h"
#include "settings/Options.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace muralto {

namespace {

// The class name written at the head of the index and required when reading it.
const char* const kClassName = "TImageRWCompo";
// An index file larger than this is not one of ours: never read into memory.
constexpr unsigned long long kMaxIndexBytes = 256ULL << 20;

// The whole part of the clock's value, the unit the date list is stored and compared in.
int Today() {
    return int(std::floor(SystemClock().Now()));
}

bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// A whole decimal number, or false.
bool ParseDay(const std::string& text, long& day) {
    // At most nine digits keeps strtol within a 32-bit long. The empty check matters because
    // strtol would leave end on the terminating null and the test below would pass.
    if (text.empty() || text.size() > 9)
        return false;
    char* end = nullptr;
    day = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

} // namespace

TImageCache::TImageCache(const std::string& indexPath) {
    indexPath_ = indexPath;
    path_ = FolderOf(indexPath);
    fileName_ = NameOf(indexPath);
    const std::string extension = ExtensionOf(indexPath);
    // The index path without its extension, e.g. "Data/Previews.clo" gives "Data/Previews"; a path
    // with no extension is kept whole.
    name_ = indexPath.substr(0, indexPath.size() - (extension.empty() ? 0 : extension.size() + 1));
    quality_ = Setting().Quality;
    store_ = Setting().SystemBool(sbCacheThumbnails);
}

std::string TImageCache::ThumbnailPath(uint32_t n) const {
    char number[16];
    // E.g. n = 26 gives "Data/Previews$0000001A.jp_".
    std::snprintf(number, sizeof number, "$%08X.jp_", n);
    return name_ + number;
}

bool TImageCache::OwnThumbnail(const std::string& path) const {
    const size_t n = name_.size();
    // 13 is "$", eight hex digits and ".jp_". Only upper-case digits match, as %X writes them; an
    // empty name_ claims no file.
    if (name_.empty() || path.size() != n + 13 || path.compare(0, n, name_) != 0 ||
        path[n] != '$' || path.compare(n + 9, 4, ".jp_") != 0)
        return false;
    for (size_t i = n + 1; i < n + 9; ++i)
        if (!IsUpperHex(path[i]))
            return false;
    return true;
}

void TImageCache::DeleteThumbnail(const std::string& path) const {
    // Only files in the cache's own naming pattern are ever deleted, and nothing is deleted while
    // storing is off.
    if (store_ && OwnThumbnail(path))
        RemoveFile(path);
}

// Returns the entry's index, or -1 when storing is off; note that height comes before width.
int TImageCache::Add(const MTBitmap* bitmap, const std::string& source, int height, int width) {
    if (!bitmap)
        throw Exception("イメージが正しくありません。");
    if (source.empty())
        throw Exception("ファイル名を指定して下さい。");
    if (!store_)
        return -1;
    const std::string jpeg = EncodeJpeg(bitmap, quality_);
    if (jpeg.empty())
        throw Exception("イメージが正しくありません。");
    const std::string today = std::to_string(Today());
    CreateFolders(path_); // "Data/" of a fresh program folder
    int index = IndexOf(source);
    // A listed entry whose thumbnail is not a file of ours takes a new number.
    if (index >= 0 && !OwnThumbnail(cacheList_[size_t(index)])) {
        Remove(index);
        index = -1;
    }
    std::string thumbnail;
    if (index < 0) {
        // A number whose file exists belongs to another process filling the same cache:
        // its thumbnail is never written over.
        do {
            // Checked before the increment so the number never wraps to 0.
            if (id_ == UINT32_MAX)
                throw Exception("the thumbnail cache has no number left: " + indexPath_);
            thumbnail = ThumbnailPath(++id_);
        } while (FileExists(thumbnail));
        WriteFileAtomically(thumbnail, jpeg);
        nameList_.push_back(source);
        // A stale lookup is rebuilt by the next IndexOf; a valid one is kept current here, and
        // emplace keeps the first index of a repeated name, as the rebuild does.
        if (lookupValid_)
            lookup_.emplace(LowerAscii(source), int(nameList_.size()) - 1);
        cacheList_.push_back(thumbnail);
        dateList_.push_back(today);
        // An empty slot, filled below, so the four lists stay the same length.
        sizeList_.emplace_back();
        index = Count() - 1;
    } else {
        thumbnail = cacheList_[size_t(index)];
        WriteFileAtomically(thumbnail, jpeg);
        dateList_[size_t(index)] = today;
    }
    std::string size;
    if (height > 0 && width > 0) {
        char text[16];
        // Height goes in the high 16 bits and width in the low ones: 600 by 800 gives 0x02580320,
        // written as "$02580320".
        std::snprintf(text, sizeof text, "$%08X", (uint32_t(height) << 16) + uint32_t(width));
        size = text;
    }
    // A size that is not positive in both dimensions is stored empty, and SourceSize then reports
    // 0.
    sizeList_[size_t(index)] = size;
    return index;
}

bool TImageCache::LoadThumbnail(BitmapPtr& bitmap, int index) {
    if (index < 0 || index >= Count())
        return false;
    const std::string& path = cacheList_[size_t(index)];
    std::string why;
    BitmapPtr read;
    // Any failure removes the entry and deletes its file if it is ours, so a broken entry is tried
    // only once; the indexes after it shift down by one.
    if (OwnThumbnail(path) && FileExists(path) && ReadJpeg(path, {}, read, why) == MT_OK && read) {
        bitmap = std::move(read);
        return true;
    }
    Remove(index);
    return false;
}

int TImageCache::IndexOf(const std::string& source) const {
    // Built when first asked after a change: a catalogue looks up every picture it shows.
    if (!lookupValid_) {
        lookup_.clear();
        for (size_t i = 0; i < nameList_.size(); ++i)
            lookup_.emplace(LowerAscii(nameList_[i]), int(i)); // the first of repeated names
        lookupValid_ = true;
    }
    const auto found = lookup_.find(LowerAscii(source));
    return found == lookup_.end() ? -1 : found->second;
}

uint32_t TImageCache::SourceSize(int index) const {
    if (index < 0 || index >= Count())
        return 0;
    const std::string& text = sizeList_[size_t(index)];
    // Returns 0 for a missing or malformed size; lower-case digits are accepted through toupper.
    // "$02580320" gives 0x02580320, which callers split into height 600 and width 800.
    if (text.size() != 9 || text[0] != '$')
        return 0;
    uint32_t value = 0;
    for (size_t i = 1; i < 9; ++i) {
        const char c = char(std::toupper(static_cast<unsigned char>(text[i])));
        if (!IsUpperHex(c))
            return 0;
        value = value * 16 + uint32_t(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return value;
}

void TImageCache::Remove(int index) {
    if (index < 0 || index >= Count())
        return;
    // The file is deleted before the path leaves the list; erasing the same position in all four
    // lists keeps them aligned.
    DeleteThumbnail(cacheList_[size_t(index)]);
    for (auto* list : {&nameList_, &cacheList_, &dateList_, &sizeList_})
        list->erase(list->begin() + index);
    lookupValid_ = false;
}

void TImageCache::Clear() {
    for (const std::string& path : cacheList_)
        DeleteThumbnail(path);
    for (auto* list : {&nameList_, &cacheList_, &dateList_, &sizeList_})
        list->clear();
    // Numbering restarts from 0; Add skips any number whose file still exists.
    id_ = 0;
    lookupValid_ = false;
}

void TImageCache::SetWidth(int width) {
    // Stored thumbnails have the old box size, so a changed size with entries present discards
    // them all.
    if (width != width_ && Count() > 0)
        Clear();
    width_ = width;
}

void TImageCache::SetHeight(int height) {
    if (height != height_ && Count() > 0)
        Clear();
    height_ = height;
}

void TImageCache::Purge() {
    const long today = Today();
    // The walk goes backwards so that Remove's shifting skips no entry.
    for (int i = Count() - 1; i >= 0; --i) {
        long day = 0;
        const bool dated = ParseDay(dateList_[size_t(i)], day);
        // Expiry applies only when enabledDate_ is positive, and then a date that does not parse
        // counts as expired. E.g. today 45000, day 44990 and enabledDate_ 7 give 10 > 7, so the
        // entry goes. An entry whose source file is gone is removed either way.
        const bool expired = enabledDate_ > 0 && (!dated || today - day > enabledDate_);
        if (expired || !FileExists(nameList_[size_t(i)]))
            Remove(i);
    }
}

void TImageCache::Assign(const TImageCache& other) {
    width_ = other.width_;
    height_ = other.height_;
    enabledDate_ = other.enabledDate_;
    name_ = other.name_;
    fileName_ = other.fileName_;
    path_ = other.path_;
    id_ = other.id_;
    nameList_ = other.nameList_;
    cacheList_ = other.cacheList_;
    dateList_ = other.dateList_;
    sizeList_ = other.sizeList_;
    // Neither indexPath_, store_ nor quality_ is copied; the lookup is rebuilt because the lists
    // were replaced.
    lookupValid_ = false;
}

bool TImageCache::LoadIndex() {
    // Any failure leaves an empty cache and returns false.
    const auto drop = [this] {
        for (auto* list : {&nameList_, &cacheList_, &dateList_, &sizeList_})
            list->clear();
        id_ = 0;
        lookupValid_ = false;
        return false;
    };
    const FileStamp stamp = StampOf(indexPath_);
    if (!stamp.exists || stamp.size > kMaxIndexBytes)
        return drop();
    TImageRWCompo compo;
    try {
        TMemoryStream stream(ReadWholeFile(indexPath_));
        compo.LoadFromStream(stream);
    } catch (const EStreamFormat&) {
        return drop();
    } catch (const FileError&) {
        return drop();
    }
    const TImageCacheRW& read = compo.ImageCacheRW;
    const size_t n = read.nameList_.size();
    // The four lists must be parallel and the box must lie between 1 and MTGDI_MAX_SIDE on each
    // side.
    if (read.cacheList_.size() != n || read.dateList_.size() != n || read.sizeList_.size() != n ||
        read.width_ < 1 || read.height_ < 1 || read.width_ > MTGDI_MAX_SIDE ||
        read.height_ > MTGDI_MAX_SIDE)
        return drop();
    // The names stay those of where the index lies: the file's own could point anywhere.
    const std::string name = name_, fileName = fileName_, path = path_;
    Assign(read);
    name_ = name;
    fileName_ = fileName;
    path_ = path;
    // A number already in use is never handed out again, whatever the stored ID says.
    for (const std::string& thumbnail : cacheList_)
        if (OwnThumbnail(thumbnail))
            id_ = std::max<uint32_t>(
                id_, uint32_t(std::strtoul(thumbnail.c_str() + name_.size() + 1, nullptr, 16)));
    return true;
}

std::string TImageCache::IndexBytes() const {
    TImageRWCompo compo;
    // The cache is copied into the component and then serialised.
    compo.ImageCacheRW.Assign(*this);
    TMemoryStream stream;
    compo.SaveToStream(stream);
    return stream.TakeBytes();
}

void TImageCache::SaveIndex() const {
    // An empty cache, or one that does not store, writes nothing.
    if (Count() == 0 || !store_)
        return;
    WriteFileAtomically(indexPath_, IndexBytes());
}

namespace {

std::string PropertyName(const char* name) {
    return std::string("ImageCacheRW.") + name;
}

void WriteList(TComponentWriter& writer, const char* name, const std::vector<std::string>& list) {
    // Empty lists and texts are left out of the stream; ReadFrom then leaves those members
    // untouched.
    if (list.empty())
        return;
    writer.WriteShortString(PropertyName(name) + ".Strings");
    writer.WriteTag(TValueTag::List);
    for (const std::string& item : list)
        writer.WriteString(item);
    writer.WriteTag(TValueTag::Null);
}

void WriteText(TComponentWriter& writer, const char* name, const std::string& text) {
    if (text.empty())
        return;
    writer.WriteShortString(PropertyName(name));
    writer.WriteString(text);
}

void WriteNumber(TComponentWriter& writer, const char* name, int32_t value) {
    writer.WriteShortString(PropertyName(name));
    writer.WriteInteger(value);
}

} // namespace

// Layout: signature, class name, an empty component name, the properties, then one Null tag ending
// the properties and one ending the (absent) children, which ReadFrom checks in the same order.
void TImageCacheRW::WriteTo(TMemoryStream& stream) const {
    TComponentWriter writer(stream);
    writer.WriteSignature();
    writer.WriteShortString(kClassName);
    writer.WriteShortString("");
    WriteNumber(writer, "Width", width_);
    WriteNumber(writer, "Height", height_);
    WriteNumber(writer, "EnabledDate", enabledDate_);
    WriteText(writer, "Name", name_);
    WriteText(writer, "FileName", fileName_);
    WriteText(writer, "Path", path_);
    WriteNumber(writer, "ID", int32_t(id_));
    WriteList(writer, "NameList", nameList_);
    WriteList(writer, "CacheList", cacheList_);
    WriteList(writer, "DateList", dateList_);
    WriteList(writer, "SizeList", sizeList_);
    writer.WriteTag(TValueTag::Null);
    writer.WriteTag(TValueTag::Null);
}

void TImageCacheRW::ReadFrom(TMemoryStream& stream) {
    TComponentReader reader(stream);
    reader.ReadSignature();
    if (reader.ReadShortString("the class name") != kClassName)
        reader.Fail("the class is not TImageRWCompo");
    reader.ReadShortString("the component name");
    // Each list replaces what was there, so a repeated property keeps its last list.
    const auto list = [&](std::vector<std::string>& into) {
        reader.ReadTag(TValueTag::List, "a list");
        into.clear();
        while (!reader.EndOfList())
            into.push_back(reader.ReadString("a list item"));
    };
    while (!reader.EndOfList()) {
        const std::string property = reader.ReadShortString("a property name");
        if (property == PropertyName("Width"))
            width_ = reader.ReadInteger("Width");
        else if (property == PropertyName("Height"))
            height_ = reader.ReadInteger("Height");
        else if (property == PropertyName("EnabledDate"))
            enabledDate_ = reader.ReadInteger("EnabledDate");
        else if (property == PropertyName("Name"))
            name_ = reader.ReadString("Name");
        else if (property == PropertyName("FileName"))
            fileName_ = reader.ReadString("FileName");
        else if (property == PropertyName("Path"))
            path_ = reader.ReadString("Path");
        else if (property == PropertyName("ID"))
            id_ = uint32_t(reader.ReadInteger("ID"));
        else if (property == PropertyName("NameList.Strings"))
            list(nameList_);
        else if (property == PropertyName("CacheList.Strings"))
            list(cacheList_);
        else if (property == PropertyName("DateList.Strings"))
            list(dateList_);
        else if (property == PropertyName("SizeList.Strings"))
            list(sizeList_);
        else
            reader.Fail("an unknown property \"" + property + "\"");
    }
    // The second end-of-list check matches the second Null tag WriteTo writes.
    if (!reader.EndOfList())
        reader.Fail("the component has children");
}

TImageCacheHandle LockImageCache(const std::string& indexPath) {
    static std::mutex registryMutex;
    static std::map<std::string, std::shared_ptr<TImageCacheHandle::Entry>> registry;
    // The key is the real folder plus the file name, so two spellings of one folder share a single
    // cache.
    std::string key = RealFolder(FolderOf(indexPath));
    if (key.empty() || key.back() != '/')
        key += '/';
    key += NameOf(indexPath);
    std::shared_ptr<TImageCacheHandle::Entry> entry;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto& slot = registry[key];
        // The entry is made and its index loaded once, under the registry mutex; entries stay in
        // the registry for the rest of the process.
        if (!slot) {
            slot = std::make_shared<TImageCacheHandle::Entry>(key);
            slot->cache.LoadIndex();
        }
        entry = slot;
    }
    return TImageCacheHandle(std::move(entry));
}

namespace {

// The picture fitted into the box: from the desktop's thumbnail when it has one big
// enough, else from the picture.
TThumbnail ReadThumbnail(const std::string& source, int boxWidth, int boxHeight) {
    TThumbnail made;
    // The larger side of the box is the size asked of the desktop's thumbnails.
    const SharedThumbnail shared = FindSharedThumbnail(source, std::max(boxWidth, boxHeight));
    if (!shared.path.empty()) {
        TBoxedPicture read = ReadPictureInBox(shared.path, boxWidth, boxHeight);
        if (read.result == lrLoaded) {
            made.result = lrLoaded;
            made.bitmap = std::move(read.bitmap);
            made.width = shared.width;
            made.height = shared.height;
            return made;
        }
    }
    TBoxedPicture read = ReadPictureInBox(source, boxWidth, boxHeight);
    made.result = read.result;
    made.bitmap = std::move(read.bitmap);
    made.width = read.width;
    made.height = read.height;
    made.why = std::move(read.why);
    return made;
}

} // namespace

TThumbnail CachedThumbnail(const std::string& indexPath, const std::string& source,
                           TThumbnailKind kind) {
    int boxWidth = 0, boxHeight = 0;
    TThumbnail thumbnail;
    {
        TImageCacheHandle cache = LockImageCache(indexPath);
        boxWidth = cache->Width();
        boxHeight = cache->Height();
        const int index = cache->IndexOf(source);
        // A failed load has already removed the entry, so the picture is made anew below.
        if (index >= 0 && cache->LoadThumbnail(thumbnail.bitmap, index)) {
            const uint32_t size = cache->SourceSize(index);
            thumbnail.result = lrLoaded;
            thumbnail.cached = true;
            // Unpacks SourceSize's value; an unknown size gives 0 by 0.
            thumbnail.width = int(size & 0xFFFF);
            thumbnail.height = int(size >> 16);
            return thumbnail;
        }
    }
    // Read with the cache free: the other workers go on meanwhile.
    thumbnail = ReadThumbnail(source, boxWidth, boxHeight);
    if (thumbnail.result != lrLoaded)
        return thumbnail;
    ConvertTo(thumbnail.bitmap, MT_PF24);
    int w = mtgdi_width(thumbnail.bitmap.get()), h = mtgdi_height(thumbnail.bitmap.get());
    const bool catalogue = kind == TThumbnailKind::Catalogue;
    // Only a picture smaller than the box on both sides is enlarged, keeping its aspect; if
    // scaling fails, the original size stays.
    if (catalogue && w < boxWidth && h < boxHeight) {
        int toWidth = w, toHeight = h;
        KeepAspectSize(w, h, boxWidth, boxHeight, toWidth, toHeight);
        if (ScaleBitmap(thumbnail.bitmap, toWidth, toHeight, 1)) {
            w = toWidth;
            h = toHeight;
        }
    }
    if (catalogue && (w != boxWidth || h != boxHeight)) {
        // Centred on a white box; e.g. 160 by 80 in a 160 by 120 box lands at (0, 20).
        BitmapPtr box = SolidBitmap(boxWidth, boxHeight, MT_PF24, 0x00FFFFFF);
        DrawBitmap(box.get(), thumbnail.bitmap.get(), (boxWidth - w) / 2, (boxHeight - h) / 2);
        thumbnail.bitmap = std::move(box);
    }
    try {
        TImageCacheHandle cache = LockImageCache(indexPath);
        // The box changed meanwhile (the settings): this one is not stored.
        if (cache->Width() == boxWidth && cache->Height() == boxHeight)
            cache->Add(thumbnail.bitmap.get(), source, thumbnail.height, thumbnail.width);
    } catch (const std::exception&) {
        // A thumbnail that cannot be stored is still shown.
    }
    return thumbnail;
}

void MakeThumbnails(const std::string& indexPath, const std::vector<std::string>& sources,
                    TThumbnailKind kind, const std::function<void(size_t, TThumbnail&)>& done,
                    const std::function<bool()>& stop) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each index is taken exactly once through the shared counter. done runs on whichever
        // thread made the picture, possibly on several at once and out of order.
        for (size_t i = next++; i < sources.size(); i = next++) {
            // stop is checked before each picture; pictures already begun are finished and handed
            // to done.
            if (stop && stop())
                return;
            TThumbnail thumbnail = CachedThumbnail(indexPath, sources[i], kind);
            done(i, thumbnail);
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    // min(cores, count) - 1 extra threads join the calling one: 8 cores and 3 sources give 2 extra
    // threads, 3 in all; with 0 or 1 source, only the calling thread works.
    for (unsigned n = 1; n < std::min<size_t>(cores, sources.size()); ++n)
        workers.emplace_back(work);
    work();
    // The calling thread works too, and the call returns only after every worker has been joined.
    for (std::thread& worker : workers)
        worker.join();
}

std::string LockPreviewIndexPath() {
    // The lock preview's index lies in the writable program folder's "Data/".
    return WritableProgramFolder() + "Data/LockPrev.clo";
}

std::string CatalogueIndexPath() {
    // The catalogue's index lies in the data folder from the settings.
    return Setting().DataFolder() + "Previews.clo";
}

} // namespace muralto
