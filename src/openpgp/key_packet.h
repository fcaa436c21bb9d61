#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "openpgp/keyring_reader.h"

// A primary key packet, public or secret, of version 2 to 6: its creation,
// algorithm and key material, and from them its fingerprint and key id.

namespace openpgp {

// The key that a primary key packet's body describes (no user ids, no
// expiry but a version 3 key's own); nothing when the body cannot be read.
std::optional<KeyEntry> readKeyPacket(std::string_view body, bool secret);

// The key id that a fingerprint gives: the last eight of a version 4 key's 20
// bytes, the first eight of a later key's 32.
std::uint64_t keyIdOfFingerprint(std::string_view fingerprint);

}  // namespace openpgp
