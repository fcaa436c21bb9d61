/*
 * Covers two ways to drop trailing slashes. util::StripTrailingSeparator edits its argument in
 * place and takes off at most one, while util::withoutTrailingSeparators returns the shortened
 * path and keeps a root slash.
 */
#include "util/strip_trailing_separator.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string before;
    std::string after;
};

inline void PrintTo(const Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.before) << ", " << testing::PrintToString(c.after);
}

class StripTrailingSeparatorTest : public testing::TestWithParam<Case> {};

TEST_P(StripTrailingSeparatorTest, RemovesOneSlashOnly) {
    std::string path = GetParam().before;
    util::StripTrailingSeparator(path);
    EXPECT_EQ(path, GetParam().after);
}

// The root gets no exception here: "/" becomes empty. A slash followed by a space is not at the
// end, and a backslash does not count as a separator.
INSTANTIATE_TEST_SUITE_P(Cases, StripTrailingSeparatorTest,
                         testing::Values(Case{"/pgp/", "/pgp"}, Case{"/pgp//", "/pgp/"},
                                         Case{"/", ""}, Case{"", ""}, Case{"/pgp", "/pgp"},
                                         Case{"/pgp/ ", "/pgp/ "}, Case{"c:\\pgp\\", "c:\\pgp\\"}));

class WithoutTrailingSeparatorsTest : public testing::TestWithParam<Case> {};

TEST_P(WithoutTrailingSeparatorsTest, RemovesEverySlashButTheRoot) {
    EXPECT_EQ(util::withoutTrailingSeparators(GetParam().before), GetParam().after);
}

// "//" shrinks to "/" and no further, whereas "/pgp///" loses all three slashes at its end.
INSTANTIATE_TEST_SUITE_P(Cases, WithoutTrailingSeparatorsTest,
                         testing::Values(Case{"/pgp///", "/pgp"}, Case{"/", "/"}, Case{"//", "/"},
                                         Case{"", ""}, Case{"/my keys/ ", "/my keys/ "}));

}  // namespace
