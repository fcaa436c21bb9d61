#include "os/page_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Growing through many remappings (and batches of pages asked for) keeps
// every value where it was put; a move hands the pages over whole.
TEST(PageArray, KeepsItsValuesThroughGrowthAndMoves) {
    os::PageArray<std::uint32_t> values;
    std::vector<std::uint32_t> chunk(1000);
    for (std::uint32_t round = 0; round < 3000; ++round) {
        std::iota(chunk.begin(), chunk.end(), round * 1000);
        ASSERT_TRUE(values.append(chunk.data(), chunk.size()));
    }
    ASSERT_TRUE(values.push(7));
    os::PageArray<std::uint32_t> moved(std::move(values));
    ASSERT_EQ(moved.size(), 3'000'001u);
    bool inPlace = true;
    for (std::uint32_t i = 0; i < 3'000'000; ++i) {
        inPlace = inPlace && moved[i] == i;
    }
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(moved[3'000'000], 7u);
    os::PageArray<std::uint32_t> other;
    other = std::move(moved);
    EXPECT_EQ(other.size(), 3'000'001u);
    EXPECT_EQ(other[123'456], 123'456u);
}

TEST(PageArray, RefusesWhatNoMemoryHolds) {
    os::PageArray<std::uint64_t> values;
    ASSERT_TRUE(values.push(1));
    EXPECT_FALSE(values.makeRoom(std::size_t{1} << 62));
    EXPECT_FALSE(values.append(values.data(), std::size_t{1} << 60));
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 1u);
}

}  // namespace
