#pragma once
// How the allocator hands out memory.

namespace muralto {

// For a short-lived process that builds large lists: big blocks come from the heap, freed
// memory stays there for reuse, and the heap takes huge pages, so fewer fresh pages have
// to be faulted in. Not for the resident program, whose freed pictures should go back to
// the system.
void ReuseFreedMemory();

// For rendering and for the resident program: a block of a megabyte or more is mapped on
// its own and goes back to the system when freed. The allocator would otherwise raise
// that bound to the size of the first such block freed, and a decoder's frames freed
// before the next large block is made would stay in the process (a 12-MP HEIC render held
// 40 MB more at its peak).
void GiveBackLargeBlocks();

} // namespace muralto
