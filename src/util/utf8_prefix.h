#pragma once

#include <cstddef>
#include <string_view>

namespace util {

// The first `maxBytes` bytes of `text`, or fewer when the cut would fall inside
// a UTF-8 sequence: then the whole sequence is left out. A text that fits is
// returned whole, whatever its bytes; bytes that are not UTF-8 are cut plainly.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace util
