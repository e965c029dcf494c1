/*
 * Reads and writes whole files with POSIX calls, reporting failures as FileError. Reads go through
 * a descriptor owner that closes on every exit. Writes go through TAtomicFile: it fills a mkostemp
 * temporary beside the target, and on Commit sets its mode, fsyncs, closes and renames it over the
 * path, so the path names either the old file or the new one. WriteFileAtomically and
 * WriteFileStreamed drive that construct, Append, Commit order. FileLock serialises writers across
 * processes with flock, and StampOf and SameFile tell file versions and identities apart.
 */
#include "Files.h"

#include "Paths.h"

#include "FolderListing.h"
#include "Signals.h"
#include "base/Errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace muralto {

namespace {

// Joins a path and the system's text for an errno value; every FileError message here that comes
// from a failed call is built this way.
std::string Describe(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Owns a file descriptor and closes it when dropped unless release() handed it on. It can be moved
// but not copied, so the descriptor OpenRegularFile returns is closed once, by its final owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    // Takes the other's descriptor and leaves it -1, so the moved-from object's destructor closes
    // nothing.
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    // Negative means nothing is owned, which is also what a failed open() stores here.
    int fd_;
};

} // namespace

// Reads until count bytes are in, or read reports end of file or an error, retrying reads a signal
// interrupted. A shorter file gives fewer bytes: count 16 on a 10-byte file returns 10.
std::string ReadFileHead(const std::string& path, size_t count) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return {};
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
        const ssize_t n = read(fd.get(), bytes.data() + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    // Drops the unfilled tail, so only bytes actually read are returned.
    bytes.resize(got);
    return bytes;
}

namespace {

// A regular file opened for reading, and its size; raises FileError otherwise.
Descriptor OpenRegularFile(const std::string& path, size_t& size) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw FileError(Describe(path, errno));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0)
        throw FileError(Describe(path, errno));
    // A folder, pipe or device is refused; only a regular file's st_size gives the size its
    // callers reserve or allocate.
    if (!S_ISREG(st.st_mode))
        throw FileError(path + ": not a regular file");
    size = size_t(st.st_size);
    return fd;
}

// The next bytes of an open file, up to count; 0 at its end. Raises FileError.
size_t ReadSome(const Descriptor& fd, const std::string& path, void* out, size_t count) {
    // Loops only to retry a read a signal interrupted; any other error throws, and a short count
    // is returned as is for the caller to loop on.
    for (;;) {
        const ssize_t n = read(fd.get(), out, count);
        if (n >= 0)
            return size_t(n);
        if (errno != EINTR)
            throw FileError(Describe(path, errno));
    }
}

} // namespace

