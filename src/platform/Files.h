#pragma once
// Whole-file reads and writes. A write never leaves half a file: the bytes go to a
// temporary file in the same folder, are flushed to disk and renamed over the old file.
#include "base/OutStream.h"
#include "platform/LargeBlock.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace muralto {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::string& path); // throws FileError
// The same straight into a block (a picture file: no copy on the way); throws FileError,
// or std::bad_alloc without memory.
void ReadFileInto(const std::string& path, LargeBlock& bytes);
// Up to the first count bytes of a file; empty when it cannot be read.
std::string ReadFileHead(const std::string& path, size_t count);
// A file written whole or not at all: the bytes go to a temporary file beside it, which
// takes its place on Commit, once on the disk. Dropped before, the temporary file goes and
// the file stays as it was. mode: the new file's permissions (-1: those of the file
// replaced, or 0644). Throws FileError.
class TAtomicFile : public TByteSink {
public:
    explicit TAtomicFile(const std::string& path, int mode = -1);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    void Append(std::string_view bytes) override;
    // Pieces written one after another without joining them.
    void Append(const std::vector<std::string_view>& pieces);
    void Overwrite(uint64_t at, std::string_view bytes) override;
    void Commit();

private:
    [[noreturn]] void Fail(int error);
    static constexpr uint64_t kStartWriteBack = uint64_t(1) << 20;
    std::string path_;
    std::string temp_;
    int mode_;
    int fd_ = -1;
    uint64_t appended_ = 0;  // bytes written so far
    uint64_t startedTo_ = 0; // where the disk writing asked for so far ends
};

// A file written by write through an output stream, a window of windowSize bytes at a
// time, each handed to the disk by a thread of its own while the next is made; it takes
// the old file's place once whole on the disk, as WriteFileAtomically's does.
void WriteFileStreamed(const std::string& path, const std::function<void(TOutStream&)>& write,
                       size_t windowSize);                                 // throws FileError
void WriteFileAtomically(const std::string& path, std::string_view bytes); // throws FileError
// The same for a file made of pieces, written one after another without joining them.
// mode: the new file's permissions (-1: those of the file replaced, or 0644).
void WriteFileAtomically(const std::string& path, const std::vector<std::string_view>& pieces,
                         int mode = -1);
// Renames a file that failed to load to "<name>.damaged" ("<name>.N.damaged" when that
// exists) and returns the new path; empty when there was nothing to move.
std::string KeepAside(const std::string& path);
bool RemoveFile(const std::string& path);
// Removes the temporary files a killed WriteFileAtomically of `path` left behind
// (".<name>.XXXXXX" beside it). Only for a caller that holds the file's lock, so no other
// writer is in the middle of one.
void RemoveStaleTemporaries(const std::string& path);

// An exclusive advisory lock on a lock file of ours, held while the object lives; other
// processes taking the same lock wait, at most waitMilliseconds. The holder's process id
// is written into the file, so one that waited in vain can say who holds it. Throws
// FileError when the file cannot be made or the time ran out, and EAbort when a
// termination signal came meanwhile.
class FileLock {
public:
    static constexpr int kDefaultWaitMs = 30000;
    explicit FileLock(const std::string& lockFile, int waitMilliseconds = kDefaultWaitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// What identifies one version of a file on disk: replaced or rewritten, it differs.
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
// Whether two paths reach the same file (links and other spellings included).
bool SameFile(const std::string& a, const std::string& b);
// Moves a file or folder to the desktop's Trash; false when that failed.
bool MoveToTrash(const std::string& path);

} // namespace muralto
