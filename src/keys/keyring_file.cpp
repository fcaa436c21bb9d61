/*
 * Builds a keyring's path from the key directory; any keyring value other than kPublicKeyring
 * gives the secret one.
 */
#include "keys/keyring_file.h"

#include "settings/settings.h"

namespace tambrilo {
namespace {

constexpr const char* kPublicKeyringName = "/pubring.pgp";
constexpr const char* kSecretKeyringName = "/secring.pgp";

}  // namespace

std::string KeyringFile(std::uint16_t keyring) {
    return GetKeyringDir() + (keyring == kPublicKeyring ? kPublicKeyringName : kSecretKeyringName);
}

}  // namespace tambrilo
