#pragma once

#include <string>
#include <string_view>

namespace util {

// `text` with every control character (C0, DEL, C1, the bidirectional
// controls) replaced by what the
// screen shows for it (␀ to ␟, ␡, U+FFFD) and every malformed byte by U+FFFD,
// so that a path read from outside can be printed or wrapped without a line
// break or an escape sequence of its own.
std::string visibleText(std::string_view text);

}  // namespace util
