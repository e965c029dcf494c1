#include "base/OutStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace muralto {
namespace {

// Keeps what it is given; fails the append it is told to, as a full disk would.
class RecordingSink : public TByteSink {
public:
    explicit RecordingSink(int failingAppend = -1) : failingAppend_(failingAppend) {}
    void Append(std::string_view bytes) override {
        if (appends_++ == failingAppend_)
            throw std::runtime_error("disk full");
        bytes_.append(bytes);
    }
    void Overwrite(uint64_t at, std::string_view bytes) override {
        bytes_.replace(size_t(at), bytes.size(), bytes);
    }
    std::string bytes_;

private:
    int failingAppend_;
    int appends_ = 0;
};

// Many appends through the writing thread arrive in order, with an overwrite of bytes
// appended just before it; a failing sink's error reaches the writer, and nothing waits
// for ever after it.
TEST(OutStream, WriteBehindKeepsTheOrderAndReportsTheSinksFailure) {
    RecordingSink sink;
    std::string expected;
    {
        TWriteBehind behind(sink);
        for (int i = 0; i < 500; ++i) {
            const std::string piece = std::to_string(i) + ",";
            behind.Append(piece);
            expected += piece;
        }
        behind.Overwrite(expected.size() - 4, "X");
        expected[expected.size() - 4] = 'X';
        behind.Finish();
    }
    EXPECT_EQ(sink.bytes_, expected);

    RecordingSink failing(3);
    TWriteBehind behind(failing);
    const auto writeAll = [&] {
        for (int i = 0; i < 50; ++i)
            behind.Append("abc");
        behind.Finish();
    };
    EXPECT_THROW(writeAll(), std::runtime_error);
    EXPECT_THROW(behind.Finish(), std::runtime_error);
}

} // namespace
} // namespace muralto
