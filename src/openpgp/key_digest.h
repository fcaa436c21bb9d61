#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The digests that name OpenPGP keys, taken from libgcrypt (GnuPG's own
// library); the keyring reader computes fingerprints with them and nothing
// else.

namespace openpgp {

std::array<std::uint8_t, 20> sha1(std::string_view data);
std::array<std::uint8_t, 32> sha256(std::string_view data);

}  // namespace openpgp
