/*
 * Checks the argument string that DecryptArguments builds from a file name, an output choice and a
 * set of option bits. The table of cases fixes which options appear, their order and the blanks
 * around them. The single test after it covers the file name, which is quoted when it holds a
 * blank and is not shortened.
 */
#include "files/decrypt_arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrilo {
namespace {

struct Case {
    std::uint16_t output;
    std::uint16_t options;
    std::string expected;
};

inline void PrintTo(const Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.output) << ", " << testing::PrintToString(c.options) << ", "
         << testing::PrintToString(c.expected);
}

class DecryptArgumentsTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecryptArgumentsTest, OptionsInTheirOrderThenABlankAndTheFile) {
    const Case& c = GetParam();
    EXPECT_EQ(DecryptArguments("/docs/letter.pgp", {c.output, c.options}), c.expected);
}

// Bit 0 of the options gives -p and bit 1 gives -d, both after -m. Two blanks precede the file
// once an option is present and one when there is none, so the blank count differs between the
// first case and the others.
INSTANTIATE_TEST_SUITE_P(Examples, DecryptArgumentsTest,
                         ::testing::Values(Case{OutputToDisk, 0, " /docs/letter.pgp"},
                                           Case{OutputToScreen, 0, "-m  /docs/letter.pgp"},
                                           Case{OutputToDisk, 0b01, "-p  /docs/letter.pgp"},
                                           Case{OutputToDisk, 0b10, "-d  /docs/letter.pgp"},
                                           Case{OutputToDisk, 0b11, "-p -d  /docs/letter.pgp"},
                                           Case{OutputToScreen, 0b11,
                                                "-m -p -d  /docs/letter.pgp"}));

TEST(DecryptArguments, FileNameIsOneWholeWord) {
    EXPECT_EQ(DecryptArguments("/my docs/a.pgp", {OutputToDisk, 0}), " \"/my docs/a.pgp\"");
    EXPECT_EQ(DecryptArguments("/work/*.*", {OutputToScreen, 0}), "-m  /work/*.*");
    // The name is 301 characters long and must come back whole.
    const std::string longName = "/" + std::string(300, 'x');
    EXPECT_EQ(DecryptArguments(longName, {OutputToDisk, 0}), " " + longName);
}

}  // namespace
}  // namespace tambrilo
