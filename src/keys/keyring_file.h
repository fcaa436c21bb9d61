#pragma once

#include <cstdint>
#include <string>

namespace tambrilo {

// Keyring choice of the keyring radio buttons.
inline constexpr std::uint16_t kPublicKeyring = 0;
inline constexpr std::uint16_t kSecretKeyring = 1;

// GetKeyringDir + "/pubring.pgp" for the public keyring (0), else
// + "/secring.pgp". The separator is always inserted.
std::string KeyringFile(std::uint16_t keyring);

}  // namespace tambrilo
