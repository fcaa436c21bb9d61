#include "ui/directory_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "working_dir_fixture.h"

namespace {

using ui::DirListing;

// The names of a listing in its order.
std::vector<std::string> namesOf(const DirListing& listing, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const ui::DirEntry e = listing[i];
        names.push_back(std::string(e.name) + (e.directory ? "/" : ""));
    }
    return names;
}

// Files, then directories, then "..", each by name, whatever order they came in.
DirListing scrambled() {
    DirListing listing;
    for (int i = 0; i < 40; ++i) {
        const int n = (i * 17) % 40;  // every number once, out of order
        const std::string name = (n % 3 == 0 ? "B" : "a") + std::to_string(n);
        listing.add(name, n % 5 == 0);
    }
    listing.addParent();
    return listing;
}

std::vector<std::string> fullOrder() {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    for (int n = 0; n < 40; ++n) {
        const std::string name = (n % 3 == 0 ? "B" : "a") + std::to_string(n);
        (n % 5 == 0 ? dirs : files).push_back(name);
    }
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (std::string& d : dirs) {
        files.push_back(d + "/");
    }
    files.emplace_back("../");
    return files;
}

class SortedFirst : public testing::TestWithParam<std::size_t> {};

// The first entries are in their final order as soon as they are sorted;
// the first look past them finishes the order.
TEST_P(SortedFirst, AreTheFirstOfTheWholeOrderAndTheRestFollowsOnDemand) {
    DirListing listing = scrambled();
    const std::size_t count = GetParam();
    listing.sortFirst(count);
    const std::vector<std::string> order = fullOrder();
    ASSERT_EQ(listing.size(), order.size());
    const std::size_t shown = std::min(count, order.size());
    EXPECT_EQ(namesOf(listing, shown),
              std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(shown)));
    EXPECT_EQ(listing.sorted(), count >= order.size());
    EXPECT_EQ(namesOf(listing, listing.size()), order);
    EXPECT_TRUE(listing.sorted());
}

INSTANTIATE_TEST_SUITE_P(Counts, SortedFirst, testing::Values(0, 1, 16, 33, 40, 41, 100));

TEST(DirListing, FindsAnEntryAndTheNeighbourOfOneThatIsNot) {
    DirListing listing = scrambled();
    const std::vector<std::string> order = fullOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::string name = order[i];
        if (name.back() == '/') {
            name.pop_back();
        }
        EXPECT_EQ(listing.find(name), i) << name;
    }
    EXPECT_EQ(listing.find("a2x"), listing.size());
    // "a2x" would stand between "a29" and "a31" among the files.
    EXPECT_EQ(listing.placeOf({"a2x", false}), listing.find("a31"));
    EXPECT_EQ(listing.placeOf({"zzz", false}), listing.find("B0")) << "the first directory";
    EXPECT_EQ(listing.placeOf({"a1", false}), listing.find("a1"));
}

class ReadDirectory : public uitest::WorkingDirTest {};

// More names than one read of the directory brings (and, where the file
// system keeps a hash index, enough to be read in parts at once): every one
// arrives, hidden ones excepted, and none twice; a budget cuts it short.
TEST_F(ReadDirectory, ListsADirectoryThatTakesManyReads) {
    const std::string tail(120, 'x');
    std::vector<std::string> expected;
    for (int i = 0; i < 9000; ++i) {
        const std::string name = std::to_string(100000 + i) + tail;
        file(name);
        expected.push_back(name);
    }
    file(".hidden");
    dir("sub");
    const DirListing listing = ui::readDirectory(cwd, "*.*");
    EXPECT_EQ(listing.error, 0);
    EXPECT_FALSE(listing.tooMany);
    expected.insert(expected.end(), {"sub/", "../"});
    EXPECT_EQ(namesOf(listing, listing.size()), expected);

    const DirListing some =
        ui::readDirectory(cwd, "*.*", 1000 * DirListing::entryCost(126) + DirListing::entryCost(2));
    EXPECT_TRUE(some.tooMany);
    // Read in parts, each part that stopped may leave less than one entry's
    // room of the budget unused.
    EXPECT_LE(some.size(), 1001u);
    EXPECT_GE(some.size(), 1001u - 8);
    EXPECT_LE(some.bytes(), 1000 * DirListing::entryCost(126) + DirListing::entryCost(2));
    const std::vector<std::string> fitted = namesOf(some, some.size());
    // The parts share the budget as they read, so whether "sub/" fitted
    // depends on which part reached it first.
    EXPECT_TRUE(
        std::includes(expected.begin(), expected.end() - 1, fitted.begin(), fitted.end() - 1))
        << "each name once, all of the directory";
    EXPECT_EQ(fitted.back(), "../");
}

// Entries are taken while they fit into the budget; ".." always has room.
TEST_F(ReadDirectory, StopsAtTheMemoryBudgetKeepingWhatFitted) {
    for (int i = 0; i < 10; ++i) {
        file("f" + std::to_string(i));  // two bytes each
    }
    dir("d0");
    dir("d1");
    const std::size_t entry = DirListing::entryCost(2);
    const std::size_t parent = DirListing::entryCost(2);
    const DirListing four = ui::readDirectory(cwd, "*.*", 4 * entry + parent);
    EXPECT_TRUE(four.tooMany);
    EXPECT_EQ(four.size(), 5u);
    EXPECT_EQ(four[4].name, "..");
    const DirListing all = ui::readDirectory(cwd, "*.*", 12 * entry + parent);
    EXPECT_FALSE(all.tooMany);
    EXPECT_EQ(all.size(), 13u);
    EXPECT_EQ(all.bytes(), 12 * entry + parent);

    const DirListing one = ui::readSubdirectories(cwd, entry + 1);
    EXPECT_TRUE(one.tooMany);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].directory);
    EXPECT_FALSE(ui::readSubdirectories(cwd, 2 * entry).tooMany);
}

TEST_F(ReadDirectory, AMissingDirectoryGivesItsErrorAndTheWayBack) {
    const DirListing listing = ui::readDirectory(cwd + "/missing", "*.*");
    EXPECT_EQ(listing.error, ENOENT);
    EXPECT_EQ(namesOf(listing, listing.size()), std::vector<std::string>{"../"});
    EXPECT_EQ(ui::readDirectory(cwd + std::string("/a\0b", 4), "*.*").error, ENOENT);
}

}  // namespace
