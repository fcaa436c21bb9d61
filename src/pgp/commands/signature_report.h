#pragma once

#include <string>
#include <vector>

#include "pgp/base/terminal.h"
#include "pgp/gpg/gpg_results.h"

// The verdict on each signature of a message, told as PGP 2 told it: one
// report for each signature, good, bad, or not checked and why.

namespace pgp {

// The name of an OpenPGP hash algorithm ("MD5"), or its number.
std::string hashName(int algorithm);

// Reports every signature; true only when there is one and all are good.
// `version3Keys` are the key ids of the keyring's PGP 2 keys, which GnuPG
// cannot check signatures with.
bool reportSignatures(Terminal& terminal, const VerifyResult& verify,
                      const std::vector<std::string>& version3Keys = {});

}  // namespace pgp
