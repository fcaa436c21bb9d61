/*
 * Tests turning an errno value, together with the operation that failed, into a runtime error
 * number, and ending the program with such a number. A table covers the cases that errno and
 * operation decide alone; ENOENT is tested with a path, which decides between 2 and 3. The fatal
 * error runs in a child process, because the call ends its process.
 */
#include "os/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "util/temp_dir.h"

namespace {

using os::Operation;

struct Case {
    int err;
    Operation operation;
    int number;
};

inline void PrintTo(const Case& c, std::ostream* out) {
    // Indexed by the value of the enumerator, so the names must stay in the order of Operation.
    constexpr const char* kOperations[] = {"Read", "Write", "Start", "Other"};
    *out << "errno " << c.err << " on " << kOperations[static_cast<int>(c.operation)] << " -> "
         << c.number;
}

class DosErrorTest : public testing::TestWithParam<Case> {};

TEST_P(DosErrorTest, MapsTheSystemError) {
    EXPECT_EQ(os::dosError(GetParam().err, GetParam().operation), GetParam().number);
}

// The same errno can differ by operation: EIO gives 100 on Read, 101 on Write, and comes back
// unchanged on Start.
INSTANTIATE_TEST_SUITE_P(
    Table, DosErrorTest,
    testing::Values(Case{ENOTDIR, Operation::Start, 3}, Case{EMFILE, Operation::Read, 4},
                    Case{ENFILE, Operation::Start, 4}, Case{EACCES, Operation::Write, 5},
                    Case{EPERM, Operation::Start, 5}, Case{EROFS, Operation::Write, 5},
                    Case{ETXTBSY, Operation::Start, 5}, Case{ENOMEM, Operation::Start, 8},
                    Case{E2BIG, Operation::Start, 8}, Case{ENOEXEC, Operation::Start, 11},
                    Case{ENOSPC, Operation::Write, 101}, Case{EDQUOT, Operation::Write, 101},
                    Case{EIO, Operation::Read, 100}, Case{EISDIR, Operation::Read, 100},
                    Case{EIO, Operation::Write, 101}, Case{EFBIG, Operation::Write, 101},
                    Case{ELOOP, Operation::Start, ELOOP}, Case{EIO, Operation::Start, EIO}));

TEST(DosErrorPathTest, MissingFileOrMissingDirectory) {
    testing_support::TempDir dir;
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(os::dosError(ENOENT, Operation::Start, (dir / "none").c_str()), 2);
    // "none/pgp" lacks its directory and "file/pgp" has a file in the directory's place, so both
    // give 3; a bare name without a slash gives 2.
    EXPECT_EQ(os::dosError(ENOENT, Operation::Start, (dir / "none/pgp").c_str()), 3);
    EXPECT_EQ(os::dosError(ENOENT, Operation::Read, (dir / "file/pgp").c_str()), 3);
    EXPECT_EQ(os::dosError(ENOENT, Operation::Start, "no-such-program-here"), 2);
}

TEST(FatalRuntimeErrorTest, ReportsAndExitsWithTheNumber) {
    EXPECT_EXIT(os::fatalRuntimeError(101, "cannot write the configuration file, /x, full"),
                testing::ExitedWithCode(101),
                "^Runtime error 101: cannot write the configuration file, /x, full\n$");
}

}  // namespace
