/*
 * Keeps the registered file lists. The base buffer holds the registered names (Files), the names
 * still to be drawn in the current cycle (Remain) and the monitored folders. The wallpaper buffer
 * adds a record for each name, a stock of set-aside files and the current file. Names are added
 * one at a time or in bulk inside BeginUpdate/EndUpdate, drawn in order or at random from Remain,
 * dropped when their files are gone, and scanned in from folders. The wallpaper lists are saved as
 * eight streams and read back into fresh lists before they replace the old ones; sound and texture
 * buffers use a four-stream form.
 */
#include "MWBuf.h"

#include "FolderScan.h"
#include "StmList.h"
#include "base/Current.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "settings/Options.h"

#include <algorithm>

namespace muralto {

namespace {

// A name left in the cycle holds the registered file's name when there is one.
void AddRemain(TRemainList& remain, const TDataList& files, std::string_view name) {
    if (const TSharedName* shared = files.Shared(name))
        remain.Add(*shared);
    else
        remain.Add(name);
}

} // namespace

// ---------------------------------------------------------------- TCustomFileBuffer

TCustomFileBuffer::TCustomFileBuffer() {
    // Folder changes reported by Monitoring go to FolderChanged, which passes them on to
    // OnChangeDir when it is set.
    Extention.SetAsterisk(true);
    Monitoring.OnChange = [this](const std::string& folder) { FolderChanged(folder); };
}

TCustomFileBuffer::~TCustomFileBuffer() = default;

void TCustomFileBuffer::Changed() {
    if (OnChange)
        OnChange(*this);
}

bool TCustomFileBuffer::FolderChanged(const std::string& folder) {
    if (!OnChangeDir)
        return false;
    OnChangeDir(*this, folder);
    return true;
}

void TCustomFileBuffer::UpdateDone(bool notify) {
    // Only a notifying end that leaves the count at zero or below calls Changed, and the count is
    // then pinned at zero.
    if (notify && updateCount_ <= 0) {
        Changed();
        updateCount_ = 0;
    }
}

void TCustomFileBuffer::BeginUpdate() {
    ++updateCount_;
}

void TCustomFileBuffer::EndUpdate(bool notify) {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes negative.
    if (updateCount_ <= 0)
        return;
    --updateCount_;
    UpdateDone(notify);
}

void TCustomFileBuffer::Delete(int index) {
    // An out-of-range index, including the -1 of a name not found, is ignored; Remove relies on
    // that.
    if (!Files.ValidIndex(index))
        return;
    Files.Delete(index);
    Changed();
}

void TCustomFileBuffer::Remove(const std::string& fileName) {
    Delete(IndexOf(fileName));
}

void TCustomFileBuffer::Clear() {
    Files.Clear();
    // Clearing also empties Remain, so the next draw refills from an empty Files and aborts.
    Remain.Clear();
    Changed();
}

void TCustomFileBuffer::RemoveRemain(const std::string& fileName) {
    Remain.Remove(fileName);
}

TDataInf* TCustomFileBuffer::DataInf(int index) const {
    return Files.ValidIndex(index) ? RecordOf(Files.Object(index)) : nullptr;
}

template <class Make>
int TCustomFileBuffer::AddWith(const std::string& fileName, Make&& makeRecord) {
    // A name with a line break is refused, since the saved lists split names at line ends. When
    // the mask is not "*.*", a name it rejects gives -1, or the index it already holds if it is
    // registered.
    if (HasLineBreak(fileName))
        return -1;
    // A registered name keeps its place whatever the mask says now.
    if (Mask() != "*.*" && !Extention.Accepts(fileName))
        return Files.Contains(fileName) ? Files.IndexOf(fileName) : -1;
    const TSharedName* held = nullptr;
    // AddMade runs makeRecord only for a new name, and only a new name joins Remain, so it can be
    // drawn in the current cycle. A duplicate returns its existing index and leaves Remain alone.
    const auto [index, added] = Files.AddMade(fileName, makeRecord, &held);
    if (added)
        Remain.Add(*held);
    return index;
}

int TCustomFileBuffer::Add(const std::string& fileName) {
    // Plain buffers keep names without records, so the slot is left empty.
    return AddWith(fileName, [](TRecordSlot&) {});
}

bool TCustomFileBuffer::AddBulk(const std::vector<std::string>& names,
                                const TProgressEvent& progress,
                                const std::function<int(const std::string&)>& add) {
    BeginUpdate();
    // Both lists are reserved for every name at once, so a large batch does not reallocate part
    // way through.
    Files.Reserve(Files.Count() + int(names.size()));
    Remain.Reserve(Remain.Count() + int(names.size()));
    bool stop = false;
    try {
        const int total = int(names.size());
        // The names 8 ahead are hashed and their places prefetched in both lists. With 20 names,
        // names 8 to 19 are prefetched while names 0 to 11 are added.
        constexpr int kAhead = 8;
        for (int i = 0; i < total && !stop; ++i) {
            if (i + kAhead < total) {
                const size_t hash = NameHash(names[size_t(i + kAhead)]);
                Files.Prefetch(hash);
                Remain.Prefetch(hash);
            }
            const int index = add(names[size_t(i)]);
            if (progress)
                progress(*this, total, stop, names[size_t(i)], index, i);
        }
    } catch (...) {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
    // The result says whether progress asked to stop; stop takes effect after the current name.
    return stop;
}

void TCustomFileBuffer::AddFiles(const std::vector<std::string>& names,
                                 const TProgressEvent& progress) {
    AddBulk(names, progress, [this](const std::string& name) { return Add(name); });
}

std::string TCustomFileBuffer::GetNext() {
    return DrawNext();
}

std::string TCustomFileBuffer::DrawNext() {
    // One loop, bounded by what the buffer holds: every turn takes a name out of Remain,
    // and a refill happens only when Remain is empty.
    // Past the names left in this cycle plus one full cycle, every unreachable name has
    // had its chance.
    const int limit = Remain.Count() + Files.Count();
    // limit counts the names left plus one full cycle. With 3 names left and 10 registered, the
    // 14th pass over an unreachable folder aborts the draw.
    int unreachable = 0;
    for (;;) {
        // An empty buffer, including one emptied by removals during this loop, ends the draw with
        // EAbort.
        if (Files.Empty())
            throw EAbort();
        if (Remain.Empty())
            Files.ForEach([this](const TSharedName& name, auto&) { Remain.Add(name); });
        std::string name;
        // A random pick applies only when more than one name is left. A single name, or order
        // mode, takes the front name without checking that it is still registered.
        if (Remain.Count() > 1 && RandomMode) {
            const int k = Random(Remain.Count());
            name = Remain.Name(k);
            Remain.Delete(k);
            if (!Files.Contains(name))
                continue; // deleted while it waited for its turn
        } else {
            name = Remain.Name(0);
            Remain.Delete(0);
        }
        // The name has already left Remain, so it is not drawn again until the next refill.
        if (FileExists(name))
            return name;
        // A file whose folder is gone as a whole (an unmounted disk, say) is passed over
        // for this draw but stays registered; a file gone from its folder is dropped.
        if (!FolderExists(FolderOf(name))) {
            if (++unreachable > limit)
                throw EAbort();
            continue;
        }
        // A file gone from a folder that still exists loses its registration; its name is already
        // out of Remain.
        Remove(name);
    }
}

int TCustomFileBuffer::FindExists(const TProgressEvent& progress) {
    // The progress callback runs the event loop, where the list may change: the names are
    // taken first and each is removed by name, never by an index that may have moved.
    std::vector<std::string> names;
    // Names are gathered from last to first, so the files are checked in reverse list order.
    names.reserve(size_t(Files.Count()));
    for (int index = Files.Count() - 1; index >= 0; --index)
        names.emplace_back(Files.Name(index));
    const int n = int(names.size());
    int removed = 0;
    BeginUpdate();
    try {
        bool stop = false;
        for (int i = 0; i < n; ++i) {
            const std::string& name = names[size_t(i)];
            const bool exists = FileExists(name);
            if (progress)
                progress(*this, n, stop, name, exists ? 1 : 0, i);
            // The index is looked up again after progress, because the list may have changed. A
            // name that is already gone is not counted.
            if (const int index = Files.IndexOf(name); !exists && index >= 0) {
                Delete(index);
                ++removed;
            }
            // stop is checked only after the current name is handled, so the name it came with is
            // still removed.
            if (stop)
                break;
        }
    } catch (...) {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
    // When anything was removed, Changed is called once more after the update has ended.
    if (removed > 0)
        Changed();
    // The stale names are collected first and removed afterwards, not while ForEach walks Remain.
    std::vector<std::string> gone;
    Remain.ForEach([&](std::string_view name, auto&) {
        if (!Files.Contains(name))
            gone.emplace_back(name);
    });
    for (const std::string& name : gone)
        Remain.Remove(name);
    return removed;
}

int TCustomFileBuffer::ScanFolders(const TFolderEvent& onFolder, const TProgressEvent& progress) {
    // A separate matcher takes the current mask text, so listing leaves the buffer's own Extention
    // untouched.
    TExtention matcher;
    matcher.SetMask(Mask());
    const bool subFolders = ScanSubFolders;
    const bool fromStock = FromStockOnScan;
    // The wallpaper buffer adds names with a record and the default show style, and skips stocked
    // names; other buffers only add names.
    auto* wallpapers = dynamic_cast<TFileBuffer*>(this);
    std::vector<std::string> names;
    // names grows across folders, and walked keeps earlier folders' names from being handled
    // twice. With 4 names from the first folder and 3 from the second, the second pass runs walked
    // 4 to 6.
    size_t walked = 0; // names before this point were handled by an earlier folder
    int count = 0;
    bool stop = false;
    for (int f = 0; f < FolderCount(); ++f) {
        if (stop)
            return count;
        const std::string folder = Folders(f);
        if (onFolder)
            onFolder(*this, folder);
        if (subFolders)
            matcher.ListFilesRecursive(folder, names);
        else
            matcher.ListFiles(folder, names);
        for (; walked < names.size(); ++walked) {
            if (stop)
                return count;
            const std::string& name = names[walked];
            // A name already registered, or held in the wallpaper stock, is neither added nor
            // counted.
            if (Files.Contains(name) || (wallpapers && wallpapers->Stock.Contains(name)))
                continue;
            const int index = wallpapers ? wallpapers->AddFileEx(name, Setting().DefaultShowStyle,
                                                                 true, fromStock)
                                         : Add(name);
            // The total passed to progress is the number of names listed so far, not the final
            // count.
            if (progress)
                progress(*this, int(names.size()), stop, name, index, int(walked));
            ++count;
        }
    }
    return count;
}

void TCustomFileBuffer::AddFolder(const std::string& folder) {
    Monitoring.AddFolder(folder, true);
}

void TCustomFileBuffer::AddFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        AddFolder(folder);
}

void TCustomFileBuffer::SaveFoldersToStream(TOutStream& out) const {
    // Folders are written sorted, one per line.
    out.Write(JoinLines(Monitoring.SortedFolders()));
}

void TCustomFileBuffer::FindName(const std::string& text, bool partial, std::string& result) const {
    // A partial search compares both texts in ASCII upper case and finds the text anywhere in a
    // name; an exact search compares bytes. The first match in list order wins, and result is left
    // untouched when nothing matches.
    const std::string wanted = partial ? UpperAscii(text) : text;
    bool found = false;
    Files.ForEach([&](std::string_view name, const auto&) {
        if (found)
            return;
        if (partial ? UpperAscii(name).find(wanted) != std::string::npos : name == wanted) {
            result = name;
            found = true;
        }
    });
}

void TCustomFileBuffer::LoadFromFile(const std::string& fileName) {
    TMemoryStream source(ReadWholeFile(fileName));
    LoadFromStream(source);
}

void TCustomFileBuffer::SaveToFile(const std::string& fileName) {
    WriteFileStreamed(
        fileName, [this](TOutStream& out) { SaveToStream(out); }, kSaveWindow);
}

void TCustomFileBuffer::LoadNameLists(const std::vector<std::string_view>& files,
                                      const std::vector<std::string_view>& remain) {
    // Both lists are replaced. Remain names are added through AddRemain, which keeps them even
    // when they are not registered.
    Files.Clear();
    Remain.Clear();
    for (std::string_view name : files)
        Files.Add(name);
    for (std::string_view name : remain)
        AddRemain(Remain, Files, name);
}

// ---------------------------------------------------------------- stored name lists

namespace {

// Names come back byte for byte, whatever their encoding and whether or not their file
// is there now (a disk away keeps its names). The names are views into the stream's bytes:
// a large list is not copied name by name before its entries hold the names.
std::vector<std::string_view> ReadNameList(const TMemoryStream& stream) {
    // Lists are written with CR LF after every name: read so, a lone CR or LF that a name
    // of an older version holds stays in the name instead of shifting every later record.
    const std::string_view bytes = stream.Bytes();
    std::vector<std::string_view> names;
    // A list ending in CR LF is split only at CR LF, so "a\rb\r\nc\r\n" gives "a\rb" and "c". Any
    // other list, including an empty one, goes to SplitLineViews.
    if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") {
        for (size_t start = 0; start < bytes.size();) {
            // Because the bytes end with CR LF, find always succeeds here, and end is never npos.
            const size_t end = bytes.find("\r\n", start);
            names.emplace_back(bytes.substr(start, end - start));
            start = end + 2;
        }
    } else {
        names = SplitLineViews(bytes);
    }
    return names;
}

// The names of a list, each followed by CR LF, written straight from the list.
template <class T> void WriteNameList(TOutStream& out, const TNameList<T>& names) {
    TMemoryStream& window = out.Window();
    names.ForEach([&](std::string_view name, const T&) {
        window.Write(name);
        window.Write("\r\n", 2);
        out.Spill();
    });
}

// The records of a list; a name without one gets a new record of owner first.
void WriteRecords(TOutStream& out, TDataList& list, TRecordOwner* owner) {
    TMemoryStream& window = out.Window();
    list.ForEach([&](std::string_view, TRecordSlot& data) {
        // An empty slot gets a record before writing, so the records stream holds exactly one
        // record per name and lines up with the names stream when read.
        if (!data)
            data.emplace(owner, InitialDataInfRec());
        data->WriteToStream(window);
        out.Spill();
    });
}

const char* const kUnknownVersion = "未対応のバージョンのバッファデータです。";

} // namespace

// ---------------------------------------------------------------- TFileBuffer

TFileBuffer::TFileBuffer() = default;

TFileBuffer::~TFileBuffer() {
    // CurrentData is cleared before the lists release their records, so it is never left pointing
    // at a released record.
    CurrentData = nullptr;
    Stock.Clear();
    Files.Clear();
}

void TFileBuffer::Changed() {
    // Every change inside a BeginUpdate/EndUpdate pair is held back until the count returns to
    // zero.
    if (updateCount_ == 0)
        TCustomFileBuffer::Changed();
}

void TFileBuffer::Delete(int index) {
    if (!Files.ValidIndex(index))
        return;
    // The current record is forgotten before its slot is released.
    if (RecordOf(Files.Object(index)) == CurrentData)
        CurrentData = nullptr;
    Files.Object(index).reset(); // the record goes first, so its OnDestroy sees the list intact
    Files.Delete(index);
    Changed();
}

void TFileBuffer::Clear() {
    CurrentData = nullptr;
    // As in Delete, each record is released before the names are cleared.
    Files.ForEach([](std::string_view, TRecordSlot& data) { data.reset(); });
    Stock.Clear();
    TCustomFileBuffer::Clear();
}

// The stock is kept; only registered files and Remain are cleared.
void TFileBuffer::ClearFiles() {
    CurrentData = nullptr;
    Files.ForEach([](std::string_view, TRecordSlot& data) { data.reset(); });
    TCustomFileBuffer::Clear();
}

void TFileBuffer::ClearStock() {
    Stock.Clear();
}

std::string TFileBuffer::GetNext() {
    // CurrentData follows the drawn name. A name drawn in order mode may no longer be registered,
    // and then both the current file and the current record are cleared.
    const std::string name = DrawNext();
    const int index = Files.IndexOf(name);
    if (index >= 0) {
        CurrentFile = name;
        CurrentData = RecordOf(Files.Object(index));
    } else {
        CurrentFile.clear();
        CurrentData = nullptr;
    }
    return name;
}

int TFileBuffer::ScanFolders(const TFolderEvent& onFolder, const TProgressEvent& progress) {
    return TCustomFileBuffer::ScanFolders(onFolder, progress);
}

int TFileBuffer::AddFileEx(const std::string& fileName, int style, bool setStyle, bool fromStock) {
    // An empty stock skips the lookup.
    const int stockIndex = Stock.Empty() ? -1 : Stock.IndexOf(fileName);
    if (stockIndex >= 0) {
        // Without fromStock, a stocked name stays in the stock and its stock index is returned.
        if (!fromStock)
            return stockIndex;
        const auto restore = [&](TRecordSlot& slot) {
            TDataInf& data = Stock.Object(stockIndex)->CopyInto(slot);
            data.InStock = false;
            if (setStyle)
                data.Data.ShowStyle = uint8_t(style);
        };
        // The restored entry goes straight into Files, not through AddWith, so the mask is not
        // checked and the name joins Remain only at the next refill.
        const int index = Files.AddMade(fileName, restore).first;
        Stock.Delete(stockIndex);
        Changed();
        return index;
    }
    const auto newRecord = [&](TRecordSlot& slot) {
        TDataInf& data = slot.emplace(this, InitialDataInfRec());
        if (setStyle)
            data.Data.ShowStyle = uint8_t(style);
    };
    // An unchanged count after AddWith means the name was already registered or was refused.
    const int before = Files.Count();
    const int index = AddWith(fileName, newRecord);
    // A name registered before without a record gets one now.
    if (index >= 0 && Files.Count() == before)
        if (TRecordSlot* slot = Files.Find(fileName); slot && !*slot)
            newRecord(*slot);
    // Changed is always called here, even when nothing was added.
    Changed();
    return index;
}

void TFileBuffer::AddFilesEx(const std::vector<std::string>& names, int style, bool setStyle,
                             bool fromStock, const TProgressEvent& progress) {
    AddBulk(names, progress,
            [&](const std::string& name) { return AddFileEx(name, style, setStyle, fromStock); });
    Changed();
}

std::vector<std::string> TFileBuffer::RegisterNewIn(const std::string& folder, bool subFolders,
                                                    bool fromStock) {
    // The folder is listed with the current mask. A name is added when it is not registered and
    // either fromStock is set or the stock does not hold it, and only the names added successfully
    // are returned.
    TExtention matcher;
    matcher.SetMask(Mask());
    std::vector<std::string> names, added;
    if (subFolders)
        matcher.ListFilesRecursive(folder, names);
    else
        matcher.ListFiles(folder, names);
    // A stocked picture goes back to the list when fromStock says so ("/FME").
    for (const std::string& name : names)
        if (!Files.Contains(name) && (fromStock || !Stock.Contains(name)) &&
            AddFileEx(name, Setting().DefaultShowStyle, true, fromStock) >= 0)
            added.push_back(name);
    return added;
}

int TFileBuffer::AddStock(const std::string& fileName) {
    if (HasLineBreak(fileName))
        return -1;
    // A name that is already registered is not stocked, and its Files index is returned.
    if (const int index = Files.IndexOf(fileName); index >= 0)
        return index;
    const auto stocked = [this](TRecordSlot& slot) {
        slot.emplace(this, InitialDataInfRec()).InStock = true;
    };
    // A name already in the stock keeps its record, because AddMade runs stocked only for a new
    // name.
    const int index = Stock.AddMade(fileName, stocked).first;
    Changed();
    return index;
}

void TFileBuffer::AddStocks(const std::vector<std::string>& names, const TProgressEvent& progress) {
    AddBulk(names, progress, [this](const std::string& name) { return AddStock(name); });
    Changed();
}

void TFileBuffer::AddFolderFiles(const std::string& folder, bool subFolders, bool toStock,
                                 int style, bool setStyle, bool fromStock,
                                 const TProgressEvent& progress) {
    const std::function<int(const std::string&)> add = [&](const std::string& name) {
        return toStock ? AddStock(name) : AddFileEx(name, style, setStyle, fromStock);
    };
    // The scan uses the buffer's own Extention and hands over names in batches. A true result from
    // AddBulk means progress asked to stop.
    TFolderScan scan(Extention, folder, subFolders);
    std::vector<std::string> names;
    while (scan.Next(names))
        if (AddBulk(names, progress, add))
            break; // the scan stops as it goes out of scope
    Changed();
}

TDataInf* TFileBuffer::MoveToStock(const std::string& fileName, TDataInf* data) {
    // If the name is already stocked, AddMade keeps the old stock record, and that record is the
    // one returned. The copy is made before Remove drops the registered entry.
    Stock.AddMade(fileName, [&](TRecordSlot& slot) { data->CopyInto(slot).InStock = true; });
    Remove(fileName);
    Changed();
    return RecordOf(*Stock.Find(fileName));
}

TDataInf* TFileBuffer::RestoreFromStock(const std::string& fileName, TDataInf* data) {
    // Restoring neither notifies listeners nor adds the name to Remain.
    Files.AddMade(fileName, [&](TRecordSlot& slot) { data->CopyInto(slot).InStock = false; });
    Stock.Remove(fileName);
    return RecordOf(*Files.Find(fileName));
}

TDataInf* TFileBuffer::StockData(int index) const {
    return Stock.ValidIndex(index) ? RecordOf(Stock.Object(index)) : nullptr;
}

namespace {
int IndexOfObject(const TDataList& list, const TDataInf* data) {
    // A linear walk that returns the position of the first slot holding data, or -1.
    int found = -1, index = 0;
    list.ForEach([&](std::string_view, const TRecordSlot& object) {
        if (found < 0 && RecordOf(object) == data)
            found = index;
        ++index;
    });
    return found;
}
} // namespace

int TFileBuffer::IndexOfData(const TDataInf* data) const {
    return IndexOfObject(Files, data);
}

int TFileBuffer::IndexOfStockData(const TDataInf* data) const {
    return IndexOfObject(Stock, data);
}

void TFileBuffer::SetData(int index, const TDataInf& data) {
    if (!Files.ValidIndex(index))
        return;
    TRecordSlot& slot = Files.Object(index);
    // The copy may replace the slot's record, so CurrentData is pointed at the slot's record again
    // afterwards.
    const bool current = RecordOf(slot) == CurrentData;
    data.CopyInto(slot);
    if (current)
        CurrentData = RecordOf(slot);
}

bool TFileBuffer::UnregisterName(const std::string& fileName) {
    // A registered name leaves both Files and Remain and returns true; otherwise the result says
    // whether the stock held the name.
    if (IndexOf(fileName) >= 0) {
        Remove(fileName);
        RemoveRemain(fileName);
        return true;
    }
    return Stock.Remove(fileName);
}

void TFileBuffer::UnregisterRecord(TDataInf* data) {
    if (data == CurrentData)
        CurrentData = nullptr;
    // The record is looked up rather than trusted by its ListIndex, which a later change
    // of the lists may have made stale.
    if (data->InStock) {
        if (const int index = IndexOfStockData(data); index >= 0)
            Stock.Delete(index);
        return;
    }
    // Files.Delete is called directly, so this removal calls no Changed.
    if (const int index = IndexOfData(data); index >= 0) {
        const std::string name(Files.Name(index));
        Files.Delete(index);
        Remain.Remove(name);
    }
}

int TFileBuffer::Filter(TStringsEx& view, uint8_t styles) const {
    view.Styles = styles;
    view.items.clear();
    // At most every file: no reallocation while a large view fills.
    view.items.reserve(size_t(Files.Count()) + ((styles & 0x20) ? size_t(Stock.Count()) : 0));
    int index = 0;
    Files.ForEach([&](std::string_view name, TRecordSlot& data) {
        const int style = data ? data->Data.ShowStyle : -1;
        // styles holds one bit per show style from 0 to 4: 0x05 keeps styles 0 and 2. A file
        // without a record, or with a style above 4, is never shown, and bit 0x20 adds the whole
        // stock.
        if (style >= 0 && style <= 4 && (styles >> style) & 1) {
            // index counts every file, shown or not, so ListIndex is the file's position in Files.
            data->ListIndex = index;
            data->InStock = false;
            view.items.push_back({name, RecordOf(data)});
        }
        ++index;
    });
    if (styles & 0x20) {
        // Stock positions count from 0 within the stock list.
        index = 0;
        Stock.ForEach([&](std::string_view name, TRecordSlot& data) {
            data->ListIndex = index++;
            data->InStock = true;
            view.items.push_back({name, RecordOf(data)});
        });
    }
    return view.Count();
}

std::array<int32_t, 7> TFileBuffer::Statistics() const {
    // counts[0] is every file plus the stock, counts[1] to [5] are styles 0 to 4 among registered
    // records, and counts[6] is the stock.
    std::array<int32_t, 7> counts{};
    counts[0] = Files.Count() + Stock.Count();
    Files.ForEach([&](std::string_view, const TRecordSlot& data) {
        if (data && data->Data.ShowStyle <= 4)
            ++counts[size_t(1 + data->Data.ShowStyle)];
    });
    counts[6] = Stock.Count();
    return counts;
}

void TFileBuffer::SaveToStream(TOutStream& out) {
    // The streams in order are file records, file names, remain, folders, stock records, stock
    // names, current file and version; LoadFromStream reads them by these positions.
    TStreamListWriter writer(out, 8);
    WriteRecords(writer.Next(), Files, this);
    WriteNameList(writer.Next(), Files);
    WriteNameList(writer.Next(), Remain);
    SaveFoldersToStream(writer.Next());
    WriteRecords(writer.Next(), Stock, this);
    WriteNameList(writer.Next(), Stock);
    TOutStream& current = writer.Next();
    // The length includes a trailing NUL, so an empty current file is written as length 1 followed
    // by a single NUL.
    current.WriteInt32(int32_t(CurrentFile.size() + 1));
    current.Write(CurrentFile);
    current.Write(std::string_view("", 1));
    writer.Next().WriteInt32(kVersion);
    writer.Finish();
}

void TFileBuffer::LoadFromStream(TMemoryStream& source) {
    TStreamList list;
    list.LoadFromStream(source);
    int blockSize = 0;
    // A list of eight streams names its version in the last one, and the version picks the record
    // size. A list of seven streams is read with size 39.
    if (list.Count() == 8) {
        TMemoryStream& versionStream = list.Streams(7);
        versionStream.Seek(0);
        // A version stream shorter than 4 bytes reads as 0, which matches no version and is
        // refused.
        const int32_t version = versionStream.Remaining() >= 4 ? versionStream.ReadInt32() : 0;
        const char* versionText = nullptr;
        if (version == 0x00010000) {
            versionText = "Version 2.0 Beta 1";
            blockSize = 39;
        } else if (version == 0x00010100) {
            versionText = "Version 2.0 Beta 1.5";
            blockSize = 43;
        } else if (version == kVersion) {
            blockSize = 44;
        }
        if (versionText)
            Platform().prompt->Inform(std::string("バッファデータのファイルバージョンが ") +
                                      versionText +
                                      "の物です。\r\nこれよりファイルバッファのデータ変換を"
                                      "行います。");
    } else if (list.Count() == 7) {
        blockSize = 39;
    }
    // Anything else would read as an empty buffer, and the next save would then write
    // that emptiness over the user's file: it is refused instead.
    if (blockSize == 0)
        throw EStreamListError(kUnknownVersion);
    ReadCurrentFormat(list, blockSize);
}

void TFileBuffer::ReadCurrentFormat(TStreamList& list, int blockSize) {
    // Everything is read into fresh lists first, so a damaged file leaves the buffer as
    // it was.
    TDataList files(false);
    TRemainList remain(false);
    TDataList stock(true);
    // The names are views into the loaded streams, so list must outlive every use of them below.
    const std::vector<std::string_view> fileNames = ReadNameList(list.Streams(1));
    const std::vector<std::string_view> remainNames = ReadNameList(list.Streams(2));
    const std::vector<std::string_view> folders = ReadNameList(list.Streams(3));

    // Each name with the next record; a repeated name keeps its first one.
    const auto readRecords = [this](TDataList& into, const std::vector<std::string_view>& names,
                                    TMemoryStream& records, int size, bool inStock) {
        records.Seek(0);
        into.Reserve(int(names.size()));
        for (std::string_view name : names) {
            const auto read = [&](TRecordSlot& slot) {
                // Each record takes the next block of records; data.Owner ties it to this buffer.
                TDataInf& data = slot.emplace();
                data.ReadFromStream(records, size);
                data.Owner = this;
                data.InStock = inStock;
            };
            // A repeated name still reads its record into a throwaway slot, so the next name reads
            // the next record instead of the repeat's.
            if (!into.AddMade(name, read).second) {
                TRecordSlot repeated;
                read(repeated);
            }
        }
    };
    // File records use the size the version calls for, while stock records always take the current
    // record size.
    readRecords(files, fileNames, list.Streams(0), blockSize, false);
    // Remain names are matched against the new files, not the old ones.
    remain.Reserve(int(remainNames.size()));
    for (std::string_view name : remainNames)
        AddRemain(remain, files, name);

    readRecords(stock, ReadNameList(list.Streams(5)), list.Streams(4), int(sizeof(TDataInfRec)),
                true);

    std::string current;
    // The length is read first; a length below 1 leaves the current file empty, and the stored
    // bytes are cut at the first NUL.
    if (list.Count() > 6) {
        TMemoryStream& currentStream = list.Streams(6);
        currentStream.Seek(0);
        const int32_t length = currentStream.ReadInt32();
        if (length >= 1) {
            const std::string_view stored = currentStream.ReadView(size_t(length));
            current = std::string(stored.substr(0, stored.find('\0')));
        }
    }

    // Only after everything was read without an exception is the old content cleared and swapped
    // for the new lists.
    Clear();
    Files.Swap(files);
    Remain.Swap(remain);
    Stock.Swap(stock);
    // The stored folders are added to those already monitored, since Clear leaves Monitoring as it
    // is.
    AddFolders({folders.begin(), folders.end()});
    CurrentFile = current;
    const int index = Files.IndexOf(CurrentFile);
    CurrentData = index >= 0 ? RecordOf(Files.Object(index)) : nullptr;
    Changed();
}

// ---------------------------------------------------------------- sounds and textures

namespace {

void LoadPlainBuffer(TCustomFileBuffer& buffer, TMemoryStream& source) {
    TStreamList list;
    list.LoadFromStream(source);
    std::vector<std::string_view> folders, files, remain;
    // A two-stream list holds only names and remain. Any other count takes folders, names and
    // remain from streams 1 to 3, skipping stream 0.
    if (list.Count() == 2) {
        files = ReadNameList(list.Streams(0));
        remain = ReadNameList(list.Streams(1));
    } else {
        folders = ReadNameList(list.Streams(1));
        files = ReadNameList(list.Streams(2));
        remain = ReadNameList(list.Streams(3));
    }
    buffer.AddFolders({folders.begin(), folders.end()});
    buffer.LoadNameLists(files, remain);
}

void SavePlainBuffer(TCustomFileBuffer& buffer, TOutStream& out) {
    TStreamListWriter writer(out, 4);
    // The four streams are the version, folders, names and remain, in the positions
    // LoadPlainBuffer reads.
    writer.Next().WriteInt32(TFileBuffer::kVersion);
    buffer.SaveFoldersToStream(writer.Next());
    WriteNameList(writer.Next(), buffer.Files);
    WriteNameList(writer.Next(), buffer.Remain);
    writer.Finish();
}

} // namespace

void TWaveBuffer::LoadFromStream(TMemoryStream& stream) {
    LoadPlainBuffer(*this, stream);
}

void TWaveBuffer::SaveToStream(TOutStream& out) {
    SavePlainBuffer(*this, out);
}

void TWaveBuffer::PlayWave(const std::string& fileName, bool wait) {
    Platform().sound->Play(fileName, wait);
}

void TTextuerBuffer::LoadFromStream(TMemoryStream& stream) {
    LoadPlainBuffer(*this, stream);
}

void TTextuerBuffer::SaveToStream(TOutStream& out) {
    SavePlainBuffer(*this, out);
}

// ---------------------------------------------------------------- the run's buffers

TFileBuffer& WallpaperBuffer() {
    return Current<TFileBuffer>("the wallpaper buffer");
}

TWaveBuffer& WaveBuffer() {
    return Current<TWaveBuffer>("the sound buffer");
}

TTextuerBuffer& TextuerBuffer() {
    return Current<TTextuerBuffer>("the texture buffer");
}

} // namespace muralto
