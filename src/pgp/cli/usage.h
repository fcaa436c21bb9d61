#pragma once

#include <string_view>

namespace pgp {

// The usage summary of our pgp.
extern const std::string_view kUsage;

}  // namespace pgp