// Reserves the size fstat reported, then appends 64 KiB chunks until read returns 0, so a file
// whose size changed meanwhile is still read to its end.
std::string ReadWholeFile(const std::string& path) {
    size_t size = 0;
    const Descriptor fd = OpenRegularFile(path, size);
    std::string bytes;
    bytes.reserve(size);
    char buffer[1 << 16];
    while (const size_t n = ReadSome(fd, path, buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

// The spare byte means a read that fills the whole file has not yet proved end of file. For a
// 1000-byte file: capacity 1001, the first read gets 1000, the next returns 0, and the block is
// shortened to 1000.
void ReadFileInto(const std::string& path, LargeBlock& bytes) {
    size_t size = 0;
    const Descriptor fd = OpenRegularFile(path, size);
    // One byte more than the file's size, so a file that grew meanwhile is noticed.
    size_t capacity = size + 1, got = 0;
    bytes.Allocate(capacity);
    for (;;) {
        // If that file grew to 1500 bytes, a read fills the spare byte and got reaches 1001; a new
        // block of 2002 takes the 1001 bytes read so far and replaces the old one, and reading
        // goes on.
        if (got == capacity) { // it did grow: a larger block, and read on
            LargeBlock larger;
            larger.Allocate(capacity * 2);
            std::memcpy(larger.data(), bytes.data(), got);
            bytes = std::move(larger);
            capacity *= 2;
        }
        const size_t n = ReadSome(fd, path, bytes.data() + got, capacity - got);
        if (n == 0)
            break;
        got += n;
    }
    // Drops the spare byte and any unfilled part of a doubled block.
    bytes.Shorten(got);
}

// The temporary is named after the file with a leading dot and six characters mkostemp fills in,
// beside the target so the final rename stays on one file system. A failure throws, so a
// constructed TAtomicFile always has an open descriptor.
TAtomicFile::TAtomicFile(const std::string& path, int mode)
    : path_(path), temp_(FolderOf(path) + "." + NameOf(path) + ".XXXXXX"), mode_(mode) {
    // mkostemp rewrites the XXXXXX in temp_ in place, so temp_ holds the real name afterwards.
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw FileError(Describe(path_, errno));
}

TAtomicFile::~TAtomicFile() {
    if (fd_ >= 0) { // not committed: the file stays as it was
        close(fd_);
        unlink(temp_.c_str());
    }
}

// Closes and removes the temporary before throwing. fd_ becomes -1, so the destructor does nothing
// more and later Append, Overwrite or Commit calls throw EBADF.
void TAtomicFile::Fail(int error) {
    if (fd_ >= 0)
        close(std::exchange(fd_, -1));
    unlink(temp_.c_str());
    throw FileError(Describe(path_, error));
}

void TAtomicFile::Append(std::string_view bytes) {
    Append(std::vector<std::string_view>{bytes});
}

// next is the first piece not fully written and skip is how many of its bytes are already out;
// each round rebuilds a batch of at most IOV_MAX pieces from there.
void TAtomicFile::Append(const std::vector<std::string_view>& pieces) {
    if (fd_ < 0)
        throw FileError(Describe(path_, EBADF));
    // Many pieces at a time (the rows of a bitmap, say), continuing where a short write
    // stopped.
    std::vector<iovec> batch;
    for (size_t next = 0, skip = 0; next < pieces.size();) {
        batch.clear();
        for (size_t i = next; i < pieces.size() && batch.size() < IOV_MAX; ++i) {
            const size_t from = i == next ? skip : 0;
            // iovec's base pointer is not const although writev only reads from it, hence the
            // cast.
            batch.push_back({const_cast<char*>(pieces[i].data()) + from, pieces[i].size() - from});
        }
        const ssize_t n = writev(fd_, batch.data(), int(batch.size()));
        if (n < 0) {
            // An interrupted writev wrote nothing, so the loop rebuilds the same batch and tries
            // again.
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        appended_ += uint64_t(n);
        // Pieces of 3, 4 and 5 bytes with a writev that writes 5: written is 5, piece 0 is done
        // leaving 2, piece 1 needs 4, so next is 1 and skip is 2, and the next batch starts 2
        // bytes into piece 1.
        size_t written = size_t(n) + skip;
        while (next < pieces.size() && written >= pieces[next].size()) {
            written -= pieces[next].size();
            ++next;
        }
        skip = written;
    }
    // A large file starts on its way to the disk while the rest is made, so the wait for
    // it at Commit is short. Only a hint: a failure here shows again at the fsync.
    if (appended_ - startedTo_ >= kStartWriteBack) {
        sync_file_range(fd_, off_t(startedTo_), off_t(appended_ - startedTo_),
                        SYNC_FILE_RANGE_WRITE);
        startedTo_ = appended_;
    }
}

// pwrite leaves the file offset where it was, so later Appends still continue at the end;
// appended_ is unchanged because no bytes are added.
void TAtomicFile::Overwrite(uint64_t at, std::string_view bytes) {
    if (fd_ < 0)
        throw FileError(Describe(path_, EBADF));
    while (!bytes.empty()) {
        const ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        bytes.remove_prefix(size_t(n));
        at += uint64_t(n);
    }
}

// The order matters: mode and fsync first, so the data is on disk before the rename makes it
// visible. The close is checked because close can report a write error. Any failure goes through
// Fail, which removes the temporary; on success fd_ is already -1, so the destructor removes
// nothing.
void TAtomicFile::Commit() {
    if (fd_ < 0)
        throw FileError(Describe(path_, EBADF));
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat old {};
    // mkostemp makes the temporary 0600, so the mode is always set. With mode_ -1, the replaced
    // file's bits are copied, 07777 keeping setuid, setgid and sticky too, and a missing file
    // gives 0644.
    const mode_t mode = mode_ >= 0                       ? mode_t(mode_)
                        : stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                         : 0644;
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0)
        Fail(errno);
    if (close(std::exchange(fd_, -1)) != 0 || rename(temp_.c_str(), path_.c_str()) != 0)
        Fail(errno);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    WriteFileAtomically(path, std::vector<std::string_view>{bytes});
}

void WriteFileAtomically(const std::string& path, const std::vector<std::string_view>& pieces,
                         int mode) {
    TAtomicFile file(path, mode);
    file.Append(pieces);
    file.Commit();
}

// Each step feeds the next: write fills out, Flush passes the last window on, behind.Finish()
// completes the writes given to behind, and only then does Commit rename the file. If anything
// throws before Commit, file's destructor removes the temporary and the old file stays.
void WriteFileStreamed(const std::string& path, const std::function<void(TOutStream&)>& write,
                       size_t windowSize) {
    TAtomicFile file(path);
    TWriteBehind behind(file);
    TMemoryStream window;
    TOutStream out(window, behind, windowSize);
    write(out);
    out.Flush();
    behind.Finish();
    file.Commit();
}

// Compares device and inode, so hard links, symbolic links (stat follows them) and other spellings
// of one path match; false when either path cannot be stat'ed.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// With a.cfg.damaged and a.cfg.2.damaged present, a.cfg becomes a.cfg.3.damaged, so an earlier
// damaged copy is not reused.
std::string KeepAside(const std::string& path) {
    if (!FileExists(path))
        return {};
    std::string target = path + ".damaged";
    for (int n = 2; FileExists(target); ++n)
        target = path + "." + std::to_string(n) + ".damaged";
    if (rename(path.c_str(), target.c_str()) != 0)
        throw FileError(Describe(path, errno));
    return target;
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

// For /d/pic.png the prefix is .pic.png., so .pic.png.a1B2c3 is removed but .pic.png.bak (wrong
// length) and any folder are left.
void RemoveStaleTemporaries(const std::string& path) {
    // mkostemp's six characters are letters and digits.
    const std::string prefix = "." + NameOf(path) + ".";
    for (const FolderEntry& e : ListFolder(FolderOf(path))) {
        if (e.folder || e.name.size() != prefix.size() + 6 || e.name.rfind(prefix, 0) != 0)
            continue;
        const std::string tail = e.name.substr(prefix.size());
        if (std::all_of(tail.begin(), tail.end(),
                        [](unsigned char c) { return std::isalnum(c) != 0; }))
            RemoveFile(FolderOf(path) + e.name);
    }
}

// Retries a non-blocking flock with pauses of 1, 2, 4, 8, 16, 32, then 50 ms each, until it
// succeeds, the deadline passes or termination is requested.
FileLock::FileLock(const std::string& lockFile, int waitMilliseconds) {
    fd_ = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw FileError(Describe(lockFile, errno));
    // Polled rather than blocking, so the wait is bounded and a signal ends it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    int pause = 1;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // fd_ is closed by hand before each throw, since a constructor that throws gets no
        // destructor call.
        if (error != EWOULDBLOCK && error != EINTR) {
            close(fd_);
            throw FileError(Describe(lockFile, error));
        }
        if (TerminationRequested()) {
            close(fd_);
            throw EAbort();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The zeroed buffer keeps the pid text terminated; strtol gives 0 for an empty or
            // unreadable file, which falls back to "another process". The wait is shown in whole
            // seconds, so 30000 ms reads 30.
            char holder[32] = {};
            [[maybe_unused]] const ssize_t n = pread(fd_, holder, sizeof holder - 1, 0);
            close(fd_);
            const long pid = std::strtol(holder, nullptr, 10);
            throw FileError(lockFile + ": held by " +
                            (pid > 0 ? "process " + std::to_string(pid) : "another process") +
                            " for over " + std::to_string(waitMilliseconds / 1000) +
                            " s (a window of Muralto left open?); nothing was changed");
        }
        usleep(useconds_t(pause) * 1000);
        pause = std::min(pause * 2, 50);
    }
    // Written only once the lock is held, after truncating, so a shorter pid leaves no digits of
    // the last holder's; a failure is ignored because the pid only feeds that message.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t n = pwrite(fd_, pid.data(), pid.size(), 0);
    }
}

FileLock::~FileLock() {
    close(fd_); // releases the lock
}

// A missing or unreadable path gives the default stamp with exists false. The time is in
// nanoseconds: 5 s and 20 ns give 5000000020.
FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, static_cast<unsigned long long>(st.st_size),
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

} // namespace muralto

namespace muralto {

bool RenameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

// False without trying when the path names neither a file nor a folder.
bool MoveToTrash(const std::string& path) {
    if (!FileExists(path) && !FolderExists(path))
        return false;
    // The Trash lives in the user's data folder, which a fresh account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(QString::fromStdString(path));
}

} // namespace muralto
