#pragma once
// The buffers: the registered pictures with their attributes (and the stock, registered
// files kept out of the rotation), the sound list and the texture list. Each chooses its
// next file in cycles without repeats.
#include "DataInf.h"
#include "DirMon.h"
#include "ExtReg.h"
#include "NameList.h"
#include "base/MemoryStream.h"
#include "base/OutStream.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace muralto {

class TCustomFileBuffer;

// A registered name's record, kept in the list's entry with the name: none for a name
// registered without one (sounds, textures, names read before their records).
using TRecordSlot = std::optional<TDataInf>;
using TDataList = TNameList<TRecordSlot>;
inline TDataInf* RecordOf(TRecordSlot& slot) {
    return slot ? &*slot : nullptr;
}
inline const TDataInf* RecordOf(const TRecordSlot& slot) {
    return slot ? &*slot : nullptr;
}
using TRemainList = TNameList<NoObject>;

// Progress of the bulk operations: the buffer, the total of this pass, a flag to ask for a
// stop, the name at hand, a per-operation value (the index the add returned, or for
// FindExists whether the file exists) and the position in this pass.
using TProgressEvent = std::function<void(TCustomFileBuffer& sender, int total, bool& stop,
                                          const std::string& name, int value, int position)>;
using TFolderEvent = std::function<void(TCustomFileBuffer& sender, const std::string& folder)>;
using TNotifyEvent = std::function<void(TCustomFileBuffer& sender)>;
using TFFCNEvent = std::function<void(TCustomFileBuffer& sender, const std::string& folder)>;

// The result of Filter: names with their records, and the show styles it was made for
// (bit n = show style n, bit 5 = the stock).
struct TStringsEx {
    // Both point into the buffer, which keeps each entry in place until it is removed; the
    // view is made again after every removal, so the window holds no copy of 100,000 names.
    struct Item {
        std::string_view path;
        TDataInf* data = nullptr;
        std::string name() const { return std::string(path); }
    };
    std::vector<Item> items;
    uint8_t Styles = 0;
    int Count() const { return int(items.size()); }
};

class TCustomFileBuffer {
public:
    TCustomFileBuffer();
    virtual ~TCustomFileBuffer();
    TCustomFileBuffer(const TCustomFileBuffer&) = delete;
    TCustomFileBuffer& operator=(const TCustomFileBuffer&) = delete;

    virtual void Changed();
    virtual bool FolderChanged(const std::string& folder);
    virtual void UpdateDone(bool notify);
    virtual void Delete(int index);
    virtual void Remove(const std::string& fileName);
    virtual void Clear();
    virtual void LoadFromStream(TMemoryStream& stream) { (void)stream; }
    // Written through out, which may hand the bytes on to a file as they come.
    virtual void SaveToStream(TOutStream& out) { (void)out; }
    void SaveToStream(TMemoryStream& stream) {
        TOutStream out(stream);
        SaveToStream(out);
    }
    virtual void RemoveRemain(const std::string& fileName);
    virtual void AddFiles(const std::vector<std::string>& names, const TProgressEvent& progress);
    virtual int Add(const std::string& fileName);
    // The next file of the cycle; raises the silent abort when the buffer is empty or no
    // registered file can be reached.
    virtual std::string GetNext();
    virtual int ScanFolders(const TFolderEvent& onFolder, const TProgressEvent& progress);

    int FindExists(const TProgressEvent& progress);
    int IndexOf(const std::string& fileName) const { return Files.IndexOf(fileName); }
    int Count() const { return Files.Count(); }
    std::string_view Names(int index) const { return Files.Name(index); }
    TDataInf* DataInf(int index) const;
    bool ValidIndex(int index) const { return Files.ValidIndex(index); }

    void AddFolder(const std::string& folder);
    void AddFolders(const std::vector<std::string>& folders);
    int FolderCount() const { return Monitoring.FolderCount(); }
    const std::string& Folders(int index) const { return Monitoring.Folders(index); }
    void SaveFoldersToStream(TOutStream& out) const;
    // Replaces the main list and Remain with stored names (records are not touched).
    void LoadNameLists(const std::vector<std::string_view>& files,
                       const std::vector<std::string_view>& remain);

    // Partial: the first name containing the text (ASCII case folded); otherwise the first
    // name equal to it. The result stays as it was when nothing matches.
    void FindName(const std::string& text, bool partial, std::string& result) const;

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The bytes a save gathers before they go on to the file: a large buffer is never
    // built whole in memory, and the same small window is written again and again.
    static constexpr size_t kSaveWindow = 256 * 1024;

    void BeginUpdate();
    void EndUpdate(bool notify);
    int UpdateCount() const { return updateCount_; }

