#pragma once

#include <string_view>

namespace util {

// True when `a` and `b` have the same length and are equal byte by byte after
// upper-casing the letters a to z; every other byte compares exactly, so the
// result never depends on the locale.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace util
