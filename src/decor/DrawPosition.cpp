/*
 * Reads a picture's record through the kind's row of member pointers to give the pattern it stores
 * and the one a change would draw, and rewrites the margins of dragged patterns as one
 * all-or-nothing step.
 */
#include "DrawPosition.h"

#include "DecorKinds.h"
#include "OptListKeys.h"
#include "platform/Random.h"

#include <utility>

namespace muralto {

std::string StoredPattern(TPatternKind kind, const TDataInf& data) {
    return data.Names().*DecorKindOf(kind).pattern;
}

std::string ChosenPattern(TPatternKind kind, const TDataInf& data) {
    const TDecorKind& row = DecorKindOf(kind);
    TSetting& s = Setting();
    const TOptionList& list = row.list();
    auto named = [&list](const std::string& name) {
        return list.IndexOfName(name) != -1 ? name : std::string();
    };
    // As the change: one of several at random, the only one, or none.
    auto random = [&list] {
        const int n = list.Count();
        // Two or more items go through Random; a single item is taken without it; an empty list
        // gives none.
        return n > 1 ? list.Items(Random(n)).Name() : n == 1 ? list.Items(0).Name() : "";
    };
    const std::string& pattern = data.Names().*row.pattern;
    switch (data.Data.*row.runType) {
    case 1:
        return named(pattern);
    case 2:
        return random();
    // Run type 3 defers to the setting's default run type; with a default of 1, the default
    // pattern is used only when the record names none.
    case 3: {
        const uint8_t type = (s.*row.defaultRunType)();
        if (type == 1)
            return named(pattern.empty() ? s.*row.defaultPattern : pattern);
        return type == 2 ? random() : std::string();
    }
    default:
        return {};
    }
}

void MovePatterns(const std::vector<TPatternMove>& moves) {
    static const char* const keys[] = {"marginx", "marginy"};
    // Each key as it was, to put back when a later one is refused.
    std::vector<std::pair<const TPatternMove*, std::pair<std::string, std::string>>> before;
    for (const TPatternMove& move : moves)
        before.push_back({&move,
                          {PatternKeyValue(move.kind, *move.item, keys[0]),
                           PatternKeyValue(move.kind, *move.item, keys[1])}});
    try {
        for (const auto& [move, old] : before) {
            const int delta[] = {move->dx, move->dy};
            const std::string values[] = {old.first, old.second};
            for (int i = 0; i < 2; ++i)
                SetPatternKey(move->kind, *move->item, keys[i],
                              std::to_string(std::stoi(values[i]) + delta[i]));
        }
    } catch (...) {
        // Every pattern is restored, also those not reached yet, which get their unchanged values
        // again.
        for (const auto& [move, old] : before) {
            SetPatternKey(move->kind, *move->item, keys[0], old.first);
            SetPatternKey(move->kind, *move->item, keys[1], old.second);
        }
        throw;
    }
}

} // namespace muralto
