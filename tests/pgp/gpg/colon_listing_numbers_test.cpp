#include <gtest/gtest.h>

#include <string>

#include "pgp/gpg/keylist.h"

namespace {

// The numbers of a colon listing (key size, algorithm) are read from their
// leading digits; one too long for an int counts as none, whatever its length.
TEST(ColonListingNumbers, ReadTheLeadingDigitsAndRefuseWhatDoesNotFit) {
    struct Case {
        std::string field;
        int value;
    } cases[] = {
        {"3072", 3072},
        {"", 0},
        {"12x4", 12},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"21474836470", 0},
        {std::string(400, '9'), 0},
        {"000000000000000000000000042", 42},
    };
    for (const auto& c : cases) {
        std::string listing =
            "pub:u:" + c.field + ":" + c.field + ":0123456789ABCDEF:1700000000:::u:::scESC:\n";
        auto keys = pgp::parseColonListing(listing);
        ASSERT_EQ(keys.size(), 1u) << c.field;
        EXPECT_EQ(keys[0].bits, c.value) << c.field;
        EXPECT_EQ(keys[0].algorithm, c.value) << c.field;
    }
}

}  // namespace
