/*
 * Implements the pattern items and lists. Each item keeps a packed record beside its font and
 * strings, and its stream methods move them between the record's length fields and one stream of
 * the pattern file. The list owns the items, checks indexes before any change and gives new items
 * the first free default name. It saves each item in its own stream after a version stream. Colour
 * indexes map to record offsets and are copied with memcpy because the records are packed. Holiday
 * keys are read from a text file, one per line.
 */
#include "OptList.h"

#include "base/Current.h"

#include "buffer/DataInf.h"
#include "buffer/StmList.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>

namespace muralto {

const char* const kHolidayFileName = "祝日.txt";
const char* const kCalenderFileName = "CALENDER.MWF";
const char* const kAnnoFileName = "ANNODOMINI.MWF";
const char* const kDrawNameFileName = "DRAWFILENAME.MWF";

namespace {

// SaveToStream writes this into stream 0.
constexpr uint32_t kPatternFileVersion = 0x00010000;
// Returned for a colour index that has no slot.
constexpr TColor kWhite = 0x00FFFFFF;

// Reads sizeof rec raw bytes straight into the packed record; the header's static_asserts fix its
// layout and byte order.
template <class Rec> void ReadRecord(TMemoryStream& stream, Rec& rec) {
    stream.ReadBuffer(&rec, sizeof rec);
}

template <class Rec> void WriteRecord(TMemoryStream& stream, const Rec& rec) {
    stream.Write(&rec, sizeof rec);
}

// Fills the record's font fields just before saving; the face itself is written after the record,
// and only its stored length is set here. A size of 300 comes back as 44.
template <class Rec> void FontIntoRecord(const TPatternFont& font, Rec& rec) {
    rec.FontStyle = font.Style;
    rec.FontColor = font.Color;
    rec.FontSize = uint8_t(font.Size); // only the low byte is kept
    rec.FontNameLen = StoredNameLength(font.Name);
}

// The reverse, after loading; the face is set from its stored string, not here.
template <class Rec> void FontFromRecord(const Rec& rec, TPatternFont& font) {
    font.Style = rec.FontStyle;
    font.Color = rec.FontColor;
    font.Size = rec.FontSize;
}

// Colour slots 0 font, 1 frame, 2 shadow of the text patterns.
template <class Item> TColor TextColor(const Item& item, int index) {
    switch (index) {
    case 0:
        return item.Font.Color;
    case 1:
        return item.Data.FrameColor;
    case 2:
        return item.Data.ShadowColor;
    default:
        return kWhite;
    }
}

// Slot 0 goes to both the font and the record's FontColor, so the two agree before FontIntoRecord
// next runs.
template <class Item> void SetTextColor(Item& item, int index, TColor colour) {
    switch (index) {
    case 0:
        item.Font.Color = colour;
        item.Data.FontColor = colour;
        break;
    case 1:
        item.Data.FrameColor = colour;
        break;
    case 2:
        item.Data.ShadowColor = colour;
        break;
    default:
        break;
    }
}

// Replaces the whole record, then refreshes the font's style, size and colour from it; a null
// fontName keeps the current face.
template <class Item, class Rec>
void SetFontOf(Item& item, const Rec& rec, const std::string* fontName) {
    item.Data = rec;
    FontFromRecord(rec, item.Font);
    if (fontName)
        item.Font.Name = *fontName;
}

// Where a colour index lives in the record; the fields are packed, so they are copied
// rather than pointed at.
constexpr size_t kNoSlot = 0;
// Callers handle index 0 themselves, so offset 0 (AlphaLevel's) can mean no slot. Index 3 gives
// offset 13, TodayColor.
size_t CalenderSlot(int index) {
    switch (index) {
    case 1:
        return offsetof(TCalenderRec, FrameColor);
    case 2:
        return offsetof(TCalenderRec, ShadowColor);
    case 3:
        return offsetof(TCalenderRec, TodayColor);
    case 4:
        return offsetof(TCalenderRec, SundayColor);
    case 5:
        return offsetof(TCalenderRec, MondayColor);
    case 6:
        return offsetof(TCalenderRec, TuesdayColor);
    case 7:
        return offsetof(TCalenderRec, WednesdayColor);
    case 8:
        return offsetof(TCalenderRec, ThursdayColor);
    case 9:
        return offsetof(TCalenderRec, FridayColor);
    case 10:
        return offsetof(TCalenderRec, SaturdayColor);
    case 11:
        return offsetof(TCalenderRec, HolidayColor);
    default:
        return kNoSlot;
    }
}

} // namespace

// ---------------------------------------------------------------- items

void TOptionItem::SetName(const std::string& name) {
    // Renaming an item to its own name returns early, because IsNameFree would find the item
    // itself.
    if (name == name_)
        return;
    if (name.empty())
        throw Exception("名前を設定してください。");
    if (HasLineBreak(name))
        throw Exception("名前に改行は使えません。");
    if (!owner_.IsNameFree(name))
        throw EOverlapNameError("既に同名の設定が登録されています。");
    // The old name is kept so OnRename can be told it after the change.
    const std::string old = name_;
    name_ = name;
    if (owner_.OnRename)
        owner_.OnRename(*this, old);
}

TColor TCalenderItem::Color(int index) const {
    if (index == 0)
        return Font.Color;
    // Index 4 copies four bytes from offset 17, where SundayColor follows TodayColor.
    const size_t slot = CalenderSlot(index);
    if (slot == kNoSlot)
        return kWhite;
    TColor colour;
    std::memcpy(&colour, reinterpret_cast<const char*>(&Data) + slot, sizeof colour);
    return colour;
}

void TCalenderItem::SetColor(int index, TColor colour) {
    if (index == 0) {
        Font.Color = colour;
        Data.FontColor = colour;
    } else if (const size_t slot = CalenderSlot(index); slot != kNoSlot) {
        std::memcpy(reinterpret_cast<char*>(&Data) + slot, &colour, sizeof colour);
    }
}

// The calendar stores its name first, then the font face; a null text marks the pattern's name.
std::vector<TCalenderItem::TStoredString> TCalenderItem::StoredStrings() {
    return {{offsetof(TCalenderRec, NameLen), nullptr},
            {offsetof(TCalenderRec, FontNameLen), &Font.Name}};
}

TAnnoItem::TAnnoItem(TOptionList& owner) : TDecorItem(owner) {
    // The font starts with the record's default FontColor, the same value as kWhite, not with
    // TPatternFont's black.
    Font.Color = Data.FontColor;
}

void TAnnoItem::SetDatePart(int bit, bool on) {
    Data.DateParts = uint8_t(on ? Data.DateParts | (1u << bit) : Data.DateParts & ~(1u << bit));
}

TColor TAnnoItem::Color(int index) const {
    return TextColor(*this, index);
}

void TAnnoItem::SetColor(int index, TColor colour) {
    SetTextColor(*this, index, colour);
}

void TAnnoItem::SetFont(const TAnnoRec& rec, const std::string* fontName) {
    SetFontOf(*this, rec, fontName);
}

// This order is the order of the strings after the record in the file: face, format, name,
// separator.
std::vector<TAnnoItem::TStoredString> TAnnoItem::StoredStrings() {
    return {{offsetof(TAnnoRec, FontNameLen), &Font.Name},
            {offsetof(TAnnoRec, FormatLen), &FormatString},
            {offsetof(TAnnoRec, NameLen), nullptr},
            {offsetof(TAnnoRec, SeparatorLen), &Separator}};
}

TDrawNameItem::TDrawNameItem(TOptionList& owner) : TDecorItem(owner) {
    Font.Color = Data.FontColor;
}

TColor TDrawNameItem::Color(int index) const {
    return TextColor(*this, index);
}

void TDrawNameItem::SetColor(int index, TColor colour) {
    SetTextColor(*this, index, colour);
}

void TDrawNameItem::SetFont(const TDrawNameRec& rec, const std::string* fontName) {
    SetFontOf(*this, rec, fontName);
}

std::vector<TDrawNameItem::TStoredString> TDrawNameItem::StoredStrings() {
    return {{offsetof(TDrawNameRec, FontNameLen), &Font.Name},
            {offsetof(TDrawNameRec, NameLen), nullptr}};
}

// Reads the record, then each string in StoredStrings order, its byte count taken from the length
// field the record has just brought. The null entry becomes the item's name without any check. The
// font fields are taken from the record last, and the face has already been set as one of the
// strings.
template <class Rec> void TDecorItem<Rec>::LoadFromStream(TMemoryStream& stream) {
    ReadRecord(stream, Data);
    for (const TStoredString& stored : StoredStrings()) {
        int32_t length = 0;
        std::memcpy(&length, reinterpret_cast<const char*>(&Data) + stored.lengthOffset,
                    sizeof length);
        std::string bytes = ReadStoredName(stream, length);
        if (stored.text)
            *stored.text = FromStored(bytes);
        else
            AssignStoredName(std::move(bytes));
    }
    FontFromRecord(Data, Font);
}

// Fills the font fields and every length field first, so the record written ahead of the strings
// already describes them. The list is taken once so both loops use the same order.
template <class Rec> void TDecorItem<Rec>::SaveToStream(TMemoryStream& stream) {
    FontIntoRecord(Font, Data);
    const std::vector<TStoredString> strings = StoredStrings();
    for (const TStoredString& stored : strings) {
        const int32_t length = StoredNameLength(stored.text ? *stored.text : Name());
        std::memcpy(reinterpret_cast<char*>(&Data) + stored.lengthOffset, &length, sizeof length);
    }
    WriteRecord(stream, Data);
    for (const TStoredString& stored : strings)
        WriteStoredName(stream, stored.text ? *stored.text : Name());
}

// Explicit instantiations, since the member templates are defined only in this file.
template class TDecorItem<TCalenderRec>;
template class TDecorItem<TAnnoRec>;
template class TDecorItem<TDrawNameRec>;

// ---------------------------------------------------------------- the list

TOptionItem& TOptionList::Items(int index) const {
    if (!IsValidIndex(index))
        throw EListError("リストのインデックスが範囲を超えています (" + std::to_string(index) +
                         ")");
    return *items_[size_t(index)];
}

TOptionItem& TOptionList::Add() {
    // The default name takes the lowest n whose name is free: with n = 1 and 3 taken, it takes 2.
    std::unique_ptr<TOptionItem> item = NewItem();
    char name[128];
    for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, NameTemplate(), n);
        if (IsNameFree(name))
            break;
    }
    // Assigned directly, without SetName's checks, because the loop found it free; OnRename is not
    // called.
    item->name_ = name;
    items_.push_back(std::move(item));
    return *items_.back();
}

