#pragma once
// The one reader of whole numbers in text: the settings, the command line, muraltoctl's
// keys and the dialogs all take numbers through it, with the range they allow.
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace muralto {

// The number the whole text spells, when it lies in [low, high]; nothing else. Base 0
// takes decimal, "0x" hexadecimal and a leading "0" octal, as C does; base 10 decimal only.
inline std::optional<long long> ParseInteger(const std::string& text, long long low, long long high,
                                             int base = 0) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return std::nullopt;
    return value;
}

// "KEY takes a whole number from LOW to HIGH, not "TEXT"": the message of a refused number.
inline std::string RangeMessage(const std::string& key, long long low, long long high,
                                const std::string& text) {
    return key + " takes a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not \"" + text + "\"";
}

} // namespace muralto
