/*
 * Checks the splitting of a typed argument tail into words and the two ways of quoting a file
 * name, one for that splitter and one for a real shell. Tables give exact results for the splitter
 * and the shell quoting, while fixed examples pin the splitter's quoting. Both quotings are also
 * read back: a name quoted for the splitter must return as one word between two others, and one
 * quoted for the shell must come out of a real printf unchanged.
 */
#include "run/argument_words.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tambrilo {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
    std::string tail;
    Words words;
};

// GoogleTest finds this by argument-dependent lookup and prints the tail, escaped, instead of the
// raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.tail);
}

class SplitArgumentsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitArgumentsTest, GivesTheWords) {
    EXPECT_EQ(splitArguments(GetParam().tail), GetParam().words) << GetParam().tail;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitArgumentsTest,
    testing::Values(SplitCase{"", {}}, SplitCase{"  \t ", {}},
                    SplitCase{"-kvv  /keys/secring.pgp", {"-kvv", "/keys/secring.pgp"}},
                    SplitCase{"-kvv Alice Smith /k", {"-kvv", "Alice", "Smith", "/k"}},
                    SplitCase{"\t-kg\t", {"-kg"}},
                    SplitCase{"-kvv \"Alice Smith\" /k", {"-kvv", "Alice Smith", "/k"}},
                    SplitCase{"a\"b c\"d", {"ab cd"}}, SplitCase{"\"open to end", {"open to end"}},
                    SplitCase{"a \"\" b", {"a", "", "b"}},
                    SplitCase{R"(a\b c:\dir\ d\\)", {R"(a\b)", R"(c:\dir\)", R"(d\\)"}},
                    SplitCase{R"(\"x)", {"\"x"}},              // 1 backslash: literal quote
                    SplitCase{R"(\\"x y")", {R"(\x y)"}},      // 2: one, quote opens
                    SplitCase{R"(\\\"x y)", {R"(\"x)", "y"}},  // 3: one and a literal quote
                    SplitCase{R"(\\\\"x y")", {R"(\\x y)"}},   // 4: two, quote opens
                    SplitCase{R"("a\"b")", {"a\"b"}}, SplitCase{"a\nb c", {"a\nb", "c"}},
                    SplitCase{"$(rm -rf x) `id` ;*", {"$(rm", "-rf", "x)", "`id`", ";*"}}));

class QuoteFileNameTest : public testing::TestWithParam<std::string> {};

TEST_P(QuoteFileNameTest, ComesBackAsOneWord) {
    const std::string& name = GetParam();
    EXPECT_EQ(splitArguments("-ea " + quoteFileName(name) + " alice"),
              (Words{"-ea", name, "alice"}))
        << quoteFileName(name);
}

INSTANTIATE_TEST_SUITE_P(Names, QuoteFileNameTest,
                         testing::Values("/home/u/letter.txt", "/home/u/my letter.txt",
                                         "/tab\there", "/q\"uote", "/end\\", "/end\\\\ x",
                                         "/b\\\"q x", "/b\\\\\"q", "\"", " ", "-leading dash",
                                         "/semi;colon $(id) `id` *", "/new\nline x",
                                         "/trailing space "));

TEST(QuoteFileName, LeavesNamesWithoutBlanksOrQuotesAlone) {
    EXPECT_EQ(quoteFileName("/home/u/letter.txt"), "/home/u/letter.txt");
    EXPECT_EQ(quoteFileName("c:\\dir\\"), "c:\\dir\\");
    EXPECT_EQ(quoteFileName("a b"), "\"a b\"");
    // The blank forces quotes. The backslash before the blank stays single, but the last one is
    // doubled, or it would turn the closing quote into a literal one.
    EXPECT_EQ(quoteFileName("a\\ b\\"), "\"a\\ b\\\\\"");
    // A quote alone forces quoting too: the one backslash before it becomes two, and a third makes
    // the quote literal.
    EXPECT_EQ(quoteFileName("a\\\"b"), "\"a\\\\\\\"b\"");
}

struct ShellCase {
    std::string name;
    std::string quoted;
};

void PrintTo(const ShellCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name);
}

class ShellQuoteTest : public testing::TestWithParam<ShellCase> {};

TEST_P(ShellQuoteTest, QuotesAllButPlainNames) {
    EXPECT_EQ(shellQuote(GetParam().name), GetParam().quoted);
}

// Inside single quotes the shell takes everything literally except the single quote itself, so
// it's closes the quotes, adds an escaped quote and opens them again.
INSTANTIATE_TEST_SUITE_P(Table, ShellQuoteTest,
                         testing::Values(ShellCase{"/home/u/letter.txt", "/home/u/letter.txt"},
                                         ShellCase{"a-b_c+d,e:f@g%h.i/J9", "a-b_c+d,e:f@g%h.i/J9"},
                                         ShellCase{"", "''"}, ShellCase{"my letter", "'my letter'"},
                                         ShellCase{"it's", "'it'\\''s'"},
                                         ShellCase{"$(id)", "'$(id)'"},
                                         ShellCase{"`id`;*", "'`id`;*'"},
                                         ShellCase{"a\nb", "'a\nb'"}, ShellCase{"-rf", "-rf"},
                                         ShellCase{"caf\xc3\xa9", "'caf\xc3\xa9'"}));

// The shell gives the name back as one word and runs nothing else.
TEST_P(ShellQuoteTest, TheShellReadsTheNameBack) {
    // printf repeats its format for each argument, so a name split in two would give two bars and
    // fail the comparison; the empty name must still give one.
    const std::string command = "printf '%s|' " + shellQuote(GetParam().name);
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, shell)) > 0;) {
        out.append(buffer, n);
    }
    pclose(shell);
    EXPECT_EQ(out, GetParam().name + "|");
}

}  // namespace
}  // namespace tambrilo
