/*
 * Keeps an ordered list of memory streams, some owned and some only referenced, and reads and
 * writes them as one container. The container is a 23-byte header (a 4-byte mark, 15 signature
 * bytes and a 4-byte count), then a 4-byte size and the bytes of each stream. Edits fire
 * OnChanging before and OnChange after, both held back while a BeginUpdate is open. Loads and
 * saves fire OnBegin, OnProgress for each stream and OnEnd, and any abort flag stops the work with
 * EInternalStreamListError. TStreamListWriter writes the same layout into an output stream and
 * patches each size once the next stream begins or Finish is called.
 */
#include "StmList.h"

#include "platform/Files.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace muralto {

const char* const kUnsupportedFormat = "未対応のファイル形式です。";

namespace {
const char* const kNothingToSave = "保存するストリームがありません。";
const char* const kCannotAddNil = "nilを追加する事はできません。";
const char* const kCannotCopyNil = "nilをコピーする事はできません。";
const char* const kWriteAborted = "書き込みが中断されました。";
const char* const kStreamTooLarge = "ストリームが大きすぎます。";
const char* const kReadAborted = "読み込みが中断されました。";

// The container's header: its mark, its signature and the number of streams.
void WriteHeader(TMemoryStream& target, int count) {
    // The mark and the count are 4-byte integers around 15 signature bytes, so the header is 4 +
    // 15 + 4 = 23 bytes, the kHeaderSize that LoadFromStream reads back.
    target.WriteInt32(int32_t(TStreamList::kMagic));
    target.Write(TStreamList::kSignature, 15);
    target.WriteInt32(count);
}

std::unique_ptr<TMemoryStream> CopyOf(const TMemoryStream& source) {
    // The copy is rewound, so it reads from its start whatever position the source had.
    auto copy = std::make_unique<TMemoryStream>(source.Bytes());
    copy->Seek(0);
    return copy;
}

// Runs OnEnd when the load or save leaves, however it leaves.
class EndGuard {
public:
    explicit EndGuard(std::function<void()> end) : end_(std::move(end)) {}
    ~EndGuard() {
        if (end_)
            end_();
    }
    EndGuard(const EndGuard&) = delete;
    EndGuard& operator=(const EndGuard&) = delete;

private:
    std::function<void()> end_;
};
} // namespace

// Counts from one: index 0 of 8 gives 12.5, which nearbyint in the default rounding mode takes to
// 12, and index 2 of 8 gives 37.5, taken to 38. The last index gives exactly 100, and a count of
// zero or less gives 0 without dividing.
int ProgressPercent(int index, int count) {
    if (count <= 0)
        return 0;
    return int(std::nearbyint((index + 1) * 100.0 / count));
}

// Streams, Owns, Delete, Exchange and Move all check here before touching entries_.
void TStreamList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("リストのインデックスが範囲を超えています (" + std::to_string(index) +
                         ")");
}

TMemoryStream& TStreamList::Streams(int index) const {
    CheckIndex(index);
    return *entries_[size_t(index)].stream;
}

bool TStreamList::Owns(int index) const {
    CheckIndex(index);
    return entries_[size_t(index)].owned != nullptr;
}

// Both notifications stay silent while updateCount_ is above zero, so the single edits of a batch
// between BeginUpdate and EndUpdate are not reported.
void TStreamList::Changed() {
    if (updateCount_ == 0 && OnChange)
        OnChange(*this);
}

void TStreamList::Changing() {
    if (updateCount_ == 0 && OnChanging)
        OnChanging(*this);
}

// Nests: only the first call passes true to Update, and only the matching last EndUpdate passes
// false.
void TStreamList::BeginUpdate() {
    if (updateCount_ == 0)
        Update(true);
    ++updateCount_;
}

void TStreamList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate returns at once, so the count never goes below
    // zero.
    if (updateCount_ <= 0)
        return;
    if (--updateCount_ == 0)
        Update(false);
}

