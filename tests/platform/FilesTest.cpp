#include "platform/Files.h"

#include "TestSupport.h"
#include "base/Errors.h"
#include "platform/Signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace muralto {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(Files, AtomicWriteReplacesWholeFile) {
    TempDir dir;
    const std::string path = dir / "data.bin";
    WriteFile(path, "old content");
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadFile(path), "new");

    // A file written a part at a time and left before Commit (its writer raised on the
    // way) changes nothing and leaves no temporary file.
    {
        TAtomicFile unfinished(path);
        unfinished.Append("half of a ");
    }
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A save killed between writing and renaming leaves ".<name>.XXXXXX"; the next save of
// that file removes such leftovers, and nothing else.
TEST(Files, StaleTemporariesOfOneFileAreRemoved) {
    TempDir dir;
    const std::string path = dir / "BUFFERS.MWF";
    const std::vector<std::string> stale = {".BUFFERS.MWF.Ab12Cd", ".BUFFERS.MWF.zzzzzz"};
    const std::vector<std::string> others = {"BUFFERS.MWF",        "BUFFERS.MWF.damaged",
                                             ".BUFFERS.MWF.keep",  ".BUFFERS.MWF.Ab12C!",
                                             ".EFFECT.MWF.Ab12Cd", "BUFFERS.MWF.Ab12Cd"};
    for (const auto& name : stale)
        WriteFile(dir / name, "half");
    for (const auto& name : others)
        WriteFile(dir / name, "kept");
    RemoveStaleTemporaries(path);
    for (const auto& name : stale)
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : others)
        EXPECT_EQ(ReadFile(dir / name), "kept") << name;
}

// A write that fails part way (here: the file-size limit, as a full disk would) leaves
// the previous file byte for byte, and no temporary file behind.
TEST(Files, FailedWriteLeavesPreviousFile) {
    TempDir dir;
    const std::string path = dir / "data.bin";
    WriteFile(path, "previous");
    const auto writeUnderLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileAtomically(path, std::string(1000, 'x'));
        } catch (const FileError&) {
            std::_Exit(3);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFile(path), "previous");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, KeepAsideNumbersLaterCopies) {
    TempDir dir;
    const std::string path = dir / "BUFFERS.MWF";
    WriteFile(path, "one");
    EXPECT_EQ(KeepAside(path), path + ".damaged");
    WriteFile(path, "two");
    EXPECT_EQ(KeepAside(path), path + ".2.damaged");
    EXPECT_EQ(ReadFile(path + ".damaged"), "one");
    EXPECT_EQ(ReadFile(path + ".2.damaged"), "two");
    EXPECT_EQ(KeepAside(path), "");
}

TEST(Files, ReadingAFolderOrMissingFileRaises) {
    TempDir dir;
    EXPECT_THROW(ReadWholeFile(dir / "missing"), FileError);
    EXPECT_THROW(ReadWholeFile(dir.Path()), FileError);
}

// Another process holds the lock: the wait ends after its time with the holder named, at
// once on a termination signal, and the lock is taken as soon as the holder is gone.
TEST(Files, LockWaitIsBoundedAndEndsOnASignal) {
    TempDir dir;
    const std::string path = dir / "lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        FileLock lock(path);
        [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    try {
        FileLock lock(path, 200);
        ADD_FAILURE() << "the lock was taken twice";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("process " + std::to_string(holder)),
                  std::string::npos)
            << e.what();
    }
    SetTerminationRequested(true);
    EXPECT_THROW(FileLock(path, 60000), EAbort);
    SetTerminationRequested(false);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_NO_THROW(FileLock(path, 1000));
    close(ready[0]);
    close(ready[1]);
}

} // namespace
} // namespace muralto
