#pragma once

#include <optional>
#include <string>
#include <string_view>

// Secret-key blocks without signatures, as PGP 5 and later keep secret keys
// (their user ids' self-signatures and the subkeys' bindings live with the
// public key) and export them: a secret-key block followed by the public key
// in a block of its own. GnuPG can use such a secret key only together with
// its public key; completed, the block stands alone.

namespace openpgp {

// Whether a key block holds any signature packet.
bool holdsSignatures(std::string_view block);

// `publicBlock` with its key packets replaced by their secret counterparts
// in `secretBlock` (the same key material, which a secret key packet starts
// with); a public subkey without one is left out with its signatures. Nothing
// when `publicBlock` is not the public key of `secretBlock`'s primary key.
std::optional<std::string> completedSecretBlock(std::string_view secretBlock,
                                                std::string_view publicBlock);

// `keys` (a sequence of key blocks) with every secret-key block that holds no
// signatures completed from a public block of the same key in `keys`; the
// same bytes when there is none.
std::string withSecretBlocksCompleted(std::string_view keys);

}  // namespace openpgp
