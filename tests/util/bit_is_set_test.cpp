/*
 * Compares util::BitIsSet with a table for the 16 bits of one value, then asks for a bit beyond
 * them.
 */
#include "util/bit_is_set.h"

#include <gtest/gtest.h>

namespace {

TEST(BitIsSetTest, ReadsEachBitOfTheSet) {
    // Bits 0, 2 and 15 are set; the table starts at bit 0, the reverse of the literal's order.
    constexpr std::uint16_t kValue = 0b1000'0000'0000'0101;
    const bool expected[16] = {true,  false, true,  false, false, false, false, false,
                               false, false, false, false, false, false, false, true};
    for (unsigned n = 0; n < 16; ++n) {
        EXPECT_EQ(util::BitIsSet(kValue, n), expected[n]) << "bit " << n;
    }
    // 0xffff fills bits 0 to 15, so bit 16 has to read as clear.
    EXPECT_FALSE(util::BitIsSet(0xffff, 16));
}

}  // namespace
