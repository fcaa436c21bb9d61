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
// version 2 to 6. What is held is bounded, whatever the data: a flood of
// tiny packets cannot make the listing many times larger than the keyring.

namespace openpgp {

struct KeyAlgorithm {
    int id = 0;         // the OpenPGP public-key algorithm number
    int bits = 0;       // of the modulus or prime; 0 for elliptic curves
    std::string curve;  // "ed25519", "nistp256", ...; empty when none
};

// "RSA 3072", "DSA 2048", "ElG 4096", "ed25519", "algorithm 99".
std::string algorithmName(const KeyAlgorithm& algorithm);

// At most this many user ids are held for one key; further ones are counted.
inline constexpr std::size_t kMaxUserIdsPerKey = 100;
// A longer user id is left out (counted), as GnuPG refuses it as too large.
inline constexpr std::size_t kMaxUserIdBytes = 2048;
// The most memory the keys and user ids held may take together: far above
// any real keyring's listing. Reading stops at the key that would exceed it.
inline constexpr std::size_t kMaxHeldBytes = std::size_t{32} << 20;

struct KeyEntry {
    std::uint64_t keyId = 0;
    std::string fingerprint;  // raw bytes: 20 for version 4, 32 later; none for 2 and 3
    int version = 0;
    bool secret = false;
    KeyAlgorithm algorithm;
    std::int64_t created = 0;             // seconds since 1970, UTC
    std::optional<std::int64_t> expires;  // the moment it expires, if it does
    // A revocation of the primary key whose issuer is the key itself.
    bool revoked = false;
    // A revocation that names no issuer, or another key (which may or may not
    // have been allowed to revoke it): whether it holds is not known.
    bool revocationUnchecked = false;
    std::vector<std::string> userIds;      // the primary one first; raw bytes
    std::size_t userIdsLeftOut = 0;        // beyond kMaxUserIdsPerKey, or too long
    std::vector<std::uint64_t> subkeyIds;  // in keyring order

    bool expiredAt(std::int64_t now) const { return expires && *expires <= now; }
};

struct KeyringContents {
    std::vector<KeyEntry> keys;
    // Where reading stopped at data that is not a readable packet (an offset
    // into the binary data, after armour was taken off); nothing when the
    // whole keyring was read.
    std::optional<std::size_t> damagedAt;
    // Where reading stopped because what is held reached kMaxHeldBytes: the
    // offset of the first key not read.
    std::optional<std::size_t> fullAt;
};

// The keys of a keyring file's contents, up to the first damage, holding at
// most `maxHeldBytes` of them.
KeyringContents readKeyring(std::string_view data, std::size_t maxHeldBytes = kMaxHeldBytes);

// 16 upper-case hexadecimal digits.
std::string keyIdHex(std::uint64_t keyId);

}  // namespace openpgp
