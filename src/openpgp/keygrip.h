#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The keygrip: the name under which GnuPG's agent keeps a secret key
// (private-keys-v1.d/GRIP.key), libgcrypt's digest of the public key. It is
// taken over the S-expression GnuPG itself builds for the key; any other
// form of the same numbers gives another grip.

namespace openpgp {

using Keygrip = std::array<std::uint8_t, 20>;

// The keygrip of the version 4 key that a public key or public subkey
// packet's body describes: RSA, DSA, ElGamal, and elliptic curves libgcrypt
// knows. Nothing for other keys, or a body that cannot be read.
std::optional<Keygrip> keygrip(std::string_view keyPacketBody);

// 40 upper-case hexadecimal digits, as the agent's file names have them.
std::string keygripHex(const Keygrip& grip);

struct KeyBlockGrips {
    std::vector<Keygrip> grips;  // of the primary key and then of each subkey
    bool complete = true;        // false when a key of the block has no grip here
};

// The keygrips of a key block's primary key and subkeys.
KeyBlockGrips keyBlockGrips(std::string_view keyBlock);

}  // namespace openpgp
