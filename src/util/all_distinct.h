#pragma once

#include <cstddef>

namespace util {

// True when no two of `values` are equal. Made for compile-time checks of
// codes numbered by hand in several places.
template <typename T, std::size_t N>
constexpr bool allDistinct(const T (&values)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (values[i] == values[j]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace util
