#pragma once
// The attributes of one registered picture: the 44-byte block stored in the buffer file
// and in the settings, and the six names that go with it.
#include "base/DataInfRec.h"
#include "base/MemoryStream.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace muralto {

// The names stored after a record: each length field counts the closing 0 byte, the text
// ends at the first 0 byte, and a length below 1 reads as empty. A length past the end of
// the stream raises the read error before anything is read.
std::string ReadStoredName(TMemoryStream& stream, int32_t length);
void WriteStoredName(TMemoryStream& stream, const std::string& name);
int32_t StoredNameLength(const std::string& name);

class TDataInf;

// The six names stored after a record, in their stored order.
struct TRecordNames {
    std::string AnnoDominiPattern;
    std::string CalenderPattern;
    std::string DrawFileNamePattern;
    std::string EffectPattern;
    std::string WaveFile;
    std::string TextuerFile;
    bool Empty() const;
};

// The buffer a record is registered in, as the record sees it: it can take it out again.
// A record's handler, kept behind a pointer: records are many and most have none.
class TRecordEvent {
public:
    using Handler = std::function<void(TDataInf&)>;
    TRecordEvent& operator=(Handler handler) {
        if (handler)
            handler_ = std::make_unique<Handler>(std::move(handler));
        else
            handler_.reset();
        return *this;
    }
    explicit operator bool() const { return handler_ != nullptr; }
    void operator()(TDataInf& data) const { (*handler_)(data); }

private:
    std::unique_ptr<Handler> handler_;
};

class TRecordOwner {
public:
    virtual void UnregisterRecord(TDataInf* data) = 0;

protected:
    ~TRecordOwner() = default;
};

class TDataInf {
public:
    // A bare record, as the file readers make them.
    TDataInf() = default;
    // A new registration: the source block, or in default-data mode the settings' defaults.
    TDataInf(TRecordOwner* owner, const TDataInfRec& source);
    ~TDataInf();
    TDataInf(const TDataInf&) = delete;
    TDataInf& operator=(const TDataInf&) = delete;

    void Assign(const TDataInf& source);
    // A copy with the same owner, made in slot (whose record, if any, goes first).
    TDataInf& CopyInto(std::optional<TDataInf>& slot) const;

    // One record entry: the block with its length fields filled in, then the six names,
    // each followed by a zero byte.
    void WriteToStream(TMemoryStream& stream);
    // The bytes WriteToStream writes for a record whose six names are empty.
    static constexpr size_t kBareSize = sizeof(TDataInfRec) + 6;
    void ReadFromStream(TMemoryStream& stream);
    // Entries of the two older versions carry a 39- or 43-byte block; it is converted.
    void ReadFromStream(TMemoryStream& stream, int blockSize);

    bool Flag(int bit) const;
    void SetFlag(int bit, bool on);

    // Removes the record from the list that holds it and destroys it.
    void Unregister();

    // In an order that leaves no gaps: a record is kept for every registered picture.
    TDataInfRec Data{};
    int32_t ListIndex = 0;
    TRecordOwner* Owner = nullptr;
    TRecordEvent OnDestroy;
    bool InStock = false; // the design's StockList reference: set while in the stock

    // The record's names; all empty when it has none.
    const TRecordNames& Names() const { return names_ ? *names_ : NoNames(); }
    // Sets one of them. The block of names is made only for a name that is not empty, and
    // given back when the last name is emptied.
    void SetName(std::string TRecordNames::*name, std::string text);

private:
    TRecordNames& EditNames();
    static const TRecordNames& NoNames();
    void SetNames(TRecordNames names);
    // Nearly every record of a large collection has no names: one pointer instead of six
    // strings keeps each record small.
    std::unique_ptr<TRecordNames> names_;
    void ReadNames(TMemoryStream& stream, const TDataInfRec& lengths);
};

// Default-data mode: while on, new registrations take the settings' defaults.
// "/DEF": new registrations take the settings' default record and names.
struct TDefaultDataMode {
    bool on = false;
};
bool DefaultDataMode();
void SetDefaultDataMode(bool on);

} // namespace muralto