void TOptionList::Delete(int index) {
    // Called only for its range check, so a bad index throws before erase.
    Items(index);
    items_.erase(items_.begin() + index);
}

void TOptionList::Exchange(int index1, int index2) {
    // Both indexes are checked before the swap, so a bad one leaves the list unchanged.
    Items(index1);
    Items(index2);
    std::swap(items_[size_t(index1)], items_[size_t(index2)]);
}

// newIndex is the item's final position: moving 0 to 2 in [A,B,C] erases A to give [B,C], then
// inserts it at 2, which gives [B,C,A].
void TOptionList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    Items(curIndex);
    Items(newIndex);
    std::unique_ptr<TOptionItem> item = std::move(items_[size_t(curIndex)]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
}

// Linear search that returns the first match.
int TOptionList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Name() == name)
            return int(i);
    return -1;
}

TOptionItem* TOptionList::FindByName(const std::string& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : items_[size_t(index)].get();
}

// Each stream after the first becomes one item appended through Add, so the item first gets a free
// default name, which the stored name then replaces.
void TOptionList::LoadFromStream(TMemoryStream& source) {
    TStreamList container;
    container.LoadFromStream(source);
    // Stream 0 holds the version, which is not checked.
    for (int i = 1; i < container.Count(); ++i) {
        TMemoryStream& stream = container.Streams(i);
        // Reading starts at position 0, whatever position the container left.
        stream.Seek(0);
        TOptionItem& item = Add();
        try {
            item.LoadFromStream(stream);
        } catch (...) {
            items_.pop_back(); // half an item is no pattern; those before it stay
            throw;
        }
    }
}

