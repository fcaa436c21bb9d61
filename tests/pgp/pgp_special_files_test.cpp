// Files that are not regular files, named on the command line: an input that
// is a FIFO or a device is refused at once.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using SpecialFiles = KeyDirTest;

// The names in a directory, sorted (what snapshot() would read of a FIFO or
// a device would never end).
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A FIFO would keep pgp waiting in open for a writer, /dev/zero would be read
// for ever: each is refused before anything is asked or written.
TEST_F(SpecialFiles, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
    std::string special = makeTempDir("pgps-");
    ASSERT_EQ(::mkfifo((special + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (special + "/zero").c_str()), 0);
    const std::string fifo = special + "/fifo", zero = special + "/zero";
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"-e", fifo, "alice"}},  {{"-s", fifo}},   {{"-c", fifo}},
        {{"-es", zero, "alice"}}, {{"-sta", zero}}, {{"-c", zero}},
    };
    const std::string keys = snapshot(dir);
    for (const auto& c : cases) {
        Outcome run = RunPgp(dir, c.args, "", {kAlicePass});
        EXPECT_EQ(run.exitCode, 1) << c.args[0] << " " << c.args[1] << run.output;
        EXPECT_TRUE(has(run.output, c.args[1] + ": is not a regular file")) << run.output;
        EXPECT_FALSE(has(run.output, "(y/N)")) << run.output;
        EXPECT_EQ(namesIn(special), (std::vector<std::string>{"fifo", "zero"})) << c.args[0];
        EXPECT_EQ(snapshot(dir), keys) << c.args[0] << " " << c.args[1];
    }
    removeTree(special);
}

}  // namespace
}  // namespace pgptest
