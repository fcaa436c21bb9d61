/*
 * Tests reading a file whole under a size limit, through a table of things planted at a path. Each
 * case plants its own kind of file, reads it, and compares the problem, the data and the answer of
 * read(). A case that expects a problem also expects empty data, so no partial content comes back.
 */
#include "os/read_regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "util/temp_dir.h"

namespace {

using os::ReadProblem;

// What could make a read wait for ever or grow without end is refused at
// once; a regular file is read whole up to the limit.
TEST(ReadRegularFile, OnlyARegularFileUpToTheLimitIsRead) {
    constexpr std::size_t kLimit = 16;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        ReadProblem problem;
        std::string data;
    };
    // The returned function holds its own copy of the text, because it runs later, when this
    // parameter is gone.
    const auto file = [](std::string text) {
        return [text](const std::string& p) { std::ofstream(p, std::ios::binary) << text; };
    };
    const Case cases[] = {
        {"a file", file("keys"), ReadProblem::None, "keys"},
        {"empty", file(""), ReadProblem::None, ""},
        {"exactly the limit", file(std::string(kLimit, 'k')), ReadProblem::None,
         std::string(kLimit, 'k')},
        {"one byte over", file(std::string(kLimit + 1, 'k')), ReadProblem::TooLarge, ""},
        {"a link to a file",
         [](const std::string& p) {
             // Links are followed: this one gives its target's data, while the one to /dev/zero
             // below is refused for what it leads to.
             std::ofstream(p + ".real") << "linked";
             ::symlink((p + ".real").c_str(), p.c_str());
         },
         ReadProblem::None, "linked"},
        {"missing", [](const std::string&) {}, ReadProblem::System, ""},
        {"a FIFO without a writer", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         ReadProblem::NotRegular, ""},
        {"a link to /dev/zero", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); },
         ReadProblem::NotRegular, ""},
        {"a directory", [](const std::string& p) { ::mkdir(p.c_str(), 0700); },
         ReadProblem::NotRegular, ""},
    };
    testing_support::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case (f0, f1 and so on) keeps it from meeting what an earlier one
        // left.
        const std::string path = dir / ("f" + std::to_string(n++));
        c.plant(path);
        const os::FileContents got = os::readRegularFile(path, kLimit);
        EXPECT_EQ(got.problem, c.problem) << c.what;
        EXPECT_EQ(got.data, c.data) << c.what;
        EXPECT_EQ(got.read(), c.problem == ReadProblem::None) << c.what;
    }
    EXPECT_EQ(os::readRegularFile(dir / "missing", kLimit).error, ENOENT);
}

}  // namespace
