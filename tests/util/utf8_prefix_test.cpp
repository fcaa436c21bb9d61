#include "util/utf8_prefix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string kept;
};

inline void PrintTo(const Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.text) << ", " << testing::PrintToString(c.maxBytes) << ", "
         << testing::PrintToString(c.kept);
}

class Utf8PrefixTest : public testing::TestWithParam<Case> {};

TEST_P(Utf8PrefixTest, CutsAtASequenceBoundary) {
    EXPECT_EQ(util::utf8Prefix(GetParam().text, GetParam().maxBytes), GetParam().kept);
}

// "é" is C3 A9, "€" E2 82 AC, "😀" F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8PrefixTest,
    testing::Values(Case{"abcdef", 4, "abcd"}, Case{"abcd", 4, "abcd"}, Case{"", 0, ""},
                    Case{"ab\xc3\xa9", 3, "ab"}, Case{"ab\xc3\xa9", 4, "ab\xc3\xa9"},
                    Case{"ab\xc3\xa9x", 4, "ab\xc3\xa9"}, Case{"a\xe2\x82\xac", 2, "a"},
                    Case{"a\xe2\x82\xac", 3, "a"}, Case{"a\xf0\x9f\x98\x80", 4, "a"},
                    // A text that fits is kept whole, even a lone lead byte at its end.
                    Case{"abc\xc3", 4, "abc\xc3"},
                    // Bytes that are not UTF-8 are cut where asked.
                    Case{"ab\xe1\xe1\xe1", 3, "ab\xe1"},
                    Case{"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},
                    Case{"a\xc3\xa9\xa9", 3, "a\xc3\xa9"}));

}  // namespace
