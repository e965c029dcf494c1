#pragma once
// The kinds of named patterns: the three decorations and the effect patterns, numbered as
// the pattern chooser and the registration window's tabs number them.
namespace muralto {

enum TPatternKind { pkCalendar = 0, pkFileName = 1, pkDate = 2, pkEffect = 3 };

// The decorations, in the order a change draws them.
inline constexpr TPatternKind kDecorationKinds[] = {pkFileName, pkDate, pkCalendar};
inline constexpr int kDecorationKindCount = 3;

// A set of kinds as bits.
constexpr unsigned KindBit(TPatternKind kind) {
    return 1u << unsigned(kind);
}

} // namespace muralto
