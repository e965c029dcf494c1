#pragma once
// GIF image data whose LZW codes start wider than giflib allows (a minimum code size of 9
// to 11, which other readers take): the same coding with the same 4,096-entry table, read
// from the data blocks in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gif {

// Moves at past the data blocks that start there and their terminator; false when they run
// past the data.
bool SkipBlocks(const uint8_t* data, size_t size, size_t& at);

class WideLzw {
public:
    // The data blocks from at (just after the code size byte) in data[0, size); a minimum
    // code size from 9 to 11.
    WideLzw(const uint8_t* data, size_t size, size_t at, int minimumCodeSize);
    // The next count pixels; false when the codes break or end before them.
    bool Pixels(uint16_t* out, size_t count);

private:
    int NextCode();
    const uint8_t* data_;
    size_t size_, at_;
    size_t blockLeft_ = 0;
    bool blocksEnded_ = false;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    const int minimum_, clear_, end_;
    int width_, next_, previous_ = -1;
    bool ended_ = false;
    uint16_t prefix_[4096] = {}, suffix_[4096] = {}, first_[4096] = {};
    std::vector<uint16_t> pending_; // a decoded string, last pixel first
};

} // namespace gif
