/*
 * Holds one static table of the three decoration kinds and looks its rows up by kind or by name.
 * Each row ties a kind to its option list, to the record and settings fields chosen through
 * pointers to members, and to colour accessors stamped from two templates that cast the generic
 * item to the kind's own item type. Callers reach a field for any kind with the same expression,
 * such as data.Data.*row.runType.
 */
#include "DecorKinds.h"

#include <stdexcept>

namespace muralto {

namespace {

// The colours of one item type, reached through the table's plain function pointers.
template <class Item> TColor ColorOf(const TOptionItem& item, int index) {
    // The static cast is correct only when the item really is an Item; each row pairs its list
    // with the matching item type.
    return static_cast<const Item&>(item).Color(index);
}
template <class Item> void SetColorOf(TOptionItem& item, int index, TColor colour) {
    static_cast<Item&>(item).SetColor(index, colour);
}
TOptionList& Calendars() {
    return CalenderList();
}
TOptionList& Dates() {
    return AnnoList();
}
TOptionList& FileNames() {
    return DrawNameList();
}

} // namespace

const std::vector<TDecorKind>& DecorKinds() {
    // Built once, on the first call; rows run file name, date, calendar, and loops over the table
    // follow that order.
    static const std::vector<TDecorKind> kinds = {
        {pkFileName, "filename", "ファイル名描画パターン編集ダイアログ", kDrawNameFileName,
         &FileNames, &TDataInfRec::DrawFileNameType, &TRecordNames::DrawFileNamePattern,
         &TSetting::GetDefaultDrawFileNameType, &TSetting::DefaultDrawFileNamePattern,
         &TSetting::DrawNameSampleFile, &ColorOf<TDrawNameItem>, &SetColorOf<TDrawNameItem>},
        {pkDate, "date", "西暦描画パターン編集ダイアログ", kAnnoFileName, &Dates,
         &TDataInfRec::AnnoDominiType, &TRecordNames::AnnoDominiPattern,
         &TSetting::GetDefaultAnnoDominiType, &TSetting::DefaultAnnoDominiPattern,
         &TSetting::AnnoDominiSampleFile, &ColorOf<TAnnoItem>, &SetColorOf<TAnnoItem>},
        {pkCalendar, "calendar", "カレンダー描画", kCalenderFileName, &Calendars,
         &TDataInfRec::CalenderType, &TRecordNames::CalenderPattern,
         &TSetting::GetDefaultCalenderType, &TSetting::DefaultCalenderPattern,
         &TSetting::CalenderSampleFile, &ColorOf<TCalenderItem>, &SetColorOf<TCalenderItem>},
    };
    return kinds;
}

const TDecorKind& DecorKindOf(TPatternKind kind) {
    for (const TDecorKind& row : DecorKinds())
        if (row.kind == kind)
            return row;
    // A kind without a row, such as a kind that is not a decoration, throws instead of returning a
    // dangling row.
    throw std::logic_error("no decoration kind " + std::to_string(int(kind)));
}

void UseNamedPattern(TDataInf& data, TPatternKind kind) {
    // The row's pointer to member picks the kind's run-type field, so this one line serves all
    // three kinds.
    data.Data.*DecorKindOf(kind).runType = 1;
}

const TDecorKind* DecorKindNamed(const std::string& name) {
    for (const TDecorKind& row : DecorKinds())
        if (name == row.name)
            return &row;
    // A returned row points into the static table and stays valid for the rest of the program.
    return nullptr;
}

} // namespace muralto
