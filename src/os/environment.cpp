/*
 * Reads variables as owned copies, so that an override still holds the old value after its own
 * setenv() has replaced it.
 */
#include "os/environment.h"

#include <cstdlib>

namespace os {

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

EnvironmentOverride::EnvironmentOverride(const std::string& name, const std::string& value)
    : name_(name), saved_(environmentVariable(name)) {
    setenv(name_.c_str(), value.c_str(), 1);
}

EnvironmentOverride::~EnvironmentOverride() {
    // A variable that was set but empty is put back empty, not unset.
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

}  // namespace os
