#pragma once

#include <string>

namespace os {

// The directory of the running program, with its trailing '/', taken from
// /proc/self/exe; empty when that link cannot be read.
std::string programDirectory();

}  // namespace os
