#pragma once

#include <cstdint>

namespace util {

// True when bit `n` (0 = lowest) of `value` is set; bits beyond the width are never set.
constexpr bool BitIsSet(std::uint16_t value, unsigned n) {
    return n < 16 && ((value >> n) & 1U) != 0;
}

}  // namespace util
