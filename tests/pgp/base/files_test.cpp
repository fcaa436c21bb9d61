#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/files_on_disk.h"
#include "util/temp_dir.h"
#include "util/unprivileged.h"

namespace {

using testing_support::TempDir;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& data, mode_t mode) {
    std::ofstream(path, std::ios::binary) << data;
    ::chmod(path.c_str(), mode);
}

using harness::namesIn;

// Runs `read` in a child that a hang or an endless read cannot take down
// with it: the child's answer ("ok", or the error text), or "stuck".
std::string inChild(const std::function<std::string()>& read) {
    int out[2];
    if (::pipe(out) != 0) {
        return "pipe";
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::alarm(20);
        std::string answer = read();
        (void)!::write(out[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string answer;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? answer : "stuck";
}

// Planted files that never end or never answer are refused at once, with a
// reason, by both ways of reading; a regular file reads as before.
TEST(ReadingFiles, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    put(dir / "plain", "abc", 0644);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"plain", "abc"},
        {"fifo", "not a regular file"},
        {"zero", "not a regular file"},
        {"sub", "is a directory"},
    };
    for (const auto& c : cases) {
        for (bool whole : {true, false}) {
            std::string answer = inChild([&] {
                auto got = whole ? pgp::readWholeFile(dir / c.name)
                                 : pgp::readPart(dir / c.name, 0, 1 << 16);
                return got ? *got : got.error();
            });
            EXPECT_NE(answer.find(c.expected), std::string::npos)
                << c.name << (whole ? " whole: " : " part: ") << answer;
        }
    }
}

// Reads stop at their limit with a reason, before anything is read when the
// size shows it, and while reading from a stream that goes on.
TEST(ReadingFiles, RefusesWhatIsLargerThanTheLimit) {
    TempDir dir;
    const std::string big = dir / "big";
    {
        int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(pgp::kReadLimit) + 1), 0);  // sparse
        ::close(fd);
    }
    auto tooBig = pgp::readWholeFile(big);
    ASSERT_FALSE(tooBig);
    EXPECT_NE(tooBig.error().find("larger than 256 MiB"), std::string::npos) << tooBig.error();

    put(dir / "small", "0123456789", 0600);
    EXPECT_FALSE(pgp::readWholeFile(dir / "small", 9));
    auto small = pgp::readWholeFile(dir / "small", 10);
    ASSERT_TRUE(small) << small.error();
    EXPECT_EQ(*small, "0123456789");

    std::string answer = inChild([] {
        int zero = ::open("/dev/zero", O_RDONLY);
        ::dup2(zero, 0);
        auto got = pgp::readStandardInput(1 << 20);
        return got ? std::string("read it all") : got.error();
    });
    EXPECT_NE(answer.find("standard input: larger than 1 MiB"), std::string::npos) << answer;
}

struct Replacement {
    const char* what;
    mode_t oldMode;
    bool foreign;  // the replaced file is someone else's
    pgp::Secrecy secrecy;
    mode_t expected;
};

void PrintTo(const Replacement& c, std::ostream* out) {
    *out << c.what;
}

class ReplacingFiles : public ::testing::TestWithParam<Replacement> {};

// A replaced file keeps its mode only when it is ours, and never write
// permission for others; the new file is always ours.
TEST_P(ReplacingFiles, KeepOnlyTheRunningUsersModeWithoutWriteForOthers) {
    const Replacement& r = GetParam();
    if (r.foreign && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant another user's file";
    }
    TempDir dir;
    const std::string target = dir / "out";
    put(target, "old", r.oldMode);
    if (r.foreign) {
        ASSERT_EQ(::chown(target.c_str(), testing_support::kUnprivilegedId,
                          testing_support::kUnprivilegedId),
                  0);
    }
    mode_t mask = ::umask(022);
    auto written = pgp::writeFileAtomically(target, "new", r.secrecy);
    ::umask(mask);
    ASSERT_TRUE(written) << written.error();
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.expected) << r.what;
    EXPECT_EQ(st.st_uid, ::geteuid()) << r.what;
    EXPECT_EQ(slurp(target), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReplacingFiles,
    ::testing::Values(
        Replacement{"ours, writable by all", 0666, false, pgp::Secrecy::Plain, 0644},
        Replacement{"ours, group may read", 0640, false, pgp::Secrecy::Plain, 0640},
        Replacement{"ours, set-user-id", 04755, false, pgp::Secrecy::Plain, 0755},
        Replacement{"ours, secret", 0644, false, pgp::Secrecy::Secret, 0600},
        Replacement{"someone else's, writable by all", 0666, true, pgp::Secrecy::Plain, 0644},
        Replacement{"someone else's, private", 0600, true, pgp::Secrecy::Plain, 0644}));

