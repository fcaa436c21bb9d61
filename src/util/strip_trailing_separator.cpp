#include "util/strip_trailing_separator.h"

namespace util {

void StripTrailingSeparator(std::string& path) {
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
}

}  // namespace util
