#include "ui/keys.h"

#include <cctype>
#include <string_view>

namespace ui {

namespace {

// Scan codes of the keys of a US keyboard, by the character they type
// unshifted and shifted.
struct KeyRow {
    std::string_view plain;
    std::string_view shifted;
    std::uint8_t firstScan;
};

constexpr KeyRow rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

std::uint8_t scanOf(char c) {
    if (c == ' ')
        return 0x39;
    for (const KeyRow& row : rows) {
        std::size_t i = row.plain.find(c);
        if (i == std::string_view::npos)
            i = row.shifted.find(c);
        if (i != std::string_view::npos)
            return static_cast<std::uint8_t>(row.firstScan + i);
    }
    return 0;
}

constexpr std::string_view altLetters[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::uint8_t altFirst[] = {0x10, 0x1E, 0x2C};
// Alt with the digit row has scan codes 78h ("1") to 81h ("0").
constexpr std::string_view altDigits = "1234567890";
constexpr std::uint8_t altDigitFirst = 0x78;

}  // namespace

KeyCode altCode(char c) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t r = 0; r < 3; ++r) {
        const std::size_t i = altLetters[r].find(up);
        if (i != std::string_view::npos)
            return static_cast<KeyCode>((altFirst[r] + i) << 8);
    }
    const std::size_t d = altDigits.find(c);
    if (d != std::string_view::npos)
        return static_cast<KeyCode>((altDigitFirst + d) << 8);
    return 0;
}

char altChar(KeyCode code) {
    if ((code & 0xFF) != 0)
        return 0;
    const unsigned scan = code >> 8;
    for (std::size_t r = 0; r < 3; ++r) {
        if (scan >= altFirst[r] && scan < altFirst[r] + altLetters[r].size())
            return altLetters[r][scan - altFirst[r]];
    }
    if (scan >= altDigitFirst && scan < altDigitFirst + altDigits.size())
        return altDigits[scan - altDigitFirst];
    return 0;
}

KeyCode charCode(char c) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch >= 1 && ch <= 26) {  // Ctrl+letter: the letter's scan code
        return static_cast<KeyCode>((scanOf(static_cast<char>('a' + ch - 1)) << 8) | ch);
    }
    return static_cast<KeyCode>((scanOf(c) << 8) | ch);
}

}  // namespace ui