// The raw pointer is taken before the move, because the unique_ptr is empty afterwards; Owns tells
// owned entries by that member. Fires no events, so its callers wrap it.
int TStreamList::AddOwned(std::unique_ptr<TMemoryStream> stream) {
    Entry entry;
    entry.stream = stream.get();
    entry.owned = std::move(stream);
    entries_.push_back(std::move(entry));
    return Count() - 1;
}

// Add() on an empty list makes an owned empty stream and returns 0; Add(&s) then only records &s
// and returns 1, so s must outlive its entry.
int TStreamList::Add(TMemoryStream* stream) {
    Changing();
    int index;
    if (stream) {
        entries_.push_back(Entry{stream, nullptr});
        index = Count() - 1;
    } else {
        index = AddOwned(std::make_unique<TMemoryStream>());
    }
    Changed();
    return index;
}

int TStreamList::AddCopy(const TMemoryStream& stream) {
    Changing();
    const int index = AddOwned(CopyOf(stream));
    Changed();
    return index;
}

// Null entries are dropped unless keepEmpty is set, when each becomes a fresh empty owned stream.
// Owned streams are always copied, since ownership cannot be shared. A referenced stream is
// referenced again unless copyAll asks for a copy.
void TStreamList::AppendLike(const TStreamList& list, bool copyAll, bool keepEmpty) {
    for (const Entry& entry : list.entries_) {
        if (!entry.stream) {
            if (keepEmpty)
                AddOwned(std::make_unique<TMemoryStream>());
            continue;
        }
        if (copyAll || entry.owned)
            AddOwned(CopyOf(*entry.stream));
        else
            entries_.push_back(Entry{entry.stream, nullptr});
    }
}

void TStreamList::AddStreams(const TStreamList* list) {
    if (!list)
        throw EStreamListError(kCannotAddNil);
    Changing();
    AppendLike(*list, false, false);
    Changed();
}

void TStreamList::AddCopies(const TStreamList* list) {
    if (!list)
        throw EStreamListError(kCannotCopyNil);
    Changing();
    AppendLike(*list, true, false);
    Changed();
}

// The clearing runs inside an update, so it fires no events of its own; the Changing before it and
// the Changed at the end cover the whole replacement.
void TStreamList::CopyFrom(const TStreamList* list) {
    Changing();
    BeginUpdate();
    Clear();
    EndUpdate();
    if (!list)
        throw EStreamListError(kCannotCopyNil);
    AppendLike(*list, true, true);
    Changed();
}

void TStreamList::Assign(const TStreamList& source) {
    // A list assigned to itself is left alone, because clearing it first would empty the source.
    // AddStreams then fires its own Changing and Changed.
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    EndUpdate();
    AddStreams(&source);
}

void TStreamList::Delete(int index) {
    CheckIndex(index);
    Changing();
    // An owned stream is destroyed with its entry; a referenced one is left to whoever keeps it.
    entries_.erase(entries_.begin() + index);
    Changed();
}

int TStreamList::Remove(TMemoryStream* stream) {
    // Returns the index the stream had, or -1 with no events when the stream is not in the list.
    const int index = IndexOf(stream);
    if (index >= 0)
        Delete(index);
    return index;
}

void TStreamList::Insert(int index, TMemoryStream* stream) {
    // The index may equal Count, which appends; any other index outside 0..Count reaches
    // CheckIndex, which raises. The inserted stream is never owned.
    if (index < 0 || index > Count())
        CheckIndex(index);
    Changing();
    entries_.insert(entries_.begin() + index, Entry{stream, nullptr});
    Changed();
}

void TStreamList::Exchange(int index1, int index2) {
    if (index1 == index2)
        return;
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    // Ownership moves with each entry, so a swap neither copies nor frees a stream.
    std::swap(entries_[size_t(index1)], entries_[size_t(index2)]);
    Changed();
}

