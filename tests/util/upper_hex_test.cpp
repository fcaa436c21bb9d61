/*
 * Checks util::upperHex against a table of byte strings and their hexadecimal text.
 */
#include "util/upper_hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length passed for "\x00" keeps its one NUL byte; the bare literal would give an empty
// string.
TEST(UpperHex, TwoDigitsAByteHighHalfFirst) {
    const struct {
        std::string bytes, hex;
    } cases[] = {
        {"", ""},
        {std::string("\x00", 1), "00"},
        {"\x01\x7f\x80\xff", "017F80FF"},
        {"\xab\xcd\xef\x10", "ABCDEF10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::upperHex(c.bytes), c.hex) << c.hex;
    }
}

}  // namespace
