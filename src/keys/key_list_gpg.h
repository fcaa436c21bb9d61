#pragma once

#include <optional>
#include <string>
#include <unordered_set>

namespace tambrilo {

// How long gpg may take to list a home's secret keys (its agent may not
// answer) before it is ended and the list goes without it.
inline constexpr int kGpgListSeconds = 5;

// The fingerprints (40 upper-case hexadecimal digits) of the keys with a
// secret key in the GnuPG home `home`, as one `gpg --homedir HOME --batch
// --no-auto-check-trustdb --with-colons --list-secret-keys` lists them: gpg
// found in PATH and run without a shell, its ending signals passed on as
// for any child (os::ChildWatch). Nothing when gpg could not be run or took longer than
// kGpgListSeconds; a gpg that fails lists no more than it could.
std::optional<std::unordered_set<std::string>> gpgSecretKeyFingerprints(const std::string& home);

}  // namespace tambrilo
