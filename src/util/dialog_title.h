#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/utf8_prefix.h"

namespace util {

// Dialog titles built from a file name are cut for display at this many
// bytes, never inside a UTF-8 sequence. The name that goes to PGP stays whole.
inline constexpr std::size_t kTitleLength = 80;

inline std::string dialogTitle(std::string_view title) {
    return std::string(utf8Prefix(title, kTitleLength));
}

}  // namespace util
