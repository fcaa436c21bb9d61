#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/terminal.h"
#include "pgp/process/key_dir_fixture.h"

// pgp's questions on a real terminal, read back from the emulated screen:
// broken between words for the terminal's own width, no word and no quoted
// user id cut by the terminal's edge.

namespace {

using namespace pgptest;

class WrappedQuestions : public KeyDirTest {
  protected:
    std::unique_ptr<harness::Terminal> run(const std::vector<std::string>& args, int cols) {
        harness::Options options;
        options.workingDir = dir;
        options.cols = cols;
        options.env.push_back("PGPPATH=" + dir);
        options.env.push_back("HOME=" + root(""));
        if (const char* tmp = std::getenv("TMPDIR")) {  // where the leftovers are looked for
            options.env.push_back(std::string("TMPDIR=") + tmp);
        }
        return std::make_unique<harness::Terminal>(std::string(TAMBRILO_BIN_DIR) + "/pgp", args,
                                                   options);
    }
    // The rows from the one that starts with `first` on, `count` of them.
    static std::vector<std::string> rowsFrom(const harness::Terminal& t, const std::string& first,
                                             int count) {
        std::vector<std::string> rows;
        for (int y = 0; y < t.rows(); ++y) {
            if (rows.empty() && t.row(y).rfind(first, 0) != 0) {
                continue;
            }
            if (static_cast<int>(rows.size()) < count) {
                rows.push_back(t.row(y));
            }
        }
        return rows;
    }
};

TEST_F(WrappedQuestions, UserIdPromptBreaksBetweenWordsForTheTerminalsWidth) {
    struct Case {
        int cols;
        std::vector<std::string> rows;
    } cases[] = {
        {80,
         {"Enter a user id for your key: your name, then your e-mail address in <angle",
          "brackets>.", "User id:"}},
        {50,
         {"Enter a user id for your key: your name, then your",
          "e-mail address in <angle brackets>.", "User id:"}},
    };
    for (const auto& c : cases) {
        auto pgp = run({"-kg"}, c.cols);
        ASSERT_TRUE(pgp->waitForText("Choose 1, 2 or 3"));
        pgp->press(harness::Key::Enter);
        ASSERT_TRUE(pgp->waitForText("User id:"));
        EXPECT_EQ(rowsFrom(*pgp, "Enter a user id", 3), c.rows) << c.cols << "\n" << pgp->dump();
        pgp->press(harness::Key::Enter);
        ASSERT_TRUE(pgp->waitForExit());
    }
}

// The question that names one's own key keeps its user id whole on a line.
TEST_F(WrappedQuestions, QuotedUserIdStaysWhole) {
    auto pgp = run({"-ks", "bob"}, 80);
    ASSERT_TRUE(pgp->waitForText("(y/N)?"));
    EXPECT_EQ(rowsFrom(*pgp, "Are you sure", 2),
              (std::vector<std::string>{"Are you sure you want to certify this key with your key",
                                        "\"Alice Smith <alice@example.org>\" (y/N)?"}))
        << pgp->dump();
    pgp->type("n");
    pgp->press(harness::Key::Enter);
    ASSERT_TRUE(pgp->waitForExit());
    EXPECT_FALSE(pgp->exitedWith(0));
}

}  // namespace
