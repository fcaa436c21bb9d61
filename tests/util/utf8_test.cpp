/*
 * Checks with a table that util::utf8::visibleControl replaces control characters by something
 * visible and returns other characters unchanged.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

namespace {

struct Shown {
    char32_t ch;
    char32_t shown;
};

inline void PrintTo(const Shown& c, std::ostream* out) {
    *out << testing::PrintToString(c.ch) << ", " << testing::PrintToString(c.shown);
}

class VisibleControl : public testing::TestWithParam<Shown> {};

TEST_P(VisibleControl, StandsInForControlsAndKeepsTheRest) {
    EXPECT_EQ(util::utf8::visibleControl(GetParam().ch), GetParam().shown);
}

// 1Bh becomes U+241B, its code plus 2400h, but 7Fh becomes U+2421. The rows from 80h to 9Fh give
// U+FFFD. Later rows stand on both sides of a range's edge: 2029h and 202Fh stay, while 202Ah and
// 202Eh, which steer text direction, are replaced.
INSTANTIATE_TEST_SUITE_P(
    Table, VisibleControl,
    testing::Values(Shown{0x00, U'␀'}, Shown{0x1B, U'␛'}, Shown{0x1F, U'␟'}, Shown{0x7F, U'␡'},
                    Shown{0x80, U'\uFFFD'}, Shown{0x9B, U'\uFFFD'}, Shown{0x9F, U'\uFFFD'},
                    Shown{U' ', U' '}, Shown{U'~', U'~'}, Shown{0xA0, 0xA0}, Shown{U'≡', U'≡'},
                    Shown{0x2029, 0x2029}, Shown{0x202A, U'\uFFFD'}, Shown{0x202E, U'\uFFFD'},
                    Shown{0x202F, 0x202F}, Shown{0x2065, 0x2065}, Shown{0x2066, U'\uFFFD'},
                    Shown{0x2069, U'\uFFFD'}, Shown{0x206A, 0x206A}));

}  // namespace