// A symbolic link that another user owns is never replaced; one of ours is
// replaced by the file itself, leaving what it pointed at alone.
TEST(ReplacingFiles, RefusesAnotherUsersSymbolicLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant another user's link";
    }
    TempDir dir;
    put(dir / "theirs", "their file", 0644);
    ASSERT_EQ(::symlink("theirs", (dir / "out").c_str()), 0);
    ASSERT_EQ(::lchown((dir / "out").c_str(), testing_support::kUnprivilegedId,
                       testing_support::kUnprivilegedId),
              0);
    auto refused = pgp::writeFileAtomically(dir / "out", "plaintext", pgp::Secrecy::Plain);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("symbolic link owned by another user"), std::string::npos)
        << refused.error();
    EXPECT_EQ(slurp(dir / "theirs"), "their file");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out", "theirs"}));

    ASSERT_EQ(::lchown((dir / "out").c_str(), 0, 0), 0);
    auto written = pgp::writeFileAtomically(dir / "out", "plaintext", pgp::Secrecy::Plain);
    EXPECT_TRUE(written) << written.error();
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "out").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(slurp(dir / "out"), "plaintext");
    EXPECT_EQ(slurp(dir / "theirs"), "their file");
}

// While a file is made, the directory holds no name for it, so that a kill
// leaves nothing; the file can still be read back by this process, and goes
// into place, replacing an old file or not, whole.
TEST(PendingFiles, HaveNoNameUntilCommitted) {
    for (bool replacing : {false, true}) {
        TempDir dir;
        if (replacing) {
            put(dir / "out", "old", 0600);
        }
        const auto before = namesIn(dir.path());
        {
            pgp::PendingFile file(dir / "out", pgp::Secrecy::Plain);
            ASSERT_TRUE(file.ok()) << file.error();
            ASSERT_TRUE(file.write("part one, "));
            EXPECT_EQ(namesIn(dir.path()), before);
            EXPECT_EQ(slurp(file.tempPath()), "part one, ");
            ASSERT_TRUE(file.write("part two"));
            ASSERT_TRUE(file.commit()) << file.error();
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
        EXPECT_EQ(slurp(dir / "out"), "part one, part two");
        {
            pgp::PendingFile dropped(dir / "out", pgp::Secrecy::Plain);
            ASSERT_TRUE(dropped.write("never committed"));
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
        EXPECT_EQ(slurp(dir / "out"), "part one, part two");
    }
}

TEST(PendingFiles, KillWhileWritingLeavesNothing) {
    TempDir dir;
    pid_t pid = ::fork();
    if (pid == 0) {
        pgp::PendingFile file(dir / "out", pgp::Secrecy::Plain);
        (void)file.write(std::string(1 << 20, 'p'));
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// An output the user named is put where its name leads when it is
// committed, whatever it led to when the file was begun: what was made in the
// spool for a FIFO, or beside a plain name, is copied to a file behind a link
// in another directory, or written into a FIFO, and the name stays as it is.
TEST(PendingFiles, ANamedOutputGoesWhereItsNameLeadsAtCommit) {
    enum class Begun { Fifo, Plain };
    enum class Then { Nothing, LinkElsewhere, Fifo };
    struct Case {
        const char* what;
        Begun begun;
        Then then;
    } cases[] = {
        {"a FIFO, then nothing", Begun::Fifo, Then::Nothing},
        {"a FIFO, then a link elsewhere", Begun::Fifo, Then::LinkElsewhere},
        {"a plain name, then a link elsewhere", Begun::Plain, Then::LinkElsewhere},
        {"a plain name, then a FIFO", Begun::Plain, Then::Fifo},
    };
    for (const auto& c : cases) {
        TempDir dir, elsewhere;
        const std::string out = dir / "out";
        if (c.begun == Begun::Fifo) {
            ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
        }
        pgp::PendingFile file(out, pgp::Secrecy::Plain, pgp::Target::NamedOutput);
        ASSERT_TRUE(file.ok()) << c.what << file.error();
        ASSERT_TRUE(file.write("first, "));
        ASSERT_TRUE(file.write("second"));
        ::unlink(out.c_str());
        int reader = -1;
        if (c.then == Then::LinkElsewhere) {
            put(elsewhere / "mine", "old", 0640);
            ASSERT_EQ(::symlink((elsewhere / "mine").c_str(), out.c_str()), 0);
        } else if (c.then == Then::Fifo) {
            ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
            reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        }
        ASSERT_TRUE(file.commit()) << c.what << file.error();
        struct stat st {};
        ASSERT_EQ(::lstat(out.c_str(), &st), 0) << c.what;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"}) << c.what;
        if (c.then == Then::Nothing) {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
            EXPECT_EQ(slurp(out), "first, second") << c.what;
        } else if (c.then == Then::LinkElsewhere) {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
            EXPECT_EQ(slurp(elsewhere / "mine"), "first, second") << c.what;
            EXPECT_EQ(namesIn(elsewhere.path()), std::vector<std::string>{"mine"}) << c.what;
            ASSERT_EQ(::stat((elsewhere / "mine").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
        } else {
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.what;
            char got[64] = {};
            EXPECT_EQ(::read(reader, got, sizeof got), 13) << c.what;
            EXPECT_EQ(std::string(got), "first, second") << c.what;
            ::close(reader);
        }
    }
}

}  // namespace
