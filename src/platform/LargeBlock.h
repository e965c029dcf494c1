#pragma once
// A block of memory for pictures and their files, zeroed. A large block is mapped on its
// own and asks for huge pages: a wallpaper-sized block then costs a few page faults
// instead of thousands, comes zeroed from the system instead of being cleared by hand,
// and goes back to the system when it is freed.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace muralto {

class LargeBlock {
public:
    LargeBlock() = default;
    LargeBlock(const LargeBlock& other) {
        Allocate(other.size_);
        if (size_)
            std::memcpy(data_, other.data_, size_);
    }
    LargeBlock(LargeBlock&& other) noexcept
        : data_(other.data_), size_(other.size_), mapped_(other.mapped_) {
        other.data_ = nullptr;
        other.size_ = other.mapped_ = 0;
    }
    LargeBlock& operator=(const LargeBlock&) = delete;
    LargeBlock& operator=(LargeBlock&& other) noexcept {
        if (this != &other) {
            Release();
            std::swap(data_, other.data_);
            std::swap(size_, other.size_);
            std::swap(mapped_, other.mapped_);
        }
        return *this;
    }
    ~LargeBlock() { Release(); }

    // size zeroed bytes in place of what was held; raises std::bad_alloc without memory.
    void Allocate(size_t size) {
        Release();
        if (size == 0)
            return;
        if (size >= kMapped) {
            const size_t length = (size + kHuge - 1) / kHuge * kHuge;
            void* p =
                mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, length, MADV_HUGEPAGE);
            data_ = static_cast<uint8_t*>(p);
            mapped_ = length;
        } else {
            data_ = static_cast<uint8_t*>(std::calloc(size, 1));
            if (!data_)
                throw std::bad_alloc();
        }
        size_ = size;
    }
    // Fewer bytes count from now on (the memory stays until the block goes).
    void Shorten(size_t size) {
        if (size < size_)
            size_ = size;
    }
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    static constexpr size_t kHuge = size_t(2) << 20;
    static constexpr size_t kMapped = size_t(1) << 20;
    void Release() {
        if (mapped_)
            munmap(data_, mapped_);
        else
            std::free(data_);
        data_ = nullptr;
        size_ = mapped_ = 0;
    }
    uint8_t* data_ = nullptr;
    size_t size_ = 0, mapped_ = 0;
};

} // namespace muralto
