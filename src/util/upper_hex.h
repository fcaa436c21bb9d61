#pragma once

#include <string>
#include <string_view>

namespace util {

// `bytes` as upper-case hexadecimal digits, two a byte, the high half first
// (as gpg writes fingerprints and keygrips).
std::string upperHex(std::string_view bytes);

}  // namespace util
