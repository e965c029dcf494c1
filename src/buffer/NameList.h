#pragma once
// A list of unique file names, each with an object, either kept sorted or in the order the
// names were added. The order is a list of blocks of at most a few hundred entries and the
// names are found through an open-addressing hash, so indexing, look-up, insertion and
// deletion never touch more than one block, and a folder scan appending names in order
// costs one hash insertion and one push per name. A name is kept once, however many lists
// hold it: the registered files and the names left in the cycle share their bytes. A name
// new to every list is kept in one block with the entry holding it and its object (a
// registered file's record), so a file costs one allocation.
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace muralto {

struct NoObject {};

// The hash the name lists find names by: a word at a time with a final mix, so every bit
// of the name reaches the low bits a table is indexed by.
inline size_t NameHash(std::string_view name) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    if (i < name.size())
        std::memcpy(&tail, name.data() + i, name.size() - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return size_t(h);
}

// A name's bytes with their length, hash and a count of the lists holding it, in one
// block, which may have room after the bytes for the first holder's entry; the block goes
// when its last holder does. Lists are used from one thread at a time, so the count is a
// plain one.
class TSharedName {
public:
    TSharedName() = default;
    TSharedName(std::string_view text, size_t hash) : TSharedName(text, hash, 0, 1) {}
    // With room for an object of that size and alignment after the bytes (see Room).
    TSharedName(std::string_view text, size_t hash, size_t room, size_t align) {
        if (text.size() > INT32_MAX)
            throw std::length_error("a name longer than 2 GiB");
        if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            throw std::invalid_argument("room aligned beyond the allocator's alignment");
        const size_t bytes = room ? RoomOffset(text.size(), align) + room : TextEnd(text.size());
        block_ = new (::operator new(bytes)) Block{1, uint32_t(text.size()), room != 0, hash};
        std::memcpy(block_->Text(), text.data(), text.size());
        block_->Text()[text.size()] = 0;
    }
    TSharedName(const TSharedName& other) noexcept : block_(other.block_) {
        if (block_)
            ++block_->holders;
    }
    TSharedName(TSharedName&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    TSharedName& operator=(TSharedName other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~TSharedName() {
        if (block_ && --block_->holders == 0)
            ::operator delete(block_);
    }

    std::string_view View() const {
        return block_ ? std::string_view(block_->Text(), block_->size) : std::string_view();
    }
    operator std::string_view() const { return View(); }
    size_t Hash() const { return block_ ? block_->hash : NameHash({}); }
    // Where the name's block lies, for fetching it ahead of reading it; read nothing.
    const void* Where() const { return block_; }
    // Where the room made with the name starts; null for a name made without.
    void* Room(size_t align) const {
        return block_ && block_->room
                   ? reinterpret_cast<char*>(block_) + RoomOffset(block_->size, align)
                   : nullptr;
    }

private:
    static size_t TextEnd(size_t size) { return sizeof(Block) + size + 1; }
    static size_t RoomOffset(size_t size, size_t align) {
        return (TextEnd(size) + align - 1) / align * align;
    }
    struct Block {
        uint32_t holders;
        uint32_t size : 31;
        uint32_t room : 1;
        size_t hash;
        char* Text() { return reinterpret_cast<char*>(this + 1); }
    };
    Block* block_ = nullptr;
};

template <class T = NoObject> class TNameList {
    struct Entry {
        TSharedName name;
        uint64_t seq = 0; // the order of an unsorted list
        T object{};
        size_t hash() const { return name.Hash(); }
    };
    using Block = std::vector<Entry*>;
    static constexpr size_t kBlockMax = 512;

public:
    explicit TNameList(bool sorted = true) : sorted_(sorted) {}
    TNameList(const TNameList&) = delete;
    TNameList& operator=(const TNameList&) = delete;
    ~TNameList() { Clear(); }

    int Count() const { return int(count_); }
    bool Empty() const { return count_ == 0; }
    bool Sorted() const { return sorted_; }
    bool ValidIndex(int index) const { return index >= 0 && index < Count(); }

    std::string_view Name(int index) const { return At(index)->name; }
    // The name as held, for another list to hold without a copy; null when absent.
    const TSharedName* Shared(std::string_view name) const {
        const Entry* entry = Lookup(name);
        return entry ? &entry->name : nullptr;
    }
    T& Object(int index) { return At(index)->object; }
    const T& Object(int index) const { return At(index)->object; }

    int IndexOf(std::string_view name) const {
        const Entry* entry = Lookup(name);
        return entry ? PositionOf(entry) : -1;
    }
    bool Contains(std::string_view name) const { return Lookup(name) != nullptr; }
    T* Find(std::string_view name) {
        Entry* entry = Lookup(name);
        return entry ? &entry->object : nullptr;
    }

    // Inserts a name that is not yet present: at its sorted place, or at the end of an
    // unsorted list. Returns the index and whether it was added; a present name keeps its
    // object and the given one is dropped.
    std::pair<int, bool> Add(std::string_view name) {
        return AddMade(name, [](T&) {});
    }
    std::pair<int, bool> Add(std::string_view name, T object) {
        return AddMade(name, [&](T& made) { made = std::move(object); });
    }
    // As Add, the object made in place: make is given a new entry's value-initialised
    // object (a present name's is left alone). Should make raise, nothing is added. held,
    // when given, is set to the name as this list holds it, for another list to hold.
    template <class Make>
    std::pair<int, bool> AddMade(std::string_view name, Make&& make,
                                 const TSharedName** held = nullptr) {
        const size_t hash = NameHash(name);
        if (Entry* present = Lookup(name, hash)) {
            if (held)
                *held = &present->name;
            return {PositionOf(present), false};
        }
        TSharedName shared(name, hash, sizeof(Entry), alignof(Entry));
        void* room = shared.Room(alignof(Entry));
        Entry* entry = Made(new (room) Entry{std::move(shared), nextSeq_++}, make);
        if (held)
            *held = &entry->name;
        return {Place(entry), true};
    }
    // As Add, holding a name another list holds.
    std::pair<int, bool> Add(const TSharedName& name, T object = T{}) {
        if (Entry* present = Lookup(name.View(), name.Hash()))
            return {PositionOf(present), false};
        Entry* entry = new (pool_.Take()) Entry{name, nextSeq_++, std::move(object)};
        return {Place(Made(entry, [](T&) {})), true};
    }

    // As Add, for callers that need no index.
    bool Insert(std::string_view name, T object = T{}) {
        return Add(name, std::move(object)).second;
    }
    bool Insert(const TSharedName& name, T object = T{}) {
        return Add(name, std::move(object)).second;
    }

    void Delete(int index) {
        auto [block, offset] = Locate(index);
        Entry* entry = blocks_[block][offset];
        blocks_[block].erase(blocks_[block].begin() + std::ptrdiff_t(offset));
        if (blocks_[block].empty())
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(block));
        else
            MergeSmall(block);
        --count_;
        Touched(block);
        Unhash(entry);
        Destroy(entry);
    }

    bool Remove(std::string_view name) {
        const int index = IndexOf(name);
        if (index < 0)
            return false;
        Delete(index);
        return true;
    }

    // Takes the object out and deletes the entry.
    T Take(int index) {
        T object = std::move(At(index)->object);
        Delete(index);
        return object;
    }

    // A hint that a name of this NameHash will be looked up soon: its slot of the hash is
    // fetched into the cache meanwhile. A bulk registration asks a few names ahead, so it
    // rarely waits for memory.
    void Prefetch(size_t hash) const {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // Room for that many names in all, so a bulk registration does not rehash.
    void Reserve(int count) {
        if (size_t(std::max(count, 0)) * 2 > slots_.size())
            Rehash(size_t(count) * 2);
    }

    void Clear() {
        for (auto& block : blocks_)
            for (Entry* entry : block)
                Destroy(entry);
        blocks_.clear();
        starts_.clear();
        startsValid_ = 0;
        slots_.clear();
        count_ = 0;
        pool_.Release();
    }

    void Swap(TNameList& other) {
        std::swap(sorted_, other.sorted_);
        blocks_.swap(other.blocks_);
        starts_.swap(other.starts_);
        std::swap(startsValid_, other.startsValid_);
        slots_.swap(other.slots_);
        std::swap(count_, other.count_);
        std::swap(nextSeq_, other.nextSeq_);
        std::swap(pool_, other.pool_);
    }

    // Switching sorting on orders the names; switching it off keeps the present order and
    // appends later names.
    void SetSorted(bool sorted) {
        if (sorted == sorted_)
            return;
        std::vector<Entry*> entries;
        entries.reserve(count_);
        for (auto& block : blocks_)
            entries.insert(entries.end(), block.begin(), block.end());
        auto less = [](const Entry* a, const Entry* b) {
            return NameLess(a->name.View(), b->name.View());
        };
        // A list loaded from its file comes in order already: one pass tells.
        if (sorted && !std::is_sorted(entries.begin(), entries.end(), less))
            std::sort(entries.begin(), entries.end(), less);
        // The sequence orders an unsorted list only; a sorted one never reads it.
        if (!sorted) {
            for (size_t i = 0; i < entries.size(); ++i)
                entries[i]->seq = i;
            nextSeq_ = entries.size();
        }
        sorted_ = sorted;
        blocks_.clear();
        for (size_t i = 0; i < entries.size(); i += kBlockMax / 2)
            blocks_.emplace_back(entries.begin() + std::ptrdiff_t(i),
                                 entries.begin() +
                                     std::ptrdiff_t(std::min(entries.size(), i + kBlockMax / 2)));
        startsValid_ = 0;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        names.reserve(count_);
        ForEach([&](std::string_view name, const T&) { names.emplace_back(name); });
        return names;
    }

    // Visits the entries in list order, with each name as a TSharedName (a string_view to
    // read, or a name for another list to hold).
    template <class F> void ForEach(F&& visit) const {
        for (const auto& block : blocks_)
            VisitBlock(block, [&](const Entry* entry) { visit(entry->name, entry->object); });
    }
    template <class F> void ForEach(F&& visit) {
        for (auto& block : blocks_)
            VisitBlock(block, [&](Entry* entry) { visit(entry->name, entry->object); });
    }

private:
    // The entries of a block in order. Entries lie wherever they were made, which for a
    // list added to over the years is all over memory: each is fetched a few entries
    // ahead, and its name's bytes once the entry has come, so a walk rarely waits.
    template <class E, class F> static void VisitBlock(const std::vector<E*>& block, F&& visit) {
        constexpr size_t kAhead = 8;
        const size_t n = block.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(block[i + kAhead]);
            if (i + kAhead / 2 < n)
                __builtin_prefetch(block[i + kAhead / 2]->name.Where());
            visit(block[i]);
        }
    }

    // A new entry given its object, then found by the hash; one whose object could not be
    // made is destroyed again.
    template <class Make> Entry* Made(Entry* entry, Make&& make) {
        try {
            make(entry->object);
            if ((count_ + 1) * 2 > slots_.size())
                Rehash(std::max<size_t>(slots_.size() * 2, 16));
        } catch (...) {
            Destroy(entry);
            throw;
        }
        Hash(entry);
        return entry;
    }

    // An entry made in its name's block goes with the name's last holder; one beside a
    // name another list holds goes back to the pool at once.
    void Destroy(Entry* entry) {
        const bool inNameBlock = entry == entry->name.Room(alignof(Entry));
        TSharedName name = std::move(entry->name);
        entry->~Entry();
        if (!inNameBlock)
            pool_.Give(entry);
    }

    // The room of entries beside names other lists hold, taken from chunks of many, so
    // the cycle's list of a large collection is not one allocation per name. Freed room
    // is kept for the next entry; the chunks go with the list, or when it is cleared.
    class Pool {
    public:
        void* Take() {
            if (!free_) {
                auto& chunk = chunks_.emplace_back(std::make_unique<Room[]>(kChunk));
                for (size_t i = kChunk; i-- > 0;)
                    Give(&chunk[i]);
            }
            Room* room = free_;
            free_ = room->next;
            return room;
        }
        void Give(void* storage) { free_ = new (storage) Room{free_}; }
        void Release() {
            chunks_.clear();
            free_ = nullptr;
        }

    private:
        static constexpr size_t kChunk = 256;
        union Room {
            Room* next;
            alignas(Entry) unsigned char bytes[sizeof(Entry)];
        };
        std::vector<std::unique_ptr<Room[]>> chunks_;
        Room* free_ = nullptr;
    };

    bool Before(const Entry* a, const Entry* b) const {
        return sorted_ ? NameLess(a->name.View(), b->name.View()) : a->seq < b->seq;
    }

    // Puts a new entry in order and returns its index. An unsorted list always appends;
    // a sorted one does when the names come in order, as a folder scan gives them.
    int Place(Entry* entry) {
        size_t block = blocks_.empty() ? 0 : blocks_.size() - 1;
        bool last = true;
        if (blocks_.empty() ||
            (blocks_.back().size() == kBlockMax && !Before(entry, blocks_.back().back()))) {
            // Appending to a full last block starts the next one, so the blocks a folder scan
            // fills stay full and never outgrow the room reserved for them.
            blocks_.emplace_back().reserve(kBlockMax);
            block = blocks_.size() - 1;
        } else if (Before(entry, blocks_.back().back())) {
            block = BlockOf(entry);
            last = false;
        }
        Block& target = blocks_[block];
        const auto at =
            last
                ? target.end()
                : std::upper_bound(target.begin(), target.end(), entry,
                                   [this](const Entry* a, const Entry* b) { return Before(a, b); });
        size_t offset = size_t(at - target.begin());
        target.insert(at, entry);
        ++count_;
        if (target.size() > kBlockMax) {
            // Split in halves.
            Block tail;
            tail.reserve(kBlockMax);
            tail.assign(target.begin() + kBlockMax / 2, target.end());
            target.resize(kBlockMax / 2); // target is not used after the insertion below
            blocks_.insert(blocks_.begin() + std::ptrdiff_t(block) + 1, std::move(tail));
            if (offset >= kBlockMax / 2) {
                ++block;
                offset -= kBlockMax / 2;
            }
        }
        Touched(block);
        return int(StartOf(block) + offset);
    }

    // A block that has shrunk to a few entries joins the next one, so deleting most names
    // does not leave a long list of nearly empty blocks.
    void MergeSmall(size_t block) {
        Block& small = blocks_[block];
        if (small.size() >= kBlockMax / 8 || block + 1 >= blocks_.size() ||
            small.size() + blocks_[block + 1].size() > kBlockMax)
            return;
        small.insert(small.end(), blocks_[block + 1].begin(), blocks_[block + 1].end());
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(block) + 1);
    }

    // The block an entry belongs in (or is in): the first whose last entry is not before it.
    size_t BlockOf(const Entry* entry) const {
        const auto found =
            std::partition_point(blocks_.begin(), blocks_.end(),
                                 [&](const Block& block) { return Before(block.back(), entry); });
        return std::min(size_t(found - blocks_.begin()), blocks_.size() - 1);
    }

    int PositionOf(const Entry* entry) const {
        const size_t block = BlockOf(entry);
        const Block& within = blocks_[block];
        const auto at =
            std::lower_bound(within.begin(), within.end(), entry,
                             [this](const Entry* a, const Entry* b) { return Before(a, b); });
        return int(StartOf(block) + size_t(at - within.begin()));
    }

    // The index of each block's first entry, worked out again only from the first block
    // that changed.
    void Touched(size_t block) { startsValid_ = std::min(startsValid_, block); }
    size_t StartOf(size_t block) const {
        if (startsValid_ <= block) {
            starts_.resize(blocks_.size());
            size_t start = startsValid_ == 0
                               ? 0
                               : starts_[startsValid_ - 1] + blocks_[startsValid_ - 1].size();
            for (size_t i = startsValid_; i < blocks_.size(); ++i) {
                starts_[i] = start;
                start += blocks_[i].size();
            }
            startsValid_ = blocks_.size();
        }
        return starts_[block];
    }

    std::pair<size_t, size_t> Locate(int index) const {
        if (!ValidIndex(index))
            throw std::out_of_range("list index out of bounds (" + std::to_string(index) + ")");
        StartOf(blocks_.size() - 1);
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), size_t(index));
        const size_t block = size_t(after - starts_.begin()) - 1;
        return {block, size_t(index) - starts_[block]};
    }

    Entry* At(int index) const {
        const auto [block, offset] = Locate(index);
        return blocks_[block][offset];
    }

    // The hash: linear probing in a power-of-two table at most half full; deletion moves
    // the entries after the hole back, so there are no tombstones. A slot is one word: the
    // entry's address in the low 48 bits (all a user-space address uses) and the top 16
    // bits of its hash above them, so a probe reads an entry only when those match.
    struct Slot {
        uint64_t bits = 0;
        Entry* entry() const { return reinterpret_cast<Entry*>(bits & kAddressBits); }
    };
    static constexpr uint64_t kAddressBits = (uint64_t(1) << 48) - 1;
    static_assert(sizeof(Entry*) == sizeof(uint64_t), "a slot keeps an address in a word");
    static uint64_t Tag(size_t hash) { return uint64_t(hash) & ~kAddressBits; }
    static Slot SlotFor(Entry* entry) {
        const auto address = reinterpret_cast<uint64_t>(entry);
        if (address & ~kAddressBits)
            throw std::runtime_error("a memory address beyond 48 bits");
        return Slot{address | Tag(entry->hash())};
    }
    Entry* Lookup(std::string_view name) const { return Lookup(name, NameHash(name)); }
    Entry* Lookup(std::string_view name, size_t hash) const {
        if (slots_.empty())
            return nullptr;
        const size_t mask = slots_.size() - 1;
        const uint64_t tag = Tag(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot slot = slots_[i];
            if (!slot.bits)
                return nullptr;
            if ((slot.bits & ~kAddressBits) == tag && slot.entry()->name.View() == name)
                return slot.entry();
        }
    }
    void Hash(Entry* entry) {
        const size_t mask = slots_.size() - 1;
        size_t i = entry->hash() & mask;
        while (slots_[i].bits)
            i = (i + 1) & mask;
        slots_[i] = SlotFor(entry);
    }
    void Unhash(const Entry* entry) {
        const size_t mask = slots_.size() - 1;
        size_t hole = entry->hash() & mask;
        while (slots_[hole].entry() != entry)
            hole = (hole + 1) & mask;
        for (size_t i = (hole + 1) & mask; slots_[i].bits; i = (i + 1) & mask) {
            const size_t home = slots_[i].entry()->hash() & mask;
            // An entry may fill the hole when its home is not within (hole, i].
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{};
    }
    void Rehash(size_t wanted) {
        size_t size = 16;
        while (size < wanted)
            size *= 2;
        // The entries in list order, which is mostly the order they were made in, so their
        // hashes are read from memory in sequence.
        slots_.assign(size, Slot{});
        for (const auto& block : blocks_)
            for (Entry* entry : block)
                Hash(entry);
    }

    bool sorted_;
    std::vector<Block> blocks_;
    mutable std::vector<size_t> starts_;
    mutable size_t startsValid_ = 0;
    std::vector<Slot> slots_;
    size_t count_ = 0;
    uint64_t nextSeq_ = 0;
    Pool pool_;
};

} // namespace muralto
