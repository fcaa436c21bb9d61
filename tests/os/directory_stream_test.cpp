/*
 * Tests reading a directory through streams, either whole or split into ranges that can be read
 * apart. The fixture fills a directory and keeps the names it made; readRanges opens one stream
 * per range and adds up how often each name comes, and expectEachOnce holds those counts against
 * the list. A name lost at a boundary counts 0 and one read twice counts 2, so either fails.
 */
#include "os/directory_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "util/temp_dir.h"

namespace {

using os::DirectoryRange;

// A directory large enough to be read in parts where the file system
// allows it: 9000 names of 126 bytes (over a megabyte of entries).
class LargeDirectory : public testing::Test {
  protected:
    LargeDirectory() {
        // 100000 + i stays at six digits up to 108999, which with 120 times 'x' makes the 126
        // bytes.
        for (int i = 0; i < 9000; ++i) {
            const std::string name = std::to_string(100000 + i) + std::string(120, 'x');
            const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY, 0644);
            EXPECT_GE(fd, 0);
            ::close(fd);
            names.push_back(name);
        }
        EXPECT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        names.emplace_back("sub");
    }
    // How often each name comes from the streams of `ranges`.
    std::map<std::string, int> readRanges(const std::vector<DirectoryRange>& ranges) const {
        std::map<std::string, int> seen;
        for (const DirectoryRange& range : ranges) {
            os::DirectoryStream stream(dir.path(), range);
            os::DirectoryItem item;
            while (stream.next(item)) {
                ++seen[std::string(item.name)];
                EXPECT_EQ(item.directory, item.name == "sub") << item.name;
            }
            // next() gives false at the end and on failure alike, so error() has to tell a full
            // read from one that broke off.
            EXPECT_EQ(stream.error(), 0);
        }
        return seen;
    }
    void expectEachOnce(const std::map<std::string, int>& seen) const {
        // The sizes catch a name that was never made; the loop below looks only for known ones.
        EXPECT_EQ(seen.size(), names.size());
        for (const std::string& name : names) {
            EXPECT_EQ(seen.count(name) == 1 ? seen.at(name) : 0, 1) << name;
        }
    }

    testing_support::TempDir dir;
    std::vector<std::string> names;
};

TEST_F(LargeDirectory, IsReadWholeInOneStream) {
    expectEachOnce(readRanges({DirectoryRange{}}));
}

// The parts together give every entry once, also where a range between
// them holds no entry at all or ends right after a few.
TEST_F(LargeDirectory, PartsGiveEveryEntryOnceEvenAroundEmptyRanges) {
    const std::vector<DirectoryRange> parts = os::directoryParts(dir.path(), 4);
    if (parts.size() == 1) {
        GTEST_SKIP() << "the temporary directory's file system keeps no hash index";
    }
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts.front().from, 0u);
    EXPECT_EQ(parts.back().to, DirectoryRange::kEnd);
    for (std::size_t k = 1; k < parts.size(); ++k) {
        EXPECT_EQ(parts[k].from, parts[k - 1].to);
    }
    expectEachOnce(readRanges(parts));

    // The six ranges still join end to end, from 0 through a, a + 1, a + 2, b and b + 1 to kEnd,
    // but their edges no longer come from directoryParts, and the one-wide ranges leave room for
    // hardly any entry.
    const std::uint64_t a = parts[1].from + 12345;
    const std::uint64_t b = parts[2].from + (std::uint64_t{1} << 40);
    expectEachOnce(readRanges({{0, a},
                               {a, a + 1},
                               {a + 1, a + 2},
                               {a + 2, b},
                               {b, b + 1},
                               {b + 1, DirectoryRange::kEnd}}));
}

TEST(DirectoryParts, ASmallOrMissingDirectoryIsOnePart) {
    const testing_support::TempDir dir;
    EXPECT_EQ(os::directoryParts(dir.path(), 4).size(), 1u);
    EXPECT_EQ(os::directoryParts(dir / "missing", 4).size(), 1u);
    os::DirectoryStream missing(dir / "missing");
    os::DirectoryItem item;
    EXPECT_FALSE(missing.next(item));
    EXPECT_EQ(missing.error(), ENOENT);
}

}  // namespace
