// The JPEG XL plug-in beside the rest of the process.
#include "LoaderTest.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace muralto {
namespace {

class IfJxlTest : public test::LoaderTest {
protected:
    void SetUp() override {
        test::LoaderTest::SetUp();
        LoadPlugin("ifjxl.spi");
    }
};

// libjxl prints diagnostics of damaged files; they are dropped, while whatever another
// thread writes to standard error meanwhile still arrives. Standard error is a file here,
// written by a thread that never stops while valid and damaged pictures are decoded.
TEST_F(IfJxlTest, AnotherThreadsMessagesArriveDuringADecode) {
    const std::string log = home / "stderr.txt";
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    dup2(file, 2);
    close(file);
    std::atomic<bool> done{false};
    int written = 0;
    std::thread writer([&] {
        for (; !done || written < 1000; ++written) {
            const std::string line = "line " + std::to_string(written) + "\n";
            if (write(2, line.data(), line.size()) != ssize_t(line.size()))
                break;
        }
    });
    int loaded = 0, refused = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& entry : std::filesystem::directory_iterator(Corpus("ifjxl")))
            ++(Load(entry.path()) ? loaded : refused);
    done = true;
    writer.join();
    dup2(saved, 2);
    close(saved);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    const std::string text = test::ReadFile(log);
    std::string expected;
    for (int i = 0; i < written; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(text.find("lib/jxl"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
}

} // namespace
} // namespace muralto
