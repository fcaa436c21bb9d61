#pragma once

#include <string>
#include <vector>

namespace pgp {

// Our pgp from its arguments (argv without the program name) to its exit code.
int runProgram(const std::vector<std::string>& args);

}  // namespace pgp