    const std::string& Mask() const { return Extention.Mask(); }
    void SetMask(const std::string& mask) { Extention.SetMask(mask); }

    TExtention Extention;
    TMonitoring Monitoring;
    mutable TDataList Files{true};
    TRemainList Remain{true};
    bool RandomMode = true;
    // How rescans of the watched folders register ("/SUB": with sub-folders; "/FME":
    // moving stocked pictures back).
    bool ScanSubFolders = false;
    bool FromStockOnScan = false;
    TNotifyEvent OnChange;
    TFFCNEvent OnChangeDir;

protected:
    // Add, with the record a new name gets made in place by makeRecord (a name already
    // there keeps its own).
    template <class Make> int AddWith(const std::string& fileName, Make&& makeRecord);
    // The draw itself; GetNext of the wallpaper buffer wraps it to record its outcome.
    std::string DrawNext();
    // The bulk additions: one update for all names, progress after each, a stop between
    // two names. True when stopped.
    bool AddBulk(const std::vector<std::string>& names, const TProgressEvent& progress,
                 const std::function<int(const std::string&)>& add);
    int updateCount_ = 0;
};

class TFileBuffer : public TCustomFileBuffer, public TRecordOwner {
public:
    TFileBuffer();
    ~TFileBuffer() override;

    void Changed() override;
    void Delete(int index) override;
    void Clear() override;
    void LoadFromStream(TMemoryStream& stream) override;
    using TCustomFileBuffer::SaveToStream;
    void SaveToStream(TOutStream& out) override;
    std::string GetNext() override;
    int ScanFolders(const TFolderEvent& onFolder, const TProgressEvent& progress) override;

    int AddFileEx(const std::string& fileName, int style, bool setStyle, bool fromStock);
    void AddFilesEx(const std::vector<std::string>& names, int style, bool setStyle, bool fromStock,
                    const TProgressEvent& progress);
    // Registers the files of one folder (its sub-folders too when asked) that are neither
    // registered nor in the stock, with the default show style; returns their names.
    std::vector<std::string> RegisterNewIn(const std::string& folder, bool subFolders,
                                           bool fromStock);
    int AddStock(const std::string& fileName);
    void AddStocks(const std::vector<std::string>& names, const TProgressEvent& progress);
    // Registers the files of a folder (its sub-folders too when asked) as AddFilesEx would,
    // or into the stock as AddStocks would: each folder's files while the next folders are
    // being read. Progress as theirs, folder by folder; a stop ends the reading too.
    void AddFolderFiles(const std::string& folder, bool subFolders, bool toStock, int style,
                        bool setStyle, bool fromStock, const TProgressEvent& progress);
    TDataInf* MoveToStock(const std::string& fileName, TDataInf* data);
    TDataInf* RestoreFromStock(const std::string& fileName, TDataInf* data);
    void ClearFiles();
    void ClearStock();

    TDataInf* Data(int index) const { return DataInf(index); }
    TDataInf* StockData(int index) const;
    int StockCount() const { return Stock.Count(); }
    int IndexOfData(const TDataInf* data) const;
    int IndexOfStockData(const TDataInf* data) const;
    // Replaces the record of a registered name by a copy of data.
    void SetData(int index, const TDataInf& data);

    int Filter(TStringsEx& view, uint8_t styles) const;
    // Total, the main-list files of show style 0..4, and the stock.
    std::array<int32_t, 7> Statistics() const;

    // Drops a registered name from the list (and the cycle) or from the stock; false when
    // it is in neither.
    bool UnregisterName(const std::string& fileName);
    // Called by TDataInf::Unregister: drops the record from its list and destroys it.
    void UnregisterRecord(TDataInf* data) override;

    mutable TDataList Stock{true};
    std::string CurrentFile;
    TDataInf* CurrentData = nullptr;

    static constexpr int32_t kVersion = 0x00010200;

private:
    void ReadCurrentFormat(class TStreamList& list, int blockSize);
};

class TWaveBuffer : public TCustomFileBuffer {
public:
    void LoadFromStream(TMemoryStream& stream) override;
    using TCustomFileBuffer::SaveToStream;
    void SaveToStream(TOutStream& out) override;
    // Plays through the platform's sound player; with wait, returns when it has ended.
    void PlayWave(const std::string& fileName, bool wait);
};

class TTextuerBuffer : public TCustomFileBuffer {
public:
    void LoadFromStream(TMemoryStream& stream) override;
    using TCustomFileBuffer::SaveToStream;
    void SaveToStream(TOutStream& out) override;
};

// The three buffers of the run.
TFileBuffer& WallpaperBuffer();
TWaveBuffer& WaveBuffer();
TTextuerBuffer& TextuerBuffer();

} // namespace muralto
