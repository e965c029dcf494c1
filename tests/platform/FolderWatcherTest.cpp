#include "platform/FolderWatcher.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace muralto {
namespace {

// The same folder under two keys ("/p" and "/p/") shares one kernel watch: ending one key
// leaves the other watching.
TEST(FolderWatcher, OneFolderUnderTwoKeys) {
    test::TempDir dir;
    InotifyFolderWatcher watcher;
    const std::string folder = dir / "p";
    std::filesystem::create_directories(folder);
    const int plain = watcher.Watch(folder, false, fcFileName);
    const int slashed = watcher.Watch(folder + "/", false, fcFileName);
    ASSERT_GE(plain, 0);
    ASSERT_GE(slashed, 0);
    watcher.Unwatch(plain);
    test::WriteFile(folder + "/new.bmp", "x");
    EXPECT_TRUE(watcher.Changed().count(slashed)); // queued as the file was made
}

// More events than the kernel queues: every watched folder is reported, to be looked at
// again, instead of the overflow being dropped.
TEST(FolderWatcher, AnOverflowReportsEveryFolder) {
    test::TempDir dir;
    InotifyFolderWatcher watcher;
    std::filesystem::create_directories(dir / "busy");
    std::filesystem::create_directories(dir / "quiet");
    const int busy = watcher.Watch(dir / "busy", false, fcFileName | fcLastWrite);
    const int quiet = watcher.Watch(dir / "quiet", false, fcFileName);
    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    for (int i = 0; i <= limit / 2 + 10; ++i) // a create and a close each
        std::ofstream(dir / ("busy/" + std::to_string(i)));
    const std::set<int> changed = watcher.Changed();
    EXPECT_TRUE(changed.count(busy));
    EXPECT_TRUE(changed.count(quiet));
}

} // namespace
} // namespace muralto
