#pragma once
// One description of each decoration kind: its name, its list and file, the fields of a
// picture's record and of the settings that choose its pattern, the editor's caption and
// sample file, its colours. The change, the editors, the dialogs and muraltoctl loop over
// this table; a fourth kind would be one more row here and its drawer (PatternDrawing).
#include "OptList.h"
#include "base/DataInfRec.h"
#include "base/PatternKind.h"
#include "buffer/DataInf.h"
#include "settings/Options.h"

#include <string>
#include <vector>

namespace muralto {

struct TDecorKind {
    TPatternKind kind;
    const char* name;     // as muraltoctl names it: "calendar", "date", "filename"
    const char* caption;  // the editor's caption
    const char* fileName; // the pattern file in the group's data folder
    TOptionList& (*list)();
    // The picture's run type and pattern name, the program's default ones.
    uint8_t TDataInfRec::*runType;
    std::string TRecordNames::*pattern;
    uint8_t (TSetting::*defaultRunType)();
    std::string TSetting::*defaultPattern;
    // The editor's sample picture.
    std::string TSetting::*sampleFile;
    // Colours by the item's colour index (0 font, 1 frame, 2 shadow, then the kind's own).
    TColor (*color)(const TOptionItem& item, int index);
    void (*setColor)(TOptionItem& item, int index, TColor colour);
};

// The three kinds, in the order a change draws them (file name, date, calendar).
const std::vector<TDecorKind>& DecorKinds();
// The row of a kind (a decoration kind only).
const TDecorKind& DecorKindOf(TPatternKind kind);
// The row muraltoctl names so; null for any other name.
const TDecorKind* DecorKindNamed(const std::string& name);
// The record set to draw its own named pattern of that kind, whatever its run type said
// (an editor's preview of the pattern it just named there).
void UseNamedPattern(TDataInf& data, TPatternKind kind);

} // namespace muralto
