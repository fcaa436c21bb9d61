/*
 * Translates between characters and BIOS key codes by position in strings laid out like the
 * keyboard rows: a scan code is the row's first code plus the index in the row. altCode() and
 * altChar() are inverse to each other for letters and digits, while charCode() also fills the low
 * byte with the character.
 */
#include "ui/keys.h"

#include <cctype>
#include <string_view>

namespace ui {

namespace {

// Scan codes of the keys of a US keyboard, by the character they type
// unshifted and shifted.
struct KeyRow {
    // Both strings run in parallel, so "1" and "!" at index 0 give the same scan code.
    std::string_view plain;
    std::string_view shifted;
    std::uint8_t firstScan;
};

constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

std::uint8_t scanOf(char c) {
    if (c == ' ') {
        return 0x39;
    }
    for (const KeyRow& row : kRows) {
        std::size_t i = row.plain.find(c);
        if (i == std::string_view::npos) {
            i = row.shifted.find(c);
        }
        if (i != std::string_view::npos) {
            return static_cast<std::uint8_t>(row.firstScan + i);
        }
    }
    return 0;
}

// Letters only, without the punctuation of kRows, so Alt codes for punctuation come out as 0. Each
// row pairs with the entry of kAltFirst at the same index.
constexpr std::string_view kAltLetters[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::uint8_t kAltFirst[] = {0x10, 0x1E, 0x2C};
// Alt with the digit row has scan codes 78h ("1") to 81h ("0").
constexpr std::string_view kAltDigits = "1234567890";
constexpr std::uint8_t kAltDigitFirst = 0x78;

}  // namespace

KeyCode altCode(char c) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t r = 0; r < 3; ++r) {
        const std::size_t i = kAltLetters[r].find(up);
        if (i != std::string_view::npos) {
            // For "s" the second row has index 1, so 0x1E + 1 = 0x1F gives 0x1F00, which is kAltS.
            return static_cast<KeyCode>((kAltFirst[r] + i) << 8);
        }
    }
    const std::size_t d = kAltDigits.find(c);
    if (d != std::string_view::npos) {
        return static_cast<KeyCode>((kAltDigitFirst + d) << 8);
    }
    return 0;
}

char altChar(KeyCode code) {
    // Alt codes carry no character, so a code with a low byte is an ordinary key.
    if ((code & 0xFF) != 0) {
        return 0;
    }
    const unsigned scan = code >> 8;
    for (std::size_t r = 0; r < 3; ++r) {
        if (scan >= kAltFirst[r] && scan < kAltFirst[r] + kAltLetters[r].size()) {
            return kAltLetters[r][scan - kAltFirst[r]];
        }
    }
    if (scan >= kAltDigitFirst && scan < kAltDigitFirst + kAltDigits.size()) {
        return kAltDigits[scan - kAltDigitFirst];
    }
    return 0;
}

KeyCode charCode(char c) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch >= 1 && ch <= 26) {  // Ctrl+letter: the letter's scan code
        // Character 18 becomes "r", index 3 in the row from 0x10, hence 0x1312, the same as
        // kCtrlR.
        return static_cast<KeyCode>((scanOf(static_cast<char>('a' + ch - 1)) << 8) | ch);
    }
    // A character found in no row gets scan code 0 and keeps its low byte.
    return static_cast<KeyCode>((scanOf(c) << 8) | ch);
}

}  // namespace ui
