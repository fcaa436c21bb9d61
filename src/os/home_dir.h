#pragma once

#include <string>

namespace os {

// The user's home directory: HOME when it is set to an absolute path, else
// the password database's entry for the real user id; empty when neither
// tells. A relative HOME is not used: it would name another directory each
// time the current directory changes.
std::string homeDirectory();

}  // namespace os
