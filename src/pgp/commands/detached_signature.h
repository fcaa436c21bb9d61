#pragma once

#include <optional>
#include <string>

#include "pgp/commands/decrypt_input.h"
#include "pgp/commands/pgp_commands.h"

// Checking a detached signature against the file it signs.

namespace pgp {

// The file that a detached signature in `in` would be checked against when
// the command names one: DATAFILE of pgp SIGFILE DATAFILE, or, for a SIGFILE
// named as detached signatures are (.sig) and no -o, that name less its
// extension when such a file is there. A message in SIGFILE never touches it.
std::optional<std::string> signedDataFile(const Context& c, const Input& in);

// pgp SIGFILE [DATAFILE]: the signed file is DATAFILE, else SIGFILE less its
// extension, else asked for.
int checkDetached(Context& c, const std::string& file);

}  // namespace pgp
