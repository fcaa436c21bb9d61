#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a keyring holds, read from its packets to list it: for each key its
// user ids, key id, algorithm, dates and whether it was revoked. Signatures
// are read for their dates and flags, never checked: the listing shows what
// the keyring says. Public and secret keyrings, binary or armoured, keys of
// version 2 to 6.

namespace openpgp {

struct KeyAlgorithm {
    int id = 0;         // the OpenPGP public-key algorithm number
    int bits = 0;       // of the modulus or prime; 0 for elliptic curves
    std::string curve;  // "ed25519", "nistp256", ...; empty when none
};

// "RSA 3072", "DSA 2048", "ElG 4096", "ed25519", "algorithm 99".
std::string algorithmName(const KeyAlgorithm& algorithm);

struct KeyEntry {
    std::uint64_t keyId = 0;
    std::string fingerprint;  // raw bytes: 20 for version 4, 32 later; none for 2 and 3
    int version = 0;
    bool secret = false;
    KeyAlgorithm algorithm;
    std::int64_t created = 0;             // seconds since 1970, UTC
    std::optional<std::int64_t> expires;  // the moment it expires, if it does
    bool revoked = false;                 // a revocation of the primary key
    std::vector<std::string> userIds;     // the primary one first; raw bytes

    bool expiredAt(std::int64_t now) const { return expires && *expires <= now; }
};

struct KeyringContents {
    std::vector<KeyEntry> keys;
    // Where reading stopped at data that is not a readable packet (an offset
    // into the binary data, after armour was taken off); nothing when the
    // whole keyring was read.
    std::optional<std::size_t> damagedAt;
};

// The keys of a keyring file's contents, up to the first damage.
KeyringContents readKeyring(std::string_view data);

// 16 upper-case hexadecimal digits.
std::string keyIdHex(std::uint64_t keyId);

}  // namespace openpgp
