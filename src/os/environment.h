#pragma once

#include <optional>
#include <string>

namespace os {

// The value of an environment variable, whole; nullopt when it is not set
// (an empty value is returned as an empty string).
std::optional<std::string> environmentVariable(const std::string& name);

}  // namespace os

namespace os {

// Sets an environment variable for as long as the object lives, then puts
// back what was there (or unsets it again). The children started meanwhile
// get the new value.
class EnvironmentOverride {
  public:
    EnvironmentOverride(const std::string& name, const std::string& value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace os
