/*
 * Trims slashes from the end of a path.
 */
#include "util/strip_trailing_separator.h"

namespace util {

void StripTrailingSeparator(std::string& path) {
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
}

std::string withoutTrailingSeparators(std::string path) {
    // Stopping at one character turns "//" into "/", not into nothing.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace util
