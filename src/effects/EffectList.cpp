/*
 * Reads and writes the effect-pattern file as a stream container: stream 0 holds a version, stream
 * 1 the pattern names one per line, and every stream after that the run list of one pattern.
 * Running a pattern looks up each effect name in the library, created on first use, and runs it on
 * the bitmap in turn.
 */
#include "EffectList.h"

#include "base/Current.h"

#include "buffer/StmList.h"
#include "platform/Text.h"

namespace muralto {

const char* const kEffectFileName = "EFFECT.MWF";

namespace {

constexpr int32_t kEffectFileVersion = 0x00010000;

std::vector<std::string> ReadLines(const TMemoryStream& stream) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(stream.Bytes()))
        lines.push_back(FromStored(line));
    return lines;
}

} // namespace

void TEffectItem::LoadFromStream(TMemoryStream& stream) {
    Effects = ReadLines(stream);
}

void TEffectItem::SaveToStream(TMemoryStream& stream) {
    stream.Write(JoinLines(Effects));
}

TEffectList::TEffectList(std::unique_ptr<TEffectLibrary> library) : library_(std::move(library)) {}

TEffectLibrary& TEffectList::Library() {
    // Built on first use from the default folders, unless a library was passed to the constructor.
    if (!library_)
        library_ = std::make_unique<TEffectLibrary>();
    return *library_;
}

void TEffectList::LoadFromStream(TMemoryStream& source) {
    TStreamList container;
    container.LoadFromStream(source);
    // Without a names stream the list is left unchanged; the version in stream 0 is never checked.
    if (container.Count() < 2)
        return;
    // Pattern names keep their bytes, as the pictures' records that name them do.
    const std::vector<std::string> names = SplitLines(container.Streams(1).Bytes());
    for (size_t k = 0; k < names.size(); ++k) {
        // Fewer run lists than names raises the list's index error; the patterns read
        // before stay.
        TMemoryStream& runList = container.Streams(int(k) + 2);
        // Patterns are appended after any items already present, since nothing clears the list
        // first.
        TEffectItem& item = AddItem();
        item.SetStoredName(names[k]);
        item.LoadFromStream(runList);
    }
}

void TEffectList::SaveToStream(TMemoryStream& target) {
    TStreamList container;
    container.Streams(container.Add()).WriteInt32(kEffectFileVersion);
    std::vector<std::string> names;
    // All names are gathered first because stream 1 must come before the run lists; the name at
    // position i pairs with stream i + 2.
    for (int i = 0; i < TOptionList::Count(); ++i)
        names.push_back(Items(i).Name());
    container.Streams(container.Add()).Write(JoinLines(names));
    for (int i = 0; i < TOptionList::Count(); ++i)
        Items(i).SaveToStream(container.Streams(container.Add()));
    container.SaveToStream(target);
}

void TEffectList::RunPattern(int index, BitmapPtr& bitmap) {
    // An invalid index returns and leaves the bitmap untouched.
    if (!IsValidIndex(index))
        return;
    // A copy: an effect must not be able to change the list it is run from.
    const std::vector<std::string> names = Item(index).Effects;
    for (const std::string& name : names)
        Library().RunEffectByName(name, bitmap);
}

void TEffectList::RunPatternByName(const std::string& name, BitmapPtr& bitmap) {
    if (!name.empty())
        RunPattern(IndexOfName(name), bitmap);
}

TEffectList& EffectList() {
    return Current<TEffectList>("the effect patterns");
}

} // namespace muralto
