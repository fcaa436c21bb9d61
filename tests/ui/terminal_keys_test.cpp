/*
 * Checks how a batch of terminal input turns into key codes. The input mixes raw bytes with key
 * numbers from curses, and decodeTerminalInput gives a list of keys in the same order. One table
 * feeds byte strings, another single curses keys, and the last two tests mix both kinds in one
 * batch.
 */
#include "ui/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

// A batch of plain bytes, as the terminal sent them.
std::vector<TerminalInput> bytes(std::string_view text) {
    std::vector<TerminalInput> batch;
    for (char c : text) {
        // Without the cast a byte such as 0xE1 would become a negative number where char is
        // signed.
        batch.push_back({static_cast<unsigned char>(c), {}});
    }
    return batch;
}

struct BytesCase {
    // Free text with blanks is fine here: the table has no name generator, so gtest numbers its
    // tests.
    const char* what;
    std::string_view input;
    // A decoded key is either a code with character 0 or code 0 with a character that has no key
    // code, as for ä.
    std::vector<DecodedKey> expected;
};

inline void PrintTo(const BytesCase& c, std::ostream* out) {
    *out << c.what;
}

class DecodeBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(DecodeBytes, GivesBiosCodes) {
    const BytesCase& c = GetParam();
    EXPECT_EQ(decodeTerminalInput(bytes(c.input)), c.expected) << c.what;
}

// Esc joins a following letter or digit into an Alt key; before anything else that starts no
// sequence it stays a key of its own. ESC O also introduces a sequence, so it is Alt-O just when
// the batch ends there. An unknown sequence is dropped up to its final byte, and the q after it
// survives. High bytes are first tried as UTF-8: C3 A4 is ä, but E1 alone is no character and,
// less 0x80, is 0x61, the letter a, so it gives Alt-A. The 80 left over gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeBytes,
    ::testing::Values(
        BytesCase{"letter", "a", {{0x1E61, 0}}}, BytesCase{"capital", "A", {{0x1E41, 0}}},
        BytesCase{"digit and space", "1 ", {{0x0231, 0}, {kb::kSpace, 0}}},
        BytesCase{"Enter as CR", "\r", {{kb::kEnter, 0}}},
        BytesCase{"Enter as LF", "\n", {{kb::kEnter, 0}}}, BytesCase{"Tab", "\t", {{kb::kTab, 0}}},
        BytesCase{"Backspace as ^H", "\b", {{kb::kBack, 0}}},
        BytesCase{"Backspace as DEL", "\x7f", {{kb::kBack, 0}}},
        BytesCase{"Ctrl-C is a key", "\x03", {{0x2E03, 0}}},
        BytesCase{"lone Esc", "\x1b", {{kb::kEsc, 0}}},
        BytesCase{"Alt-letter from ESC prefix", "\x1bx", {{kb::kAltX, 0}}},
        BytesCase{"Alt with a capital", "\x1bS", {{kb::kAltS, 0}}},
        BytesCase{"Alt-digit",
                  "\x1b"
                  "1",
                  {{0x7800, 0}}},
        BytesCase{"Esc then a non-letter", "\x1b.", {{kb::kEsc, 0}, {0x342E, 0}}},
        BytesCase{"two Esc", "\x1b\x1b", {{kb::kEsc, 0}, {kb::kEsc, 0}}},
        BytesCase{"Alt-O at the end", "\x1bO", {{kb::kAltO, 0}}},
        BytesCase{"unknown CSI dropped", "\x1b[99;9zq", {{0x1071, 0}}},
        BytesCase{"unknown SS3 dropped", "\x1bOzq", {{0x1071, 0}}},
        BytesCase{"Left as CSI where terminfo names SS3", "\x1b[D", {{kb::kLeft, 0}}},
        BytesCase{"Up as SS3", "\x1bOA", {{kb::kUp, 0}}},
        BytesCase{"Del as CSI 3~", "\x1b[3~", {{kb::kDel, 0}}},
        BytesCase{"Shift-Tab as CSI Z", "\x1b[Z", {{kb::kShiftTab, 0}}},
        BytesCase{"F10 then a letter", "\x1b[21~q", {{kb::kF10, 0}, {0x1071, 0}}},
        BytesCase{"Ctrl-F10", "\x1b[21;5~", {{kb::kCtrlF10, 0}}},
        BytesCase{"UTF-8 character", "\xc3\xa4", {{0, U'ä'}}},
        BytesCase{"three-byte UTF-8", "\xe2\x89\xa1", {{0, U'≡'}}},
        BytesCase{"meta letter (8th bit)", "\xe1", {{kb::kAltA, 0}}},
        BytesCase{"meta letters in a row", "\xf8\xe7", {{kb::kAltX, 0}, {kb::kAltG, 0}}},
        BytesCase{"meta digit", "\xb1", {{0x7800, 0}}},
        BytesCase{"stray continuation byte", "\x80", {}}));

