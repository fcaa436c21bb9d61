#pragma once

#include <string>

namespace util {

// Removes one trailing "/" from `path`, in place, if there is one; nothing else
// (blanks, a second "/") is touched.
void StripTrailingSeparator(std::string& path);

}  // namespace util
