/*
 * Checks how text becomes cells in a ScreenBuffer: which characters are replaced, how clipping
 * works and how wide and combining characters share cells. Most tests write with putText or put
 * and read the result back through at() or renderText. The last two tests cover the helpers beside
 * it, cutting UTF-8 at character boundaries and the two-byte key codes.
 */
#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/memory_backend.h"
#include "ui/screen_buffer.h"
#include "util/utf8.h"

namespace {

struct Sanitised {
    const char* name;
    // A std::string because the Nul case holds a zero byte, which would end a plain C string at
    // once.
    std::string utf8;
    char32_t shown;
};

inline void PrintTo(const Sanitised& c, std::ostream* out) {
    *out << c.name;
}

class SanitiseTest : public testing::TestWithParam<Sanitised> {};

TEST_P(SanitiseTest, ReachesTheBufferAsAVisibleStandIn) {
    ui::ScreenBuffer s(4, 1);
    s.putText(0, 0, GetParam().utf8, 0x07);
    EXPECT_EQ(s.at(0, 0).ch, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Characters, SanitiseTest,
                         testing::Values(Sanitised{"Plain", "a", U'a'},
                                         Sanitised{"Umlaut", "\xC3\xA4", U'ä'},
                                         Sanitised{"Escape", "\x1B", U'\u241B'},
                                         Sanitised{"Nul", std::string(1, '\0'), U'\u2400'},
                                         Sanitised{"Newline", "\n", U'\u240A'},
                                         Sanitised{"Delete", "\x7F", U'\u2421'},
                                         Sanitised{"C1Csi", "\xC2\x9B", U'\uFFFD'},
                                         Sanitised{"LoneC1Byte", "\x9B", U'\uFFFD'},
                                         Sanitised{"Truncated", "\xE2\x82", U'\uFFFD'},
                                         Sanitised{"Overlong", "\xC0\xAF", U'\uFFFD'},
                                         Sanitised{"Surrogate", "\xED\xA0\x80", U'\uFFFD'},
                                         Sanitised{"RightToLeftOverride", "\u202E", U'\uFFFD'},
                                         Sanitised{"ZeroWidthJoiner", "\u200D", U'\uFFFD'},
                                         Sanitised{"Unassigned", "\U000E0080", U'\uFFFD'},
                                         Sanitised{"BoxDrawing", "\xE2\x95\x90", U'═'}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ScreenBuffer, EachBadByteIsOneCellAndTextIsClipped) {
    ui::ScreenBuffer s(6, 2);
    // Right and bottom are exclusive: columns 1 to 3 of row 0 can be written.
    s.setClip({1, 0, 4, 1});
    // The result is the column after the text as if nothing were clipped. The letter a falls at
    // column 0 and c at column 4, both outside, yet all five cells count.
    EXPECT_EQ(s.putText(0, 0,
                        "a\xFF\xFE"
                        "bc",
                        0x1F),
              5);
    EXPECT_EQ(ui::renderText(s), (std::vector<std::string>{" \uFFFD\uFFFDb  ", "      "}));
    EXPECT_EQ(s.at(1, 0).colour, 0x1F);
    EXPECT_EQ(s.at(0, 0).colour, 0x07);  // outside the clip: untouched
    s.put(2, 1, U'x', 0x07);             // row 1 lies outside the clip
    EXPECT_EQ(s.at(2, 1).ch, U' ');
}

// A case for putText at column 0. In row a wide character is one character standing for two cells,
// so the string may be shorter than the 8 cells it describes.
struct Drawn {
    const char* name;
    int clipRight;  // the buffer is 8 cells wide
    const char* text;
    const char* row;  // as renderText gives it
    int end;          // what putText returns
};

inline void PrintTo(const Drawn& c, std::ostream* out) {
    *out << c.name;
}

class WideAndCombining : public testing::TestWithParam<Drawn> {};

TEST_P(WideAndCombining, TakeTheCellsTheTerminalGivesThem) {
    ui::ScreenBuffer s(8, 1);
    s.setClip({0, 0, GetParam().clipRight, 1});
    EXPECT_EQ(s.putText(0, 0, GetParam().text, 0x07), GetParam().end);
    EXPECT_EQ(ui::renderText(s)[0], GetParam().row);
    // Holds for every row of the table: a right half has its wide character directly to its left.
    // The loop starts at 1 because it looks at x - 1.
    for (int x = 1; x < 8; ++x) {
        if (s.at(x, 0).rightHalf()) {
            EXPECT_TRUE(s.at(x - 1, 0).wide()) << "a right half without its character at " << x;
        }
    }
}

// The end column counts two cells for a wide character and none for a mark that joins a letter.
// With the clip at 3, the 文 of "ab文件" would need columns 2 and 3, so column 2 stays blank, while
// the end is still 2 + 4 = 6. A mark whose letter was clipped must not settle on the last visible
// letter, here the b.
INSTANTIATE_TEST_SUITE_P(
    Table, WideAndCombining,
    testing::Values(Drawn{"TwoCellsEach", 8, "文件.txt", "文件.txt", 8},
                    Drawn{"MarkJoinsTheLetterBefore", 8, "cafe\u0301!", "cafe\u0301!   ", 5},
                    Drawn{"TwoMarksOnOneLetter", 8, "a\u0301\u0323b", "a\u0301\u0323b      ", 2},
                    Drawn{"LoneMarkSitsOnABlank", 8, "\u0301x", " \u0301x      ", 2},
                    Drawn{"MarkAfterAControlStandIn", 8, "\x1b\u0301", "\u241B\u0301       ", 1},
                    Drawn{"HalfAtTheClipEdgeStaysBlank", 3, "ab文件", "ab      ", 6},
                    Drawn{"MarkOfAClippedLetterIsDropped", 2, "abc\u0301", "ab      ", 3},
                    Drawn{"EmojiIsWide", 8, "\U0001F600x", "\U0001F600x     ", 3}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ScreenBuffer, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
    ui::ScreenBuffer s(6, 1);
    // The three characters take cells 0 and 1, 2 and 3, 4 and 5.
    s.putText(0, 0, "文件字", 0x07);
    s.put(1, 0, U'x', 0x07);  // the right half of 文
    s.put(2, 0, U'y', 0x07);  // the left half of 件
    EXPECT_EQ(ui::renderText(s)[0], " xy 字");
    // Covers column 4 alone; column 5, the orphaned right half, has to turn blank too.
    s.fill({4, 0, 5, 1}, U'-', 0x07);  // the left half of 字
    EXPECT_EQ(ui::renderText(s)[0], " xy - ");
}

// The characters start at bytes 0, 1, 2 and 4 of 7. A limit of 3 would cut ä in half and so falls
// back to 2, and a limit of 6 falls back to 4, the start of €. From the end, prev steps back over
// all three bytes of € at once.
TEST(Utf8, FitBytesNeverSplitsASequence) {
    const std::string s = "ab\xC3\xA4\xE2\x82\xAC";  // a b ä €
    EXPECT_EQ(util::utf8::fitBytes(s, 2), 2u);
    EXPECT_EQ(util::utf8::fitBytes(s, 3), 2u);
    EXPECT_EQ(util::utf8::fitBytes(s, 4), 4u);
    EXPECT_EQ(util::utf8::fitBytes(s, 6), 4u);
    EXPECT_EQ(util::utf8::fitBytes(s, 7), 7u);
    EXPECT_EQ(util::utf8::length(s), 4u);
    EXPECT_EQ(util::utf8::prev(s, 7), 4u);
}

// A code has the scan code in its high byte and the character in its low byte: a is 0x1E61 and A
// is 0x1E41, the same key with another character. Alt codes have a low byte of zero. altCode
// accepts either case, altChar gives the capital, and 0 means that there is no such code or
// letter.
TEST(Keys, BiosCodes) {
    EXPECT_EQ(ui::altCode('x'), ui::kb::kAltX);
    EXPECT_EQ(ui::altCode('G'), ui::kb::kAltG);
    EXPECT_EQ(ui::altCode('1'), 0x7800);
    EXPECT_EQ(ui::altCode('#'), 0);
    EXPECT_EQ(ui::altChar(ui::kb::kAltP), 'P');
    EXPECT_EQ(ui::altChar(ui::kb::kEnter), 0);
    EXPECT_EQ(ui::altChar(ui::kb::kF10), 0);
    EXPECT_EQ(ui::charCode('a'), 0x1E61);
    EXPECT_EQ(ui::charCode('A'), 0x1E41);
    EXPECT_EQ(ui::charCode(' '), ui::kb::kSpace);
    EXPECT_EQ(ui::charCode('/'), 0x352F);
    EXPECT_EQ(ui::charCode('\\'), 0x2B5C);
    EXPECT_EQ(ui::charCode('?'), 0x353F);
}

}  // namespace
