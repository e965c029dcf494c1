#pragma once
// How the allocator hands out memory.

namespace muralto {

// For a short-lived process: big blocks come from the heap, freed memory stays there for
// reuse, and the heap takes huge pages, so fewer fresh pages have to be faulted in (a
// large list is built, a HEIC or JPEG XL render decodes, in two thirds of the time). The
// price is a higher peak, as freed frames are not given back. Not for the resident
// program, whose freed pictures should go back to the system.
void ReuseFreedMemory();

// Ends what ReuseFreedMemory began, for a process that stays: the heap grows in small
// steps again, without huge pages, and its freed pages go back to the system.
void EndBulkLoad();

// For the resident program: a block of a megabyte or more is mapped on its own and goes
// back to the system when freed. The allocator would otherwise raise that bound to the
// size of the first such block freed, and the frames of one change's decoding would stay
// in the idle program until the next change.
void GiveBackLargeBlocks();

// Hands the freed pages inside the heap back to the system, not only those at its top: the
// bytes a data load or a change read and dropped lie between blocks that stay, and would
// otherwise be kept by the idle resident program. Costs a walk over the free blocks.
void GiveBackFreedMemory();

} // namespace muralto
