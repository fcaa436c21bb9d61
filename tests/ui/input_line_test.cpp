/*
 * Drives an input line directly with events, without a dialog or an event loop, and checks its
 * text, cursor and drawn cells. Two tables of cases feed parameterised tests: one edits with
 * selecting on focus switched off, the other starts from loaded text that is wholly selected. The
 * remaining tests cover scrolling, wide characters, unused keys and selection on focus. Capacity
 * and cursorPos() count bytes of UTF-8, while cursor() gives a screen cell. handleEvent changes
 * the event it is given, so a used one comes back as Nothing.
 */
#include <gtest/gtest.h>

#include "ui/input_line.h"
#include "util/utf8.h"

namespace {

using ui::Event;
namespace kb = ui::kb;

struct Typing {
    const char* name;
    std::size_t capacity;
    std::string start;        // set first (cursor at its end)
    std::vector<Event> keys;  // then these
    std::string expected;
};

// GoogleTest finds this through the argument's type. Without it a failing case would be shown as
// the raw bytes of the struct.
inline void PrintTo(const Typing& c, std::ostream* out) {
    *out << c.name;
}

Event ch(char32_t c) {
    // ASCII goes in as a key with a character code, anything from 0x80 up as a text event, so the
    // cases cover both ways of typing.
    return c < 0x80 ? Event::key(ui::charCode(static_cast<char>(c))) : Event::text(c);
}

class InputLineTyping : public testing::TestWithParam<Typing> {};

TEST_P(InputLineTyping, KeepsBytesWithinCapacity) {
    const Typing& t = GetParam();
    ui::InputLine line({0, 0, 8, 1}, t.capacity);
    line.setSelectOnFocus(false);  // editing the text, not replacing it
    line.setText(t.start);
    // A copy, because the table is const and handleEvent writes to its argument.
    for (Event e : t.keys) {
        line.handleEvent(e);
        EXPECT_EQ(e.type, ui::EventType::Nothing) << "every key here belongs to the line";
    }
    EXPECT_EQ(line.text(), t.expected);
    EXPECT_LE(line.text().size(), t.capacity);
    // Asking for the text's whole size must give that size back, which checks that no UTF-8
    // character was cut at the end.
    EXPECT_EQ(util::utf8::fitBytes(line.text(), line.text().size()), line.text().size());
}

// A character that does not fit is refused whole, and later keys still work. Overwriting counts
// the bytes it frees: é over a in "abc" needs 3 - 1 + 2 = 4 of 3 and is refused, while in "éb" x
// leaves 2 bytes and ü over b makes 3 of 4. Some literals are split before b because b is a hex
// digit and would be read into the \x escape. The names become test names, so they must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineTyping,
    testing::Values(
        Typing{"OverflowRefused",
               5,
               "",
               {ch('a'), ch('b'), ch('c'), ch('d'), ch('e'), ch('f')},
               "abcde"},
        Typing{"TwoByteCharDoesNotFitOneByte", 5, "abcd", {ch(U'é')}, "abcd"},
        Typing{"TwoByteCharFits", 6, "abcd", {ch(U'é')}, "abcd\xC3\xA9"},
        Typing{"RefusedThenSmallerFits", 5, "abc", {ch(U'€'), ch('x')}, "abcx"},
        Typing{"SetDataCutOnBoundary", 5, "abcd\xC3\xA9", {}, "abcd"},
        Typing{"SetDataCutPlain", 3, "abcdef", {}, "abc"},
        Typing{"BackspaceTakesWholeChar", 9, "a\xC3\xA9", {Event::key(kb::kBack)}, "a"},
        Typing{"LeftThenDelTakesWholeChar",
               9,
               "\xE2\x82\xAC"
               "b",
               {Event::key(kb::kLeft), Event::key(kb::kLeft), Event::key(kb::kDel)},
               "b"},
        Typing{"HomeInsert",
               9,
               "bc",
               {Event::key(kb::kHome), ch('a'), Event::key(kb::kEnd), ch('d')},
               "abcd"},
        Typing{"OverwriteAtFullCapacity",
               3,
               "abc",
               {Event::key(kb::kHome), Event::key(kb::kIns), ch('X'), ch('Y')},
               "XYc"},
        Typing{"OverwriteWithLongerRefused",
               3,
               "abc",
               {Event::key(kb::kHome), Event::key(kb::kIns), ch(U'é')},
               "abc"},
        Typing{"OverwriteShorterWithLonger",
               4,
               "\xC3\xA9"
               "b",
               {Event::key(kb::kHome), Event::key(kb::kIns), ch('x'), ch(U'ü')},
               "x\xC3\xBC"},
        // A letter and its combining accent are one step of the cursor.
        Typing{"BackspaceTakesTheLetterWithItsMark", 9, "ae\u0301", {Event::key(kb::kBack)}, "a"},
        Typing{"LeftStepsOverTheMark",
               9,
               "e\u0301b",
               {Event::key(kb::kLeft), Event::key(kb::kLeft), ch('x')},
               "xe\u0301b"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(InputLine, ScrollsToKeepTheCursorInViewAndShowsArrows) {
    ui::InputLine line({0, 0, 6, 1}, 20);  // four cells of text between the arrows
    line.setText("abcdefgh");
    // Draws into a new buffer each time, so no cell is left from the call before, and joins the
    // cells as UTF-8 because the arrows are not ASCII.
    const auto draw = [&line] {
        ui::ScreenBuffer s(6, 1);
        ui::Canvas c(s, ui::ColourScheme::get(ui::SchemeKind::Colour), {0, 0}, s.bounds());
        line.draw(c);
        std::string out;
        for (int x = 0; x < 6; ++x) {
            out += util::utf8::encode(s.at(x, 0).ch);
        }
        return out;
    };
    // The cursor stands behind h, at offset 8, and needs a cell of its own. The text therefore
    // starts at offset 5: f, g and h take cells 1 to 3 and the cursor cell 4. Nothing is hidden on
    // the right, so no arrow is there.
    EXPECT_EQ(draw(), "◄fgh  ");
    EXPECT_EQ(line.cursor()->x, 4);
    Event home = Event::key(kb::kHome);
    line.handleEvent(home);
    EXPECT_EQ(draw(), " abcd►");
    EXPECT_EQ(line.cursor()->x, 1);
}

TEST(InputLine, LeavesKeysItDoesNotUse) {
    ui::InputLine line({0, 0, 10, 1}, 10);
    for (ui::KeyCode k :
         {kb::kTab, kb::kEnter, kb::kEsc, kb::kAltX, kb::kF10, kb::kDown, kb::kShiftTab}) {
        Event e = Event::key(k);
        line.handleEvent(e);
        // The type has to stay KeyDown, or the sender could not tell that the key is still free
        // for another use.
        EXPECT_EQ(e.type, ui::EventType::KeyDown) << k;
    }
    Event ctrl = Event::key(ui::charCode('\x01'));  // Ctrl-A types nothing
    line.handleEvent(ctrl);
    EXPECT_EQ(line.text(), "");
}

struct Selecting {
    const char* name;
    std::vector<Event> keys;  // after loading "*.*" into a line that selects on focus
    std::string expected;
};

inline void PrintTo(const Selecting& c, std::ostream* out) {
    *out << c.name;
}

class InputLineSelecting : public testing::TestWithParam<Selecting> {};

TEST_P(InputLineSelecting, TheLoadedTextGoesAtTheFirstEditButNotAtACursorKey) {
    ui::InputLine line({0, 0, 12, 1}, 20);
    std::size_t next = 0;
    line.setData(ui::DataRecord{std::string("*.*")}, next);
    // Loading alone selects the text here; no focusChanged call is needed.
    EXPECT_TRUE(line.allSelected());
    for (Event e : GetParam().keys) {
        line.handleEvent(e);
    }
    EXPECT_EQ(line.text(), GetParam().expected);
    EXPECT_FALSE(line.allSelected());
}

// In the first case a replaces the whole text and b is added behind it, since the selection is
// gone after one edit. In the last, Left only drops the selection and steps from offset 3 to 2, so
// Backspace takes the dot and leaves "**".
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineSelecting,
    testing::Values(Selecting{"TypingReplaces", {ch('a'), ch('b')}, "ab"},
                    Selecting{"BackspaceEmpties", {Event::key(kb::kBack)}, ""},
                    Selecting{"DelEmpties", {Event::key(kb::kDel)}, ""},
                    Selecting{"EndKeeps", {Event::key(kb::kEnd), ch('x')}, "*.*x"},
                    Selecting{"HomeKeeps", {Event::key(kb::kHome), ch('x')}, "x*.*"},
                    Selecting{"LeftKeeps", {Event::key(kb::kLeft), Event::key(kb::kBack)}, "**"}),
    [](const testing::TestParamInfo<Selecting>& p) { return std::string(p.param.name); });

// The line is 8 cells wide: 6 for the text between the arrows' places.
TEST(InputLine, WideCharactersTakeTwoCellsOfTheFieldAndTheCursor) {
    ui::InputLine line({0, 0, 8, 1}, 40);
    line.setSelectOnFocus(false);
    line.setText("文件");
    EXPECT_EQ(line.cursor(), (ui::Point{5, 0}));
    line.setText("文件名字");  // 8 cells: the start scrolls out of view
    // Only whole characters scroll out. Without 文 the other three would fill all 6 cells and leave
    // none for the cursor, so 件 goes too: 名字 takes cells 1 to 4 and the cursor cell 5.
    EXPECT_EQ(line.cursor(), (ui::Point{5, 0}));
    Event home = Event::key(kb::kHome);
    line.handleEvent(home);
    EXPECT_EQ(line.cursor(), (ui::Point{1, 0}));
    const ui::Point click{4, 0};  // the right half of 件
    Event press = Event::mouseEvent(ui::EventType::MouseDown, click);
    line.handleEvent(press);
    // 文 covers cells 1 and 2, 件 cells 3 and 4. The position is in bytes, and each of the two takes
    // 3.
    EXPECT_EQ(line.cursorPos(), 6u) << "behind 件";
}

TEST(InputLine, SelectsOnFocusUnlessToldNotToAndOnlyWhileFocused) {
    ui::InputLine plain({0, 0, 12, 1}, 20);
    plain.setSelectOnFocus(false);
    std::size_t next = 0;
    plain.setData(ui::DataRecord{std::string("abc")}, next);
    plain.focusChanged(true);
    EXPECT_FALSE(plain.allSelected());

    ui::InputLine line({0, 0, 12, 1}, 20);
    line.setText("abc");
    line.focusChanged(false);
    EXPECT_FALSE(line.allSelected());
    line.focusChanged(true);
    EXPECT_TRUE(line.allSelected());
    Event tab = Event::key(kb::kTab);  // a key the line leaves alone keeps the selection
    line.handleEvent(tab);
    EXPECT_TRUE(line.allSelected());
}

}  // namespace
