#include "pgp/cli/top_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Stands for the command's objects whose destructors clean up (the private
// home): it notes that it was destroyed.
struct CleanUp {
    bool& done;
    ~CleanUp() { done = true; }
};

// An exception that reaches the top unwinds the command (its objects are
// destroyed), is reported plainly, and the command fails; a normal end passes its
// exit code through.
TEST(TopLevelHandler, ReportsAfterCleanUpAndFails) {
    struct Case {
        std::function<void()> fault;
        int exitCode;
        std::string report;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, 1, "\npgp: out of memory; the command was stopped.\n"},
        {[] { throw std::runtime_error("broken \x1b[2J"); }, 1,
         "\npgp: the command was stopped by an internal error: broken \xe2\x90\x9b[2J.\n"},
        {[] { throw 42; }, 1, "\npgp: the command was stopped by an internal error.\n"},
        {[] {}, 7, ""},
    };
    for (const auto& c : cases) {
        bool cleaned = false;
        ::testing::internal::CaptureStderr();
        int code = pgp::runGuarded([&] {
            CleanUp home{cleaned};
            c.fault();
            return 7;
        });
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
        EXPECT_TRUE(cleaned);
    }
}

}  // namespace
