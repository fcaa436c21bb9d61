/*
 * Checks three small decisions about the terminal: the screen mode that follows from colours and
 * rows, the number of colours left after an optional setting, and the wait after Esc in
 * milliseconds. Each is a plain function of its arguments, so the tests need no terminal.
 */
#include "ui/screen_mode.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

struct ModeCase {
    int colours;
    int rows;
    std::uint16_t expected;
};

inline void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.colours) << ", " << testing::PrintToString(c.rows) << ", "
         << testing::PrintToString(c.expected);
}

class ScreenModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ScreenModes, FollowColoursAndRows) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(detectedScreenMode(c.colours, c.rows), c.expected)
        << c.colours << " colours, " << c.rows << " rows";
}

// Eight colours are the least that give mode 3, fewer give mode 7. More than 25 rows add 0x100, so
// 16 colours with 26 rows make 0x0103, while 24 rows add nothing.
INSTANTIATE_TEST_SUITE_P(Table, ScreenModes,
                         ::testing::Values(ModeCase{256, 25, 0x0003}, ModeCase{8, 25, 0x0003},
                                           ModeCase{7, 25, 0x0007}, ModeCase{0, 25, 0x0007},
                                           ModeCase{2, 24, 0x0007}, ModeCase{16, 26, 0x0103},
                                           ModeCase{0, 50, 0x0107}));

TEST(UsableColours, NoColorSetAndNotEmptyMeansNone) {
    EXPECT_EQ(usableColours(256, std::nullopt), 256);
    EXPECT_EQ(usableColours(256, std::string()), 256);
    // The text itself does not matter: even "no" switches colours off.
    EXPECT_EQ(usableColours(256, std::string("1")), 0);
    EXPECT_EQ(usableColours(8, std::string("no")), 0);
}

struct DelayCase {
    std::optional<std::string> value;
    int ms;
};

inline void PrintTo(const DelayCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.value) << ", " << testing::PrintToString(c.ms);
}

class EscapeDelays : public ::testing::TestWithParam<DelayCase> {};

TEST_P(EscapeDelays, FollowEscDelayWhenItIsANumberElseStayShort) {
    EXPECT_EQ(escapeDelay(GetParam().value), GetParam().ms);
}

// The whole string has to be a number: "12ms", " 100" and "-5" fall back to 25. A readable number
// is capped at 10000, but one too long to be read, like the last, falls back to 25 instead.
INSTANTIATE_TEST_SUITE_P(Table, EscapeDelays,
                         ::testing::Values(DelayCase{std::nullopt, 25}, DelayCase{"", 25},
                                           DelayCase{"0", 0}, DelayCase{"1000", 1000},
                                           DelayCase{"250", 250}, DelayCase{"-5", 25},
                                           DelayCase{"12ms", 25}, DelayCase{" 100", 25},
                                           DelayCase{"99999", 10000},
                                           DelayCase{"99999999999999999999", 25}));

}  // namespace
}  // namespace ui
