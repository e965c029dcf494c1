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
struct Range {
    uintptr_t from = 0, to = 0;
};

Range AdviseHeapHugePages() {
    // A block larger than what is left at the heap's top makes it grow by the pad.
    void* probe = std::malloc(size_t(1) << 20);
    if (!probe)
        return {};
    const auto from = (reinterpret_cast<uintptr_t>(probe) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    std::free(probe);
    if (to <= from) // not when the heap lives elsewhere (a sanitizer's allocator)
        return {};
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    return {from, to};
}

Range hugeHeap;

} // namespace

void ReuseFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, int(kHeapAhead));
    hugeHeap = AdviseHeapHugePages();
}

void EndBulkLoad() {
    // Back to the allocator's own steps (128 KiB) for a long-lived heap.
    mallopt(M_TOP_PAD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    GiveBackLargeBlocks();
    // Huge pages would keep a whole 2 MiB resident for one live block of it, and the
    // kernel would merge the freed pages back into huge ones later.
    if (hugeHeap.to > hugeHeap.from)
        madvise(reinterpret_cast<void*>(hugeHeap.from), hugeHeap.to - hugeHeap.from,
                MADV_NOHUGEPAGE);
    hugeHeap = {};
    malloc_trim(0);
}

void GiveBackLargeBlocks() {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

void GiveBackFreedMemory() {
    malloc_trim(0);
}

} // namespace muralto
