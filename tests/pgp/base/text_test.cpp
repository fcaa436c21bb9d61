/*
 * Checks two text helpers, each with a table of inputs and expected answers run through a loop.
 * The pattern table covers wildcards, empty input and case; the other covers which characters
 * count as controls. That second test also depends on visibleText, so a failure there may come
 * from either function.
 */
#include "pgp/base/text.h"

#include <gtest/gtest.h>

#include <string>

#include "util/visible_text.h"

namespace {

// Patterns match anywhere in the user id, ignoring case; `*` takes any run
// (also none), `?` any one character.
TEST(UserIdPatterns, MatchAsPgpMatchedThem) {
    // The rows with 60 letters allow a huge number of ways to share the letters among the stars,
    // so a matcher that tried them all would hardly finish. "a**?" matches "ab" because both stars
    // take nothing and the ? takes the b.
    struct Case {
        const char* pattern;
        std::string userId;
        bool matches;
    } cases[] = {
        {"alice", "Alice Smith <alice@example.org>", true},
        {"SMITH", "Alice Smith <alice@example.org>", true},
        {"", "anything", true},
        {"", "", true},
        {"bob", "Alice Smith", false},
        {"a*e", "xx ab cd e", true},
        {"a*z", "xx ab cd e", false},
        {"*", "", true},
        {"?", "", false},
        {"s?ith", "Alice Smith", true},
        {"s?ith", "Alice Sith", false},
        {"<*@example.org>", "Alice <alice@example.org>", true},
        {"<*@example.org>", "Alice <alice@example.org", false},
        {"a*b*c", "a c b c", true},
        {"a*b*c", "a c c b", false},
        {"*a*a*b", "aaaaaab", true},
        {"*a*a*a*a*a*a*b", std::string(60, 'a'), false},
        {"*a*a*a*a*a*a*b", std::string(60, 'a') + "b", true},
        {"ab?", "ab", false},
        {"a**?", "ab", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pgp::userIdMatches(c.pattern, c.userId), c.matches)
            << '"' << c.pattern << "\" against \"" << c.userId << '"';
    }
}

TEST(ControlCharacters, C0DeleteAndC1CountEverywhere) {
    struct Case {
        std::string text;
        bool control;
    } cases[] = {
        {"plain name.txt", false},
        {"caf\xc3\xa9", false},   // é
        {"\xe2\x90\x9b", false},  // the control picture of ESC itself
        {"tab\there", true},      // C0
        {"del\x7f", true},        // DEL
        {"csi\xc2\x9b"
         "2J",
         true},                 // U+009B
        {"nel\xc2\x85", true},  // U+0085
        {"raw\x9b"
         "2J",
         true},                      // a lone 0x9B
        {"latin-1 caf\xe9", false},  // malformed, but no control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pgp::hasControlCharacter(c.text), c.control) << c.text;
        // The control characters must be gone once the text is made visible.
        if (c.control) {
            EXPECT_FALSE(pgp::hasControlCharacter(util::visibleText(c.text))) << c.text;
        }
    }
}

}  // namespace
