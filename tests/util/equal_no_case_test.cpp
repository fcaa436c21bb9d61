/*
 * Runs util::EqualNoCase over a table of string pairs, comparing each pair in both orders so that
 * an answer depending on which argument comes first fails.
 */
#include "util/equal_no_case.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
inline void PrintTo(const Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.a) << ", " << testing::PrintToString(c.b) << ", "
         << testing::PrintToString(c.equal);
}

class EqualNoCaseTest : public testing::TestWithParam<Case> {};

TEST_P(EqualNoCaseTest, ComparesLettersWithoutCase) {
    const Case& c = GetParam();
    EXPECT_EQ(util::EqualNoCase(c.a, c.b), c.equal);
    EXPECT_EQ(util::EqualNoCase(c.b, c.a), c.equal);
}

// "[" is 5Bh and "{" is 7Bh, the same 20h apart as "A" and "a", so folding by that bit alone would
// make them equal. The explicit length 3 keeps the NUL and the "B" in the view; a plain literal
// would end at "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, EqualNoCaseTest,
    testing::Values(Case{"xms", "XMS", true}, Case{"NoNe", "NONE", true}, Case{"", "", true},
                    Case{" XMS", "XMS", false}, Case{"XMS ", "XMS", false}, Case{"", "ALL", false},
                    Case{"EMS", "XMS", false},
                    // Only a to z are folded: "[" is not "{", and E1h is not C1h.
                    Case{"[", "{", false}, Case{"@", "`", false}, Case{"\xe1", "\xc1", false},
                    Case{"\xe1", "\xe1", true},
                    Case{std::string_view("A\0B", 3), std::string_view("a\0b", 3), true},
                    Case{std::string_view("A\0B", 3), "A", false}));

}  // namespace
