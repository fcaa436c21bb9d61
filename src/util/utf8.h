#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 walking. A malformed byte counts as one character of its own, so
// every position a function returns lies on a character boundary and no valid
// sequence is ever split.

namespace util::utf8 {

// Stands for a malformed byte and for characters that must not be shown.
inline constexpr char32_t kReplacement = U'\uFFFD';

struct Decoded {
    char32_t ch = 0;         // U+FFFD for a malformed byte
    std::size_t length = 1;  // bytes taken, at least 1
    bool valid = false;
};

// The character starting at byte `pos` (pos < s.size()).
Decoded decode(std::string_view s, std::size_t pos);
std::string encode(char32_t ch);

// Byte position of the next / previous character boundary.
std::size_t next(std::string_view s, std::size_t pos);
std::size_t prev(std::string_view s, std::size_t pos);
// Number of characters (each one cell on the screen).
std::size_t length(std::string_view s);
// Bytes of the longest prefix of at most `capacity` bytes ending on a boundary.
std::size_t fitBytes(std::string_view s, std::size_t capacity);
// Byte position of the character with the given index (or s.size()).
std::size_t offsetOf(std::string_view s, std::size_t index);

// What is shown for a control character, so that text read from outside can
// never send one to the terminal: the control pictures ␀ to ␟ for C0, ␡ for
// DEL, the replacement character for C1 and for the bidirectional controls
// (U+202A to U+202E, U+2066 to U+2069). Any other character is returned as
// it is.
char32_t visibleControl(char32_t ch);

}  // namespace util::utf8
