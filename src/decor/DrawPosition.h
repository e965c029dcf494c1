#pragma once
// What the draw-position window decides apart from its panels: which patterns a picture
// is decorated with, and the margins of the patterns the user moved.
#include "OptList.h"
#include "base/PatternKind.h"
#include "buffer/DataInf.h"

#include <string>
#include <vector>

namespace muralto {

// The pattern name the picture's record stores for a kind.
std::string StoredPattern(TPatternKind kind, const TDataInf& data);
// The pattern of a kind a change of this picture would draw, chosen as the change chooses:
// the named one, one at random, or the default; empty when it would draw none.
std::string ChosenPattern(TPatternKind kind, const TDataInf& data);

// A pattern whose sample was dragged by (dx, dy) on a screen-sized rendering.
struct TPatternMove {
    TPatternKind kind;
    TOptionItem* item;
    int dx, dy;
};
// Shifts each moved pattern's margins by its drag, through the pattern keys, so that a
// change draws it where its sample was dropped (the placement is a margin plus what the
// position, the screen and the task bar add, which the drag leaves alone). All or nothing:
// a margin the keys refuse raises with their message, every pattern left as it was.
void MovePatterns(const std::vector<TPatternMove>& moves);

} // namespace muralto
