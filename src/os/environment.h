#pragma once

#include <optional>
#include <string>

namespace os {

// The value of an environment variable, whole; nullopt when it is not set
// (an empty value is returned as an empty string).
std::optional<std::string> environmentVariable(const std::string& name);

}  // namespace os
