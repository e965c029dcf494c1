/*
 * Keeps one file's attribute record: a fixed block (TDataInfRec) plus six optional names held in a
 * TRecordNames that exists only while at least one name is non-empty. In default-data mode a new
 * record takes its block and names from the settings instead of the source. WriteToStream puts the
 * block, with its length fields refreshed, before the names, each written with a trailing zero
 * byte. ReadFromStream reads the block and then the names, and also converts older, shorter
 * blocks. Flags are bits 0..7 of one byte.
 */
#include "DataInf.h"

#include "base/Current.h"

#include "platform/Text.h"
#include "settings/Options.h"

#include <cstring>

namespace muralto {

bool TRecordNames::Empty() const {
    return AnnoDominiPattern.empty() && CalenderPattern.empty() && DrawFileNamePattern.empty() &&
           EffectPattern.empty() && WaveFile.empty() && TextuerFile.empty();
}

// Consumes exactly length bytes and keeps the text before the first zero byte, so length 4 over
// "ab\0\0" gives "ab"; a length below 1 reads nothing.
std::string ReadStoredName(TMemoryStream& stream, int32_t length) {
    if (length < 1)
        return {};
    const std::string_view stored = stream.ReadView(size_t(length));
    return std::string(stored.substr(0, stored.find('\0')));
}

// The trailing zero byte makes the written size name.size()+1, matching StoredNameLength; "abc"
// takes 4 bytes.
void WriteStoredName(TMemoryStream& stream, const std::string& name) {
    stream.Write(name.data(), name.size());
    stream.Write("", 1);
}

int32_t StoredNameLength(const std::string& name) {
    return int32_t(name.size() + 1);
}

bool DefaultDataMode() {
    return Current<TDefaultDataMode>("the default-data mode").on;
}
void SetDefaultDataMode(bool on) {
    Current<TDefaultDataMode>("the default-data mode").on = on;
}

// In default-data mode the source is ignored entirely.
TDataInf::TDataInf(TRecordOwner* owner, const TDataInfRec& source) : Owner(owner) {
    if (!DefaultDataMode()) {
        Data = source;
        return;
    }
    const TSetting& setting = Setting();
    Data = setting.DefaultData;
    SetNames({.AnnoDominiPattern = setting.DefaultAnnoDominiPattern,
              .CalenderPattern = setting.DefaultCalenderPattern,
              .DrawFileNamePattern = setting.DefaultDrawFileNamePattern,
              .EffectPattern = setting.DefaultEffectPattern,
              .WaveFile = setting.DefaultWaveFile,
              .TextuerFile = setting.DefaultTextuerFile});
}

const TRecordNames& TDataInf::NoNames() {
    static const TRecordNames none;
    return none;
}

TRecordNames& TDataInf::EditNames() {
    if (!names_)
        names_ = std::make_unique<TRecordNames>();
    return *names_;
}

// Clearing a name on a record without names allocates nothing; a set that leaves all six empty
// frees them, so a null names_ always means no names.
void TDataInf::SetName(std::string TRecordNames::*name, std::string text) {
    if (text.empty() && !names_)
        return;
    EditNames().*name = std::move(text);
    if (names_->Empty())
        names_.reset();
}

void TDataInf::SetNames(TRecordNames names) {
    if (names.Empty())
        names_.reset();
    else
        EditNames() = std::move(names);
}

TDataInf::~TDataInf() {
    if (OnDestroy)
        OnDestroy(*this);
}

void TDataInf::Assign(const TDataInf& source) {
    if (&source == this)
        return;
    Data = source.Data;
    SetNames(source.Names());
}

// Owner is set before Assign because Assign copies only the block and the names.
TDataInf& TDataInf::CopyInto(std::optional<TDataInf>& slot) const {
    TDataInf& copy = slot.emplace();
    copy.Owner = Owner;
    copy.Assign(*this);
    return copy;
}

// The length fields are rewritten from the current names first, so the stored block always matches
// the names after it; an empty name is stored with length 1.
void TDataInf::WriteToStream(TMemoryStream& stream) {
    const TRecordNames& names = Names();
    Data.AnnoDominiPatternLen = StoredNameLength(names.AnnoDominiPattern);
    Data.CalenderPatternLen = StoredNameLength(names.CalenderPattern);
    Data.DrawFileNamePatternLen = StoredNameLength(names.DrawFileNamePattern);
    Data.EffectPatternLen = StoredNameLength(names.EffectPattern);
    Data.WaveFileLen = StoredNameLength(names.WaveFile);
    Data.TextuerFileLen = StoredNameLength(names.TextuerFile);
    // Most records have no names: the block and its six zero bytes go in one write.
    if (names.Empty()) {
        char bare[kBareSize] = {};
        std::memcpy(bare, &Data, sizeof Data);
        stream.Write(bare, sizeof bare);
        return;
    }
    stream.Write(&Data, sizeof Data);
    WriteStoredName(stream, names.AnnoDominiPattern);
    WriteStoredName(stream, names.CalenderPattern);
    WriteStoredName(stream, names.DrawFileNamePattern);
    WriteStoredName(stream, names.EffectPattern);
    WriteStoredName(stream, names.WaveFile);
    WriteStoredName(stream, names.TextuerFile);
}

void TDataInf::ReadNames(TMemoryStream& stream, const TDataInfRec& lengths) {
    SetNames({.AnnoDominiPattern = ReadStoredName(stream, lengths.AnnoDominiPatternLen),
              .CalenderPattern = ReadStoredName(stream, lengths.CalenderPatternLen),
              .DrawFileNamePattern = ReadStoredName(stream, lengths.DrawFileNamePatternLen),
              .EffectPattern = ReadStoredName(stream, lengths.EffectPatternLen),
              .WaveFile = ReadStoredName(stream, lengths.WaveFileLen),
              .TextuerFile = ReadStoredName(stream, lengths.TextuerFileLen)});
}

void TDataInf::ReadFromStream(TMemoryStream& stream) {
    stream.ReadBuffer(&Data, sizeof Data);
    ReadNames(stream, Data);
}

// A block of the current size is read directly; any other size is treated as an older layout.
void TDataInf::ReadFromStream(TMemoryStream& stream, int blockSize) {
    if (blockSize == int(sizeof(TDataInfRec))) {
        ReadFromStream(stream);
        return;
    }
    // Older blocks agree with the current one at bytes 0..29 (the length fields at 3, 8,
    // 13, 19, 26 and the texture's at 30) and 34..37; the flags sit at their last byte.
    uint8_t old[44] = {};
    stream.ReadBuffer(old, size_t(blockSize));
    // Bytes 38 onward of the converted block start as zero; only Flags is set beyond the copied
    // range.
    TDataInfRec rec{};
    auto* bytes = reinterpret_cast<uint8_t*>(&rec);
    std::memcpy(bytes, old, 30);
    std::memcpy(bytes + 30, old + 30, 4);
    std::memcpy(bytes + 34, old + 34, 4);
    rec.Flags = old[blockSize - 1];
    Data = rec;
    // The names follow the block in the stream and are read with the lengths from the converted
    // block.
    ReadNames(stream, Data);
}

// A bit outside 0..7 reads as false, and SetFlag ignores it; with Flags 0x05, Flag(2) is true and
// Flag(1) is false.
bool TDataInf::Flag(int bit) const {
    return bit >= 0 && bit <= 7 && (Data.Flags >> bit) & 1;
}

void TDataInf::SetFlag(int bit, bool on) {
    if (bit < 0 || bit > 7)
        return;
    if (on)
        Data.Flags = uint8_t(Data.Flags | (1u << bit));
    else
        Data.Flags = uint8_t(Data.Flags & ~(1u << bit));
}

// A record without an owner stays as it is.
void TDataInf::Unregister() {
    if (Owner)
        Owner->UnregisterRecord(this);
}

} // namespace muralto
