#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tambrilo {

// Keyring choice of the keyring radio buttons.
inline constexpr std::uint16_t kPublicKeyring = 0;
inline constexpr std::uint16_t kSecretKeyring = 1;

// The most of a keyring or trust database that is read, as pgp reads them.
inline constexpr std::size_t kMaxKeyringFileBytes = std::size_t{256} << 20;

// GetKeyringDir + "/pubring.pgp" for the public keyring (0), else
// + "/secring.pgp". The separator is always inserted.
std::string KeyringFile(std::uint16_t keyring);

}  // namespace tambrilo