void TOptionList::SaveToStream(TMemoryStream& target) {
    TStreamList container;
    // Stream 0 holds only the version; the items follow in list order, so reloading keeps that
    // order.
    container.Streams(container.Add()).WriteInt32(int32_t(kPatternFileVersion));
    for (const auto& item : items_)
        item->SaveToStream(container.Streams(container.Add()));
    container.SaveToStream(target);
}

void TOptionList::LoadFromFile(const std::string& fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStream(stream);
}

void TOptionList::SaveToFile(const std::string& fileName) {
    TMemoryStream stream;
    SaveToStream(stream);
    WriteFileAtomically(fileName, stream.Bytes());
}

// ---------------------------------------------------------------- holidays

THolidayList::THolidayList(const std::string& fileName) {
    // A missing file leaves the list empty without trying to read.
    if (!FileExists(fileName))
        return;
    try {
        LoadFromText(ReadWholeFile(fileName));
    } catch (const FileError&) {
        // An unreadable holiday file is no error: the calendar then marks no holidays.
    }
}

void THolidayList::LoadFromText(const std::string& text) {
    // Loading replaces the keys rather than appending.
    keys_.clear();
    // Each line gives exactly one key, so a key's index is its line's index, even for lines that
    // are not numbers.
    for (const std::string& line : SplitLines(text)) {
        size_t at = line.find_first_not_of(" \t");
        long value = 0;
        bool negative = false;
        if (at != std::string::npos && (line[at] == '-' || line[at] == '+'))
            negative = line[at++] == '-';
        const size_t digits =
            at == std::string::npos ? 0 : line.find_first_not_of("0123456789", at);
        const size_t end = digits == std::string::npos ? line.size() : digits;
        // A number needs 1 to 9 digits after an optional sign, with only spaces or tabs after
        // them, so stol stays in range. " 1225 " gives 1225, while "12a" and a lone "+" give 0.
        const bool number = at != std::string::npos && end > at && end - at <= 9 &&
                            line.find_first_not_of(" \t", end) == std::string::npos;
        if (number)
            value = std::stol(line.substr(at, end - at)) * (negative ? -1 : 1);
        // The cast keeps the low 16 bits: 70000 becomes 4464.
        keys_.push_back(uint16_t(value));
    }
}

// The key is cast to 16 bits just as the stored keys were, so 70000 still matches the stored 4464.
int THolidayList::IndexOf(int key) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == uint16_t(key))
            return int(i);
    return -1;
}

// ---------------------------------------------------------------- the lists

TCalenderList::TCalenderList() : holidays_(ProgramFolder() + kHolidayFileName) {}

TCalenderList& CalenderList() {
    return Current<TCalenderList>("the calendar patterns");
}

TAnnoList& AnnoList() {
    return Current<TAnnoList>("the date patterns");
}

TDrawNameList& DrawNameList() {
    return Current<TDrawNameList>("the file-name patterns");
}

} // namespace muralto
