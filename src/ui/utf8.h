#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 walking for the layer's texts. A malformed byte counts as one
// character of its own, so every position a function returns lies on a
// character boundary and no valid sequence is ever split.

namespace ui::utf8 {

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

}  // namespace ui::utf8
