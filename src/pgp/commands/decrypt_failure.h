#pragma once

#include <string_view>

#include "pgp/commands/pgp_commands.h"

// Why a message was not decrypted, told as plainly as gpg's status lets.

namespace pgp {

// Whether decryption failed: gpg's result, or its exit, unless only the keys
// of signatures were missing.
bool decryptionFailed(const DecryptResult& d, const GpgOutcome& out, bool onlyKeyMissing);

// Signatures whose keys are missing make gpg exit 2, yet the text is sound.
bool onlyKeysAreMissing(const GpgOutcome& out, const VerifyResult& v);

// Says why the message (whose leading packets are `packets`) was not
// decrypted, and that no output was written.
void sayWhyNotDecrypted(Context& c, const DecryptResult& d, const RunStatus& status,
                        std::string_view packets);

}  // namespace pgp
