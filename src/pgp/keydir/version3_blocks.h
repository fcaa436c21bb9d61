#pragma once

#include <string>

// Version-3 (PGP 2) key blocks, which GnuPG cannot read, kept in a keyring
// that GnuPG rewrote: a keyring never loses one.

namespace pgp {

// `after` with every version-3 block of `before` that it no longer holds
// appended, in their order; linear in the size of both.
std::string keepVersion3(const std::string& before, const std::string& after);

}  // namespace pgp
