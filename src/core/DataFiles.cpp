#include "DataFiles.h"

#include "decor/DecorKinds.h"

#include "base/Current.h"

#include "CmdParam.h"
#include "InstanceCheck.h"
#include "buffer/MWBuf.h"
#include "buffer/StmList.h"
#include "decor/OptList.h"
#include "effects/EffectList.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "settings/Options.h"

#include <functional>
#include <map>

namespace muralto {

const char* const kBufferFileName = "BUFFERS.MWF";

namespace {

std::map<std::string, TDataFileState>& States() {
    return Current<TDataFileRecords>("the data files").states;
}

// Each data file as this process last read or wrote it.
std::map<std::string, FileStamp>& Stamps() {
    return Current<TDataFileRecords>("the data files").stamps;
}

std::string PrepareDataFolder() {
    const std::string folder = Setting().DataFolder();
    CreateFolder(WritableProgramFolder() + "Data");
    CreateFolders(folder);
    return folder;
}

// The pattern lists and their files, in the order they are loaded and saved.
struct PatternFile {
    const char* fileName;
    TOptionList& list;
};
std::vector<PatternFile> PatternFiles() {
    std::vector<PatternFile> files;
    for (const TPatternKind kind : {pkCalendar, pkDate, pkFileName}) {
        const TDecorKind& row = DecorKindOf(kind);
        files.push_back({row.fileName, row.list()});
    }
    files.push_back({kEffectFileName, EffectList()});
    return files;
}

std::string LoadFailure(const std::string& path, const char* fileName, const std::exception& e) {
    return path + " を読み込めませんでした: " + e.what() +
           "\r\nこのファイルは変更せず、次の保存の前に \"" + fileName +
           ".damaged\" として残します。";
}

// Loads one data file if it exists; a failure is recorded and told, never fatal.
void LoadDataFile(const std::string& folder, const char* fileName,
                  const std::function<void(const std::string&)>& load,
                  std::vector<std::string>& errors) {
    const std::string path = folder + fileName;
    States()[fileName] = TDataFileState::Loaded;
    Stamps()[fileName] = StampOf(path);
    if (!FileExists(path))
        return;
    try {
        load(path);
    } catch (const std::exception& e) {
        States()[fileName] = TDataFileState::Failed;
        errors.push_back(LoadFailure(path, fileName, e));
    }
}

// Before a data file is written over: a file that failed to load is kept aside, and one
// that was never read is not overwritten.
void PrepareOverwrite(const std::string& path, const char* fileName) {
    switch (DataFileState(fileName)) {
    case TDataFileState::Failed:
        KeepAside(path);
        break;
    case TDataFileState::NotLoaded:
        if (FileExists(path))
            throw Exception(path + " は読み込まれていないため、上書き保存しません。");
        break;
    case TDataFileState::Loaded:
        break;
    }
}

void LoadBuffers(const std::string& path) {
    TStreamList outer;
    outer.LoadFromFile(path);
    WallpaperBuffer().LoadFromStream(outer.Streams(0));
    WaveBuffer().LoadFromStream(outer.Streams(1));
    TextuerBuffer().LoadFromStream(outer.Streams(2));
}

} // namespace

TDataFileState DataFileState(const std::string& fileName) {
    const auto found = States().find(fileName);
    return found == States().end() ? TDataFileState::NotLoaded : found->second;
}

void ResetDataFileStates() {
    States().clear();
    Stamps().clear();
}

namespace {

// The process's one hold of the data lock and how many TDataLocks share it.
struct HeldDataLock {
    std::unique_ptr<FileLock> lock;
    int depth = 0;
};
HeldDataLock& Held() {
    // Never destroyed: a lock held by a static of a command lives until the process ends,
    // and the process's end releases it.
    static HeldDataLock& held = *new HeldDataLock;
    return held;
}

} // namespace

TDataLock::TDataLock() {
    HeldDataLock& held = Held();
    if (held.depth == 0) {
        held.lock = std::make_unique<FileLock>(PrepareDataFolder() + ".muralto-lock");
        outermost_ = true;
    }
    ++held.depth;
}

TDataLock::~TDataLock() {
    HeldDataLock& held = Held();
    if (--held.depth == 0)
        held.lock.reset();
}

int TDataLock::Depth() {
    return Held().depth;
}

bool DataChangedElsewhere() {
    const std::string folder = Setting().DataFolder();
    std::vector<const char*> fileNames = {kBufferFileName};
    for (const PatternFile& file : PatternFiles())
        fileNames.push_back(file.fileName);
    for (const char* fileName : fileNames) {
        const auto known = Stamps().find(fileName);
        if (known == Stamps().end() || !(known->second == StampOf(folder + fileName)))
            return true;
    }
    return false;
}

bool ReloadDataIfChanged() {
    const bool changed = DataChangedElsewhere();
    if (changed)
        LoadData();
    return changed;
}

std::vector<std::string> LoadData() {
    std::vector<std::string> errors;
    const std::string folder = PrepareDataFolder();
    for (TCustomFileBuffer* buffer : {static_cast<TCustomFileBuffer*>(&WallpaperBuffer()),
                                      static_cast<TCustomFileBuffer*>(&WaveBuffer()),
                                      static_cast<TCustomFileBuffer*>(&TextuerBuffer())}) {
        buffer->Clear();
        buffer->Monitoring.Clear(); // the load adds its folders back with what they noticed
    }
    LoadDataFile(folder, kBufferFileName, LoadBuffers, errors);
    for (const PatternFile& file : PatternFiles()) {
        file.list.Clear();
        // Items read before a damaged part stay; the file itself is kept aside.
        LoadDataFile(
            folder, file.fileName, [&](const std::string& path) { file.list.LoadFromFile(path); },
            errors);
    }
    SetDefaultDataMode(CommandOptions().DefaultData);
    for (const std::string& error : errors)
        Platform().prompt->ShowError(error);
    return errors;
}

void SaveData() {
    if (Setting().NoSave)
        return;
    const std::string folder = PrepareDataFolder();
    TFileBuffer& wallpapers = WallpaperBuffer();
    wallpapers.Files.SetSorted(true);

    const std::string path = folder + kBufferFileName;
    PrepareOverwrite(path, kBufferFileName);
    RemoveStaleTemporaries(path);
    // The three buffers go to the file as they are written, a window at a time.
    WriteFileStreamed(
        path,
        [&](TOutStream& out) {
            TStreamListWriter outer(out, 3);
            wallpapers.SaveToStream(outer.Next());
            WaveBuffer().SaveToStream(outer.Next());
            TextuerBuffer().SaveToStream(outer.Next());
            outer.Finish();
        },
        TCustomFileBuffer::kSaveWindow);
    States()[kBufferFileName] = TDataFileState::Loaded;
    Stamps()[kBufferFileName] = StampOf(path);
    for (const PatternFile& file : PatternFiles()) {
        const std::string patternPath = folder + file.fileName;
        PrepareOverwrite(patternPath, file.fileName);
        RemoveStaleTemporaries(patternPath);
        // A list without patterns has no file.
        if (file.list.Count() == 0)
            RemoveFile(patternPath);
        else
            file.list.SaveToFile(patternPath);
        States()[file.fileName] = TDataFileState::Loaded;
        Stamps()[file.fileName] = StampOf(patternPath);
    }
    Setting().SaveIfAllowed();
}

void PrepareSettingsEvents(TSetting& setting) {
    setting.OnNoUser = [](TSetting& s) {
        // The first group, until the group form can ask for one.
        s.AddUser("Default", Environment("USER"), "");
    };
    setting.OnVersionUp = [](TSetting&, uint32_t stored) {
        if (stored != 0x01FF0200)
            return;
        Platform().prompt->Inform("β２とFinalβではカタログの互換性がありません。\r"
                                  "全てのカタログを消去します。");
        TExtention catalogues;
        catalogues.SetMask("*.jp_;*.clo");
        for (const std::string& file : ListFiles(WritableProgramFolder(), true))
            if (catalogues.Accepts(file))
                RemoveFile(file);
    };
}

std::vector<std::string> DataStartup(const std::function<void(TSetting&)>& onNoUser) {
    TSetting& setting = Setting();
    PrepareSettingsEvents(setting);
    if (onNoUser)
        setting.OnNoUser = onNoUser;
    try {
        setting.Load();
    } catch (const std::exception& e) {
        // No group, or a settings database that cannot be used: nothing may be saved
        // over it, and the program ends after saying why.
        setting.LoadAborted = true;
        setting.NoSave = true;
        Platform().prompt->ShowError(e.what());
        return {e.what()};
    }
    for (TCustomFileBuffer* buffer : std::initializer_list<TCustomFileBuffer*>{
             &WallpaperBuffer(), &WaveBuffer(), &TextuerBuffer()}) {
        buffer->Monitoring.SetWatchSubTree(CommandOptions().WatchSubFolders);
        buffer->ScanSubFolders = CommandOptions().ScanSubFolders;
        buffer->FromStockOnScan = CommandOptions().FromStock;
    }
    std::vector<std::string> errors = LoadData();
    setting.OnUserChanged = [](TSetting& s, const std::string&) {
        s.Load();
        LoadData();
    };
    return errors;
}

bool DataShutdown() {
    ReleaseSingleInstance();
    try {
        // What other processes saved meanwhile is taken in, never written over.
        if (!Setting().NoSave && !Setting().LoadAborted)
            ChangeData([] {});
        return true;
    } catch (const std::exception& e) {
        Platform().prompt->ShowError(e.what());
        return false;
    }
}

} // namespace muralto