void TStreamList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    Changing();
    // The new index counts in the list after the removal: Move(0, 2) on [a, b, c] takes a out,
    // leaving [b, c], and inserts it at 2, giving [b, c, a].
    Entry entry = std::move(entries_[size_t(curIndex)]);
    entries_.erase(entries_.begin() + curIndex);
    entries_.insert(entries_.begin() + newIndex, std::move(entry));
    Changed();
}

int TStreamList::IndexOf(const TMemoryStream* stream) const {
    // Compares pointers, not contents; when one stream is listed twice, the first match wins.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].stream == stream)
            return int(i);
    return -1;
}

void TStreamList::Clear() {
    if (entries_.empty())
        return;
    Changing();
    entries_.clear();
    Changed();
}

void TStreamList::FireEnd() {
    if (OnEnd)
        OnEnd(*this);
}

std::vector<std::string_view> TStreamList::SavePieces(TMemoryStream& framing) {
    // An empty list raises before OnBegin, so no begin event is seen for it.
    if (entries_.empty())
        throw EStreamListError(kNothingToSave);
    bool abort = false;
    if (OnBegin)
        OnBegin(*this, Count(), abort);
    if (abort)
        throw EInternalStreamListError(kWriteAborted);

    const int n = Count();
    framing.Clear();
    framing.Reserve(kHeaderSize + 4 * size_t(n)); // never grows past it: the views stay valid
    WriteHeader(framing, n);
    // The first view covers only the 23 header bytes, and each later framing view covers the 4
    // size bytes of one stream. The reserve above keeps framing from moving, so all the views stay
    // valid while framing lives.
    std::vector<std::string_view> pieces{std::string_view(framing.Bytes())};
    for (int i = 0; i < n; ++i) {
        TMemoryStream* stream = entries_[size_t(i)].stream;
        // A null entry is saved with size 0 and gets no progress event.
        const size_t size = stream ? stream->Size() : 0;
        if (OnProgress && stream) {
            OnProgress(*this, *stream, i, ProgressPercent(i, n), size, abort);
            if (abort)
                throw EInternalStreamListError(kWriteAborted);
        }
        // Sizes are stored as signed 32-bit values, so a stream above 0x7FFFFFFF bytes cannot be
        // framed.
        if (size > 0x7FFFFFFFu)
            throw EStreamListError(kStreamTooLarge);
        const size_t at = framing.Size();
        framing.WriteInt32(int32_t(size));
        pieces.push_back(std::string_view(framing.Bytes()).substr(at, 4));
        // The stream's own bytes are viewed, not copied, so they must not change until the pieces
        // have been written.
        if (size)
            pieces.push_back(stream->Bytes());
    }
    return pieces;
}

void TStreamList::SaveToStream(TMemoryStream& target) {
    // The guard is set before SavePieces, so OnEnd fires even when the save raises for an empty
    // list or an abort.
    EndGuard end([this] { FireEnd(); });
    TMemoryStream framing;
    const std::vector<std::string_view> pieces = SavePieces(framing);
    size_t total = 0;
    for (const std::string_view piece : pieces)
        total += piece.size();
    // Reserving the exact total once keeps the target from growing piece by piece.
    target.Reserve(target.Position() + total);
    for (const std::string_view piece : pieces)
        target.Write(piece);
}

