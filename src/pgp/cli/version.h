#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pgp {

// "pgp (Tambrilo) VERSION".
extern const std::string_view kVersionLine;

// The first line of `gpg --version` from the gpg that pgp runs (found in
// PATH, run without a shell); nothing when it cannot be run.
std::optional<std::string> gnupgVersionLine();

}  // namespace pgp
