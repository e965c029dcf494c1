#include "Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace muralto {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHeapAhead = size_t(256) << 20;

// The heap grows by kHeapAhead of address space at a time; the part grown now is marked
// for huge pages, so the records of a large list cost a page fault per 2 MiB instead of
// one per 4 KiB. Address space is not memory: pages are only taken as they are touched.
void AdviseHeapHugePages() {
    // A block larger than what is left at the heap's top makes it grow by the pad.
    void* probe = std::malloc(size_t(1) << 20);
    if (!probe)
        return;
    const auto from = (reinterpret_cast<uintptr_t>(probe) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (to > from) // not when the heap lives elsewhere (a sanitizer's allocator)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(probe);
}

} // namespace

void ReuseFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, int(kHeapAhead));
    AdviseHeapHugePages();
}

void GiveBackLargeBlocks() {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

void GiveBackFreedMemory() {
    malloc_trim(0);
}

} // namespace muralto
