#pragma once
// Loading and saving all data files of the group in use. A data file that fails to load
// is reported and marked: before the next save writes over it, it is kept aside as
// "<name>.damaged", so nothing the user had is lost.
#include "platform/Files.h"
#include "platform/Memory.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace muralto {

class FileLock;

extern const char* const kBufferFileName; // "BUFFERS.MWF"

enum class TDataFileState { NotLoaded, Loaded, Failed };

// What the run knows of the group's data files: how each loaded, and the stamp each had
// when this process last read or wrote it.
struct TDataFileRecords {
    std::map<std::string, TDataFileState> states;
    std::map<std::string, FileStamp> stamps;
};

// Returns one message per data file that failed to load (also shown to the user).
std::vector<std::string> LoadData();
void SaveData();

// The group's data held for one read-modify-write: other processes' writers of the same
// group wait until it ends. Every writer loads (or reloads, see below), changes and saves
// inside one, so no process undoes another's change. The lock is held once per process and
// counted: a change made while one is held (a folder's new pictures registered while a
// dialog or a start-up script holds the data) joins the outer one instead of waiting for
// itself. Taken on the main thread only.
class TDataLock {
public:
    TDataLock();
    ~TDataLock();
    TDataLock(const TDataLock&) = delete;
    TDataLock& operator=(const TDataLock&) = delete;
    // The first of the process: the one that reloads and saves.
    bool Outermost() const { return outermost_; }
    // How many are held now by this process.
    static int Depth();

private:
    bool outermost_ = false;
};

// Loads the data again when another process saved a data file since this one read or
// wrote it; true when it did. Call it holding a TDataLock, before changing anything.
bool ReloadDataIfChanged();
// Whether another process saved a data file since this one read or wrote it: a look at the
// files' stamps alone, without the lock, cheap enough for every timer tick.
bool DataChangedElsewhere();

// One change of the group's data by the running program: locked, made on what is on disk
// now, and saved before another process may write. Inside another change it is part of
// that one, which saves it; what it read and dropped (a reload, a picture, a window's
// lists) goes back to the system then, so the idle program holds only its data.
template <class Change> void ChangeData(Change&& change) {
    TDataLock lock;
    if (lock.Outermost())
        ReloadDataIfChanged();
    change();
    if (lock.Outermost()) {
        SaveData();
        GiveBackFreedMemory();
    }
}

TDataFileState DataFileState(const std::string& fileName);
// Forgets the load state of every data file (a new run or a new group).
void ResetDataFileStates();

class TSetting;

// The settings store's start-up events: the first group when there is none, the notice
// of an old catalogue format.
void PrepareSettingsEvents(TSetting& setting);
// Loads the settings and the group's data; returns the messages of the data files that
// failed to load (already shown).
// onNoUser, when given, is asked for the first group instead of making "Default".
std::vector<std::string> DataStartup(const std::function<void(TSetting&)>& onNoUser = {});
// Saves the data files and settings unless saving is off; reports a failed save and
// answers false for it.
bool DataShutdown();

} // namespace muralto
