#include "keys/keyring_file.h"

#include "settings/settings.h"

namespace tambrilo {
namespace {

constexpr const char* PublicKeyringName = "/pubring.pgp";
constexpr const char* SecretKeyringName = "/secring.pgp";

}  // namespace

std::string KeyringFile(std::uint16_t keyring) {
    return GetKeyringDir() + (keyring == PublicKeyring ? PublicKeyringName : SecretKeyringName);
}

}  // namespace tambrilo
