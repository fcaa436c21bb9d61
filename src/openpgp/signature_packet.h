#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a signature packet of version 2 to 6 says of itself: its type, date,
// issuer and the key flags a listing shows. The signature is not checked.

namespace openpgp {

struct Signature {
    int type = -1;
    std::int64_t created = 0;
    std::optional<std::uint64_t> issuer;      // the key id its issuer subpackets name
    std::string issuerFingerprint;            // raw bytes, when a subpacket gives it
    bool issuersDisagree = false;             // two subpackets name different keys
    std::optional<std::int64_t> keyLifetime;  // seconds after the key's creation; 0: none
    bool primaryUserId = false;
};

// The signature that a signature packet's body holds; nothing when it cannot
// be read.
std::optional<Signature> readSignaturePacket(std::string_view body);

}  // namespace openpgp