struct CursesCase {
    int key;
    // The terminfo name of the key, needed for keys that have no KEY_ constant.
    std::string_view name;
    KeyCode expected;
};

inline void PrintTo(const CursesCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.key) << ", " << testing::PrintToString(c.name) << ", "
         << testing::PrintToString(c.expected);
}

class CursesKeys : public ::testing::TestWithParam<CursesCase> {};

// Checks each key twice, through the lookup itself and as a batch of one, so that the decoder is
// known to pass number and name on to the lookup.
TEST_P(CursesKeys, GiveBiosCodes) {
    const CursesCase& c = GetParam();
    EXPECT_EQ(cursesKeyCode(c.key, c.name), c.expected) << c.name << " " << c.key;
    const std::vector<TerminalInput> batch{{c.key, c.name}};
    // A key without a BIOS code is left out.
    const std::vector<DecodedKey> expected =
        c.expected != 0 ? std::vector<DecodedKey>{{c.expected, 0}} : std::vector<DecodedKey>{};
    EXPECT_EQ(decodeTerminalInput(batch), expected);
}

// Function keys come in blocks of 12 per modifier: KEY_F(34) is 24 + 10, Ctrl-F10, and KEY_F(49)
// is 48 + 1, Alt-F1. Numbers above KEY_MAX stand for extended keys, which curses numbers at run
// time, so these go by name. There the final digit is the modifier, 3 for Alt and 5 for Ctrl; kUP
// without a digit is Shift-Up and gives the plain key. An unknown name gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, CursesKeys,
    ::testing::Values(CursesCase{KEY_F(1), "", kb::kF1}, CursesCase{KEY_F(2), "", kb::kF2},
                      CursesCase{KEY_F(10), "", kb::kF10}, CursesCase{KEY_F(11), "", 0x8500},
                      CursesCase{KEY_F(13), "", 0x5400},  // Shift-F1
                      CursesCase{KEY_F(34), "", kb::kCtrlF10},
                      CursesCase{KEY_F(49), "", 0x6800},  // Alt-F1
                      CursesCase{KEY_IC, "", kb::kIns}, CursesCase{KEY_DC, "", kb::kDel},
                      CursesCase{KEY_BTAB, "", kb::kShiftTab}, CursesCase{KEY_UP, "", kb::kUp},
                      CursesCase{KEY_DOWN, "", kb::kDown}, CursesCase{KEY_LEFT, "", kb::kLeft},
                      CursesCase{KEY_RIGHT, "", kb::kRight}, CursesCase{KEY_HOME, "", kb::kHome},
                      CursesCase{KEY_END, "", kb::kEnd}, CursesCase{KEY_PPAGE, "", kb::kPgUp},
                      CursesCase{KEY_NPAGE, "", kb::kPgDn},
                      CursesCase{KEY_BACKSPACE, "", kb::kBack},
                      CursesCase{KEY_ENTER, "", kb::kEnter}, CursesCase{KEY_SDC, "", kb::kDel},
                      CursesCase{KEY_MAX + 10, "kDC3", 0xA300},  // Alt-Del
                      CursesCase{KEY_MAX + 11, "kLFT5", kb::kCtrlLeft},
                      CursesCase{KEY_MAX + 12, "kRIT5", kb::kCtrlRight},
                      CursesCase{KEY_MAX + 13, "kNXT5", kb::kCtrlPgDn},
                      CursesCase{KEY_MAX + 14, "kPRV5", kb::kCtrlPgUp},
                      CursesCase{KEY_MAX + 15, "kUP", kb::kUp},  // Shift-Up
                      CursesCase{KEY_MAX + 16, "kXYZ9", 0}));

// Four inputs make three keys: the Esc after F10 still joins the x into Alt-X, so a curses key in
// the middle does not upset the decoding of bytes.
TEST(TerminalKeys, KeysAndBytesKeepTheirOrder) {
    const std::vector<TerminalInput> batch{{'a', {}}, {KEY_F(10), {}}, {0x1b, {}}, {'x', {}}};
    const std::vector<DecodedKey> expected{{0x1E61, 0}, {kb::kF10, 0}, {kb::kAltX, 0}};
    EXPECT_EQ(decodeTerminalInput(batch), expected);
}

// KEY_UP is a key number and not a letter, so there is nothing for Esc to join and both keys come
// out.
TEST(TerminalKeys, EscapeBeforeADecodedKeyIsEscThenTheKey) {
    const std::vector<TerminalInput> batch{{0x1b, {}}, {KEY_UP, {}}};
    const std::vector<DecodedKey> expected{{kb::kEsc, 0}, {kb::kUp, 0}};
    EXPECT_EQ(decodeTerminalInput(batch), expected);
}

}  // namespace
}  // namespace ui
