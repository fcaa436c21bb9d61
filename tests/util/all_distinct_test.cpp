/*
 * Checks util::allDistinct both at compile time and at run time, with arrays that hold no repeat
 * and arrays whose equal pair stands in different places.
 */
#include "util/all_distinct.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint16_t kDistinct[] = {0, 1, 10, 11, 100, 140};
// The two 104s are at index 0 and 3, so comparing neighbours alone would miss them.
constexpr std::uint16_t kFirstAndLastEqual[] = {104, 1, 10, 104};
constexpr std::uint16_t kNeighboursEqual[] = {1, 10, 10, 11};
constexpr std::uint16_t kOne[] = {7};

static_assert(util::allDistinct(kDistinct));
static_assert(!util::allDistinct(kFirstAndLastEqual));

TEST(AllDistinct, FindsAnyTwoEqualValuesWhereverTheyStand) {
    EXPECT_TRUE(util::allDistinct(kDistinct));
    EXPECT_TRUE(util::allDistinct(kOne));
    EXPECT_FALSE(util::allDistinct(kFirstAndLastEqual));
    EXPECT_FALSE(util::allDistinct(kNeighboursEqual));
}

}  // namespace
