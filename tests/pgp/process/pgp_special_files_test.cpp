// Files that are not regular files, named on the command line: an input that
// is a FIFO or a device is refused at once; an output that is a character
// device or a FIFO is written into, never replaced by a file; an output that
// is a symbolic link is written through only into a file of the user's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

#include "harness/files_on_disk.h"
#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using SpecialFiles = KeyDirTest;

// Not snapshot(): what it would read of a FIFO or a device would never end.
using harness::namesIn;

// A FIFO would keep pgp waiting in open for a writer, /dev/zero would be read
// for ever: each is refused before anything is asked or written, as input to
// encrypt, sign or decrypt.
TEST_F(SpecialFiles, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
    std::string special = makeTempDir("pgps-");
    ASSERT_EQ(::mkfifo((special + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (special + "/zero").c_str()), 0);
    const std::string fifo = special + "/fifo", zero = special + "/zero";
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"-e", fifo, "alice"}}, {{"-s", fifo}}, {{"-c", fifo}}, {{"-es", zero, "alice"}},
        {{"-sta", zero}},        {{"-c", zero}}, {{"-d", fifo}}, {{"-d", zero}},
    };
    const std::string keys = snapshot(dir);
    for (const auto& c : cases) {
        Outcome run = runPgp(dir, c.args, "", {kAlicePass});
        EXPECT_EQ(run.exitCode, 1) << c.args[0] << " " << c.args[1] << run.output;
        EXPECT_TRUE(has(run.output, c.args[1] + ": is not a regular file")) << run.output;
        EXPECT_FALSE(has(run.output, "(y/N)")) << run.output;
        EXPECT_EQ(namesIn(special), (std::vector<std::string>{"fifo", "zero"})) << c.args[0];
        EXPECT_EQ(snapshot(dir), keys) << c.args[0] << " " << c.args[1];
    }
    removeTree(special);
}

mode_t typeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// What a FIFO holds for its reader now, read without waiting.
std::string drain(int fd) {
    std::string got;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

class SpecialOutputs : public SpecialFiles {
  protected:
    void SetUp() override {
        SpecialFiles::SetUp();
        writeFile(path("letter.txt"), kText);
        ASSERT_EQ(runPgp(dir, {"-c", "letter.txt"}, "", {kSecret}).exitCode, 0);
        special = makeTempDir("pgps-");
        elsewhere = makeTempDir("pgpe-");
    }
    void TearDown() override {
        removeTree(special);
        removeTree(elsewhere);
        SpecialFiles::TearDown();
    }
    // The letter decrypted (or, with `encrypt`, encrypted again) into `out`.
    Outcome write(const std::string& out, bool encrypt = false) {
        std::vector<std::string> args =
            encrypt ? std::vector<std::string>{"+force", "-e", "letter.txt", "alice", "-o", out}
                    : std::vector<std::string>{"+force", "letter.pgp", "-o", out};
        return runPgp(dir, args, "", {kSecret});
    }

    const std::string kText = "the plaintext\n";
    const std::string kSecret = "shared secret";
    std::string special, elsewhere;
};

// As root a device node is made for the test (a null device of its own): a
// run that replaced it would replace nothing of the system's. Another user
// writes to /dev/null itself, which it could never replace.
TEST_F(SpecialOutputs, ADeviceIsWrittenIntoAndStays) {
    std::string null = "/dev/null";
    if (::geteuid() == 0) {
        null = special + "/null";
        ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    for (bool encrypt : {false, true}) {
        Outcome run = write(null, encrypt);
        EXPECT_EQ(run.exitCode, 0) << encrypt << run.output;
        EXPECT_TRUE(has(run.output, null)) << run.output;
        EXPECT_EQ(typeOf(null), S_IFCHR) << encrypt;
    }
    EXPECT_EQ(namesIn(special),
              ::geteuid() == 0 ? std::vector<std::string>{"null"} : std::vector<std::string>{});
}

TEST_F(SpecialOutputs, AFifoGivesItsReaderTheOutputAndStays) {
    std::string fifo = special + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Outcome run = runPgp(dir, {"letter.pgp", "-o", fifo}, "", {kSecret});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(has(run.output, "(y/N)")) << run.output;  // nothing is overwritten
    EXPECT_EQ(drain(reader), kText);
    ::close(reader);
    EXPECT_EQ(typeOf(fifo), S_IFIFO);
    EXPECT_EQ(namesIn(special), std::vector<std::string>{"fifo"});
}

// A link of the user's own into a file of theirs elsewhere: the file behind
// it gets the output, the link stays. A link to nothing, or to a file of
// another user, is refused, and nothing changes.
TEST_F(SpecialOutputs, ALinkIsWrittenThroughOnlyIntoAFileOfTheUsers) {
    const std::string mine = elsewhere + "/mine", theirs = elsewhere + "/theirs";
    writeFile(mine, "old\n");
    writeFile(theirs, "not yours\n");
    // Another user's file: as root one handed to nobody; else one of root's,
    // which such a run could not write in any case.
    const std::string foreign = ::geteuid() == 0 ? theirs : "/etc/passwd";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    struct Case {
        const char* name;
        std::string to;
        bool written;
    } cases[] = {
        {"to-mine", mine, true},
        {"to-theirs", foreign, false},
        {"to-nothing", elsewhere + "/missing", false},
    };
    for (const auto& c : cases) {
        const std::string link = special + "/" + c.name;
        ASSERT_EQ(::symlink(c.to.c_str(), link.c_str()), 0);
        const std::string before = readFile(c.to);
        Outcome run = write(link);
        EXPECT_EQ(typeOf(link), S_IFLNK) << c.name;
        if (c.written) {
            EXPECT_EQ(run.exitCode, 0) << c.name << run.output;
            EXPECT_EQ(readFile(c.to), kText) << c.name;
        } else {
            EXPECT_NE(run.exitCode, 0) << c.name << run.output;
            EXPECT_TRUE(has(run.output, link + ": is a symbolic link")) << run.output;
            EXPECT_EQ(readFile(c.to), before) << c.name;
        }
        ::unlink(link.c_str());
    }
    EXPECT_EQ(namesIn(special), std::vector<std::string>{});
    EXPECT_EQ(namesIn(elsewhere), (std::vector<std::string>{"mine", "theirs"}));
}

}  // namespace
}  // namespace pgptest