void TStreamList::LoadFromStream(TMemoryStream& source) {
    char header[kHeaderSize] = {};
    source.Read(header, kHeaderSize);
    uint32_t magic;
    std::memcpy(&magic, header, 4);
    // The mark and all 15 signature bytes must match; the count is the 4 bytes after them.
    if (magic != kMagic || std::memcmp(header + 4, kSignature, 15) != 0)
        throw EStreamListError(kUnsupportedFormat);
    int32_t count;
    std::memcpy(&count, header + 19, 4);

    bool abort = false;
    if (OnBegin)
        OnBegin(*this, count, abort);
    // The guard comes after the header check, so OnEnd fires for an abort from OnBegin and for
    // every failure below, but not for a header that does not match.
    EndGuard end([this] { FireEnd(); });
    if (abort)
        throw EInternalStreamListError(kReadAborted);

    // Every entry takes at least its 4-byte size: a count beyond that is a lie.
    if (count < 0 || size_t(count) > source.Remaining() / 4)
        throw EReadError();
    // Entries already in the list are kept and filled in order, and only the missing ones are
    // added as owned empty streams. A count above Remaining()/4 raised before this point: with 10
    // bytes left, a count of 3 raises EReadError.
    while (Count() < count)
        Add();

    for (int i = 0; i < count; ++i) {
        const int32_t size = source.ReadInt32();
        // A negative size raises before any of its bytes are read.
        if (size < 0)
            throw EReadError();
        TMemoryStream& stream = *entries_[size_t(i)].stream;
        if (size > 0)
            stream.Write(source.ReadView(size_t(size)));
        // Each stream is rewound so its reader starts at the beginning; an empty stream still gets
        // its progress event.
        stream.Seek(0);
        if (OnProgress) {
            OnProgress(*this, stream, i, ProgressPercent(i, count), stream.Size(), abort);
            if (abort)
                throw EInternalStreamListError(kReadAborted);
        }
    }
    // Bytes after the last stream the count names: the count was changed, and items would
    // vanish unseen.
    if (source.Remaining() != 0)
        throw EReadError();
}

void TStreamList::LoadFromFile(const std::string& fileName) {
    // The whole file is read into memory first. Read and format errors propagate from here; only
    // an abort is swallowed below.
    TMemoryStream source(ReadWholeFile(fileName));
    try {
        LoadFromStream(source);
    } catch (const EInternalStreamListError&) {
        // Stopped on request: what was read so far stays.
    }
}

void TStreamList::SaveToFile(const std::string& fileName) {
    EndGuard end([this] { FireEnd(); });
    TMemoryStream framing;
    std::vector<std::string_view> pieces;
    try {
        // An abort returns before the file is touched, while an empty list or an oversized stream
        // still raises.
        pieces = SavePieces(framing);
    } catch (const EInternalStreamListError&) {
        return; // stopped on request: the file on disk stays as it was
    }
    // The streams go to the file as they are, without being joined in memory first.
    WriteFileAtomically(fileName, pieces);
}

TStreamListWriter::TStreamListWriter(TOutStream& target, int count)
    : target_(target), count_(count) {
    // The header is written at construction, so the count must be known before any stream is
    // written.
    WriteHeader(target_.Window(), count);
}

TOutStream& TStreamListWriter::Next() {
    // Closing first patches the size of the previous stream, so the caller only writes each
    // stream's bytes after the call. A zero placeholder holds the size until then.
    Close();
    // Asking for more streams than announced raises, and written_ stays at count_.
    if (written_ == count_)
        throw EStreamListError("予定より多いストリームを書き込もうとしました。");
    ++written_;
    sizeAt_ = target_.Position();
    target_.WriteInt32(0);
    return target_;
}

void TStreamListWriter::Finish() {
    // Closes the last stream and raises if fewer than count_ were begun; a second Finish finds the
    // stream already closed and only checks the count again.
    Close();
    if (written_ != count_)
        throw EStreamListError("予定より少ないストリームしか書き込まれていません。");
}

void TStreamListWriter::Close() {
    // There is nothing to patch before the first Next, or once the size has been written.
    if (written_ == 0 || sizeAt_ == kClosed)
        return;
    // The size is the bytes written since the placeholder: a placeholder at 23 and a position of
    // 123 give 123 - 23 - 4 = 96.
    const uint64_t size = target_.Position() - sizeAt_ - 4;
    if (size > 0x7FFFFFFFu)
        throw EStreamListError(kStreamTooLarge);
    target_.WriteInt32At(sizeAt_, int32_t(size));
    // Marking the stream closed keeps a Finish after the last Next from patching it twice.
    sizeAt_ = kClosed;
}

} // namespace muralto
