#include "GifLzw.h"

namespace gif {

bool SkipBlocks(const uint8_t* data, size_t size, size_t& at) {
    while (at < size) {
        const size_t length = data[at++];
        if (length == 0)
            return true;
        if (length > size - at)
            return false;
        at += length;
    }
    return false;
}

WideLzw::WideLzw(const uint8_t* data, size_t size, size_t at, int minimumCodeSize)
    : data_(data), size_(size), at_(at), minimum_(minimumCodeSize), clear_(1 << minimumCodeSize),
      end_(clear_ + 1), width_(minimumCodeSize + 1), next_(clear_ + 2) {
    pending_.reserve(4096);
}

// The next code of width_ bits, least significant bit first across the blocks; -1 when the
// blocks end first.
int WideLzw::NextCode() {
    while (bitCount_ < width_) {
        if (blockLeft_ == 0) {
            if (blocksEnded_ || at_ >= size_ || data_[at_] == 0) {
                blocksEnded_ = true;
                return -1;
            }
            blockLeft_ = data_[at_++];
        }
        if (at_ >= size_)
            return -1;
        bits_ |= uint32_t(data_[at_++]) << bitCount_;
        bitCount_ += 8;
        --blockLeft_;
    }
    const int code = int(bits_ & ((1u << width_) - 1));
    bits_ >>= width_;
    bitCount_ -= width_;
    return code;
}

bool WideLzw::Pixels(uint16_t* out, size_t count) {
    while (count > 0) {
        if (!pending_.empty()) {
            *out++ = pending_.back();
            pending_.pop_back();
            --count;
            continue;
        }
        if (ended_)
            return false;
        const int code = NextCode();
        if (code < 0 || code == end_) {
            ended_ = true;
            return false;
        }
        if (code == clear_) {
            width_ = minimum_ + 1;
            next_ = clear_ + 2;
            previous_ = -1;
            continue;
        }
        if (previous_ < 0) { // the first code after a clear is a pixel of its own
            if (code > clear_)
                return false;
            pending_.push_back(uint16_t(code));
            previous_ = code;
            continue;
        }
        if (code > next_)
            return false;
        // The string of the code, last pixel first; a code not yet in the table is the
        // previous string and that string's own first pixel.
        auto firstOf = [this](int c) { return c < clear_ ? uint16_t(c) : first_[c]; };
        int at = code;
        if (code == next_) {
            pending_.push_back(firstOf(previous_));
            at = previous_;
        }
        while (at > clear_) {
            pending_.push_back(suffix_[at]);
            at = prefix_[at];
        }
        pending_.push_back(uint16_t(at));
        if (next_ < 4096) {
            prefix_[next_] = uint16_t(previous_);
            suffix_[next_] = uint16_t(at); // the first pixel of this code's string
            first_[next_] = firstOf(previous_);
            ++next_;
            if (next_ == (1 << width_) && width_ < 12)
                ++width_;
        }
        previous_ = code;
    }
    return true;
}

} // namespace gif
