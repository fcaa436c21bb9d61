/*
 * Checks the cause given for a terminal type: none for a usable one, otherwise a single line that
 * contains the expected part.
 */
#include "os/terminal_check.h"

#include <gtest/gtest.h>

#include <string>

namespace os {
namespace {

struct TypeCase {
    const char* term;
    const char* causePart;  // nullptr: no problem
};

inline void PrintTo(const TypeCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.term) << ", " << testing::PrintToString(c.causePart);
}

class TerminalTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TerminalTypes, GiveTheCause) {
    const TypeCase& c = GetParam();
    const std::optional<std::string> problem = terminalTypeProblem(c.term);
    if (c.causePart == nullptr) {
        EXPECT_EQ(problem, std::nullopt);
    } else {
        // Stops here when no problem came back, because the lines below read through the optional.
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.causePart), std::string::npos) << *problem;
        EXPECT_EQ(problem->find('\n'), std::string::npos);
    }
}

// Null and empty give the same cause. The ESC byte in the fourth name comes back as '?', so
// printing the cause cannot send the terminal a control sequence.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTypes,
    ::testing::Values(TypeCase{nullptr, "TERM environment variable is not set"},
                      TypeCase{"", "TERM environment variable is not set"},
                      TypeCase{"no-such-terminal-42", "'no-such-terminal-42' is not known"},
                      TypeCase{"bad\x1b[2J", "'bad?[2J' is not known"},
                      TypeCase{"dumb", "'dumb' cannot position the cursor"},
                      TypeCase{"xterm-256color", nullptr}, TypeCase{"linux", nullptr}));

}  // namespace
}  // namespace os
