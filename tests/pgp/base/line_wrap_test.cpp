/*
 * Checks how text is wrapped for a terminal and how its cells are counted. Each table row gives a
 * text, a width and the exact result; the parameterised test compares them and then measures the
 * result line by line with cellWidth, so it relies on that count. CellWidth tests the count by
 * itself: look there first when both fail.
 */
#include "pgp/base/line_wrap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using pgp::cellWidth;
using pgp::wrapToWidth;

struct WrapCase {
    const char* name;
    std::string text;
    int width;
    std::string wrapped;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WrapCase; without it a failure shows raw bytes.
void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.name;
}

class WrapToWidth : public ::testing::TestWithParam<WrapCase> {};

// Breaks fall on blanks; each line of the result fits the width.
TEST_P(WrapToWidth, BreaksBetweenWords) {
    const WrapCase& c = GetParam();
    const std::string wrapped = wrapToWidth(c.text, c.width);
    EXPECT_EQ(wrapped, c.wrapped);
    // The end is included, so that an empty line after a final line break is measured too; substr
    // at size() is still valid and gives an empty view.
    for (std::size_t pos = 0; pos <= wrapped.size();) {
        std::size_t eol = std::min(wrapped.find('\n', pos), wrapped.size());
        EXPECT_LE(cellWidth(std::string_view(wrapped).substr(pos, eol - pos)), c.width)
            << "line at " << pos << " of\n"
            << wrapped;
        pos = eol + 1;
    }
}

// Several rows sit at the edge: 70 + 1 + 9 cells are exactly 80 and stay on one line, while 73 + 1
// + 7 are 81, as the blank after the question counts, and the prompt moves down whole. The last
// piece of a cut word shares its line with the next word.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapToWidth,
    ::testing::Values(
        WrapCase{"KeyGenerationPrompt",
                 "Enter a user id for your key: your name, then your e-mail address in <angle "
                 "brackets>.\nUser id: ",
                 80,
                 "Enter a user id for your key: your name, then your e-mail address in <angle\n"
                 "brackets>.\nUser id: "},
        WrapCase{"QuotedUserIdKeptWhole",
                 "Are you sure you want to certify this key with your key \"Alice "
                 "<alice@example.org>\" (y/N)? ",
                 80,
                 "Are you sure you want to certify this key with your key\n"
                 "\"Alice <alice@example.org>\" (y/N)? "},
        WrapCase{"QuotedNameWiderThanALineBreaksAtItsBlanks", "Use \"one two three four\" now", 12,
                 "Use \"one two\nthree four\"\nnow"},
        WrapCase{"FullStopStaysWithItsWord", std::string(74, 'x') + " brackets.", 80,
                 std::string(74, 'x') + "\nbrackets."},
        WrapCase{"FitsExactly", std::string(70, 'x') + " 123456789", 80,
                 std::string(70, 'x') + " 123456789"},
        WrapCase{"PromptBlankGoesWithTheLastWord", std::string(73, 'x') + " (y/N)? ", 80,
                 std::string(73, 'x') + "\n(y/N)? "},
        WrapCase{"ShortTextAsItIs", "Choose 1, 2 or 3, or press Enter for 1: ", 80,
                 "Choose 1, 2 or 3, or press Enter for 1: "},
        WrapCase{"IndentationAndInnerBlanksStay", "  1) one  two", 80, "  1) one  two"},
        WrapCase{"BlanksAtABreakGo", "aaaa    bbbb", 6, "aaaa\nbbbb"},
        WrapCase{"OnlyAWordWiderThanALineIsCut", "see /a/very/long/path/name here", 10,
                 "see\n/a/very/lo\nng/path/na\nme here"},
        WrapCase{"EmptyLinesStay", "one\n\ntwo", 80, "one\n\ntwo"},
        // Wide characters take two cells each, combining marks none.
        WrapCase{"WideCharactersCountTwo", "ab \u65e5\u672c\u8a9e\u65e5", 9,
                 "ab\n\u65e5\u672c\u8a9e\u65e5"},
        WrapCase{"CombiningMarksCountNone", "ab e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", 9,
                 "ab e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"},
        WrapCase{"WideWordCutBetweenCharacters", "\u65e5\u672c\u8a9e", 4, "\u65e5\u672c\n\u8a9e"}),
    [](const ::testing::TestParamInfo<WrapCase>& p) { return std::string(p.param.name); });

TEST(CellWidth, CountsTheTerminalsCells) {
    EXPECT_EQ(cellWidth("Alice"), 5);
    EXPECT_EQ(cellWidth("\u65e5\u672c"), 4);
    EXPECT_EQ(cellWidth("e\u0301"), 1);
    EXPECT_EQ(cellWidth("\xff\xfe"), 2);  // malformed bytes, one each
    EXPECT_EQ(cellWidth(""), 0);
}

}  // namespace
