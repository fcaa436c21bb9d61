#pragma once

#include <string>

namespace util {

// Removes one trailing "/" from `path`, in place, if there is one; nothing else
// (blanks, a second "/") is touched.
void StripTrailingSeparator(std::string& path);

// `path` without any trailing "/", except that "/" itself stays "/". Two
// spellings of one directory ("/a/b/", "/a/b") compare equal this way.
std::string withoutTrailingSeparators(std::string path);

}  // namespace util
