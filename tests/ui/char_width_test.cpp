/*
 * Checks how text is measured in terminal cells: the width of single characters, the cutting of a
 * string to a given number of cells, and the conversion between cells and byte offsets. The first
 * two run from tables, one test for each row. Widths count cells while offsets count bytes of
 * UTF-8, so the numbers differ as soon as a character is not ASCII.
 */
#include "ui/char_width.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// In the table, cells is 0 for a mark that joins the character before it and -1 for characters
// that are given no width, such as control and text-direction codes.
struct Width {
    char32_t ch;
    int cells;
};

inline void PrintTo(const Width& c, std::ostream* out) {
    *out << testing::PrintToString(c.ch) << ", " << testing::PrintToString(c.cells);
}

class CharWidth : public testing::TestWithParam<Width> {};

// The program's own locale does not matter: the C locale here counts
// nothing beyond ASCII, yet the widths are those of a UTF-8 terminal.
TEST_P(CharWidth, IsWhatAUtf8TerminalGivesWhateverTheLocale) {
    // The locale belongs to the whole process; a null result would mean it was not changed and the
    // test would prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(ui::charWidth(GetParam().ch), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Table, CharWidth,
                         testing::Values(Width{U'a', 1}, Width{U'é', 1}, Width{U'═', 1},
                                         Width{U'文', 2}, Width{U'가', 2}, Width{U'\U0001F600', 2},
                                         Width{U'\u0301', 0}, Width{U'\u1160', 0},
                                         Width{U'\x1b', -1}, Width{U'\x85', -1},
                                         Width{U'\u202E', -1}, Width{U'\u2066', -1},
                                         Width{U'\u200B', -1}, Width{U'\uFEFF', -1},
                                         Width{U'\U000E0041', -1}, Width{U'\u0378', -1}));

// fitStart keeps the beginning and puts the mark last, fitEnd keeps the end and puts it first. The
// mark takes a cell itself: "letter.txt" in 6 cells keeps five letters.
struct Fit {
    const char* text;
    int cells;
    const char* start;  // fitStart
    const char* end;    // fitEnd
};

inline void PrintTo(const Fit& c, std::ostream* out) {
    *out << testing::PrintToString(c.text) << ", " << testing::PrintToString(c.cells) << ", "
         << testing::PrintToString(c.start) << ", " << testing::PrintToString(c.end);
}

class Fitting : public testing::TestWithParam<Fit> {};

TEST_P(Fitting, CutsAtAWholeCharacterAndMarksTheCut) {
    EXPECT_EQ(ui::fitStart(GetParam().text, GetParam().cells), GetParam().start);
    EXPECT_EQ(ui::fitEnd(GetParam().text, GetParam().cells), GetParam().end);
    // At most, not exactly: "文件名.txt" cut to 6 gives "文件…", which is 2 + 2 + 1 = 5 cells, as
    // another wide character would need 7.
    EXPECT_LE(ui::textWidth(ui::fitStart(GetParam().text, GetParam().cells)), GetParam().cells);
    EXPECT_LE(ui::textWidth(ui::fitEnd(GetParam().text, GetParam().cells)), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fitting,
    testing::Values(Fit{"letter.txt", 10, "letter.txt", "letter.txt"},
                    Fit{"letter.txt", 6, "lette…", "…r.txt"},
                    Fit{"文件名.txt", 10, "文件名.txt", "文件名.txt"},
                    // A wide character that would leave half of itself is left out.
                    Fit{"文件名.txt", 6, "文件…", "….txt"},
                    Fit{"文件名.txt", 7, "文件名…", "…名.txt"}, Fit{"文件名", 4, "文…", "…名"},
                    // A mark stays with its letter, counting no cell.
                    Fit{"cafe\u0301s", 5, "cafe\u0301s", "cafe\u0301s"},
                    Fit{"cafe\u0301s", 4, "caf…", "…fe\u0301s"}, Fit{"abc", 0, "", ""},
                    Fit{"", 3, "", ""}));

TEST(TextWidth, CountsCellsAndClustersStepOverMarks) {
    EXPECT_EQ(ui::textWidth("文件.txt"), 8);
    EXPECT_EQ(ui::textWidth("cafe\u0301"), 4);
    EXPECT_EQ(ui::textWidth("\u0301"), 1) << "a lone mark sits on a blank";
    EXPECT_EQ(ui::textWidth("a\xff"), 2) << "a bad byte is one stand-in";
    const std::string text = "e\u0301\u0323x";
    // One byte for the e and two for each mark; a step in either direction passes all five
    // together.
    EXPECT_EQ(ui::nextCluster(text, 0), 5u);
    EXPECT_EQ(ui::prevCluster(text, 5), 0u);
    // offsetOfCells goes on to the next character when the cell falls within a wide one, while
    // fitCells below stays before it: for the same 3 cells they give 6 and 3 bytes.
    EXPECT_EQ(ui::offsetOfCells("文件.txt", 3), 6u) << "inside 件: the character after it";
    EXPECT_EQ(ui::offsetOfCells("文件.txt", 2), 3u);
    EXPECT_EQ(ui::fitCells("文件.txt", 3), 3u);
}

}  // namespace
