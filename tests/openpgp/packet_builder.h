#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// Builds OpenPGP packets by hand, for keyrings that GnuPG would not write:
// PGP 2's version-3 keys, hostile user ids, odd header formats.

namespace packet_builder {

inline constexpr int kSignature = 2, kSecretKey = 5, kPublicKey = 6, kCompressed = 8, kLiteral = 11,
                     kUserId = 13, kPublicSubkey = 14;

inline std::string bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) {
        s += static_cast<char>(v);
    }
    return s;
}

inline std::string bigEndian(std::uint64_t value, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) {
        s += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return s;
}

// An old-format packet; `lengthBytes` 1, 2 or 4.
inline std::string oldPacket(int tag, const std::string& body, int lengthBytes = 2) {
    const unsigned type = lengthBytes == 1 ? 0 : (lengthBytes == 2 ? 1 : 2);
    return bytes({0x80u | (static_cast<unsigned>(tag) << 2) | type}) +
           bigEndian(body.size(), lengthBytes) + body;
}

// A new-format length in its shortest form.
inline std::string newLength(std::size_t n) {
    if (n < 192) {
        return bytes({static_cast<unsigned>(n)});
    }
    if (n < 8384) {
        return bytes(
            {static_cast<unsigned>(((n - 192) >> 8) + 192), static_cast<unsigned>(n - 192) & 0xff});
    }
    return "\xff" + bigEndian(n, 4);
}

// A new-format packet with the shortest length form.
inline std::string newPacket(int tag, const std::string& body) {
    return bytes({0xc0u | static_cast<unsigned>(tag)}) + newLength(body.size()) + body;
}

// A new-format packet whose body is sent in partial lengths: a chunk of two
// to the power of each of `powers` bytes, then the rest in a last chunk of a
// definite length.
inline std::string partialPacket(int tag, const std::string& body,
                                 std::initializer_list<unsigned> powers) {
    std::string p = bytes({0xc0u | static_cast<unsigned>(tag)});
    std::size_t at = 0;
    for (unsigned power : powers) {
        p += bytes({224 + power}) + body.substr(at, std::size_t{1} << power);
        at += std::size_t{1} << power;
    }
    return p + newLength(body.size() - at) + body.substr(at);
}

// A multiprecision integer of `bytes` bytes, the top bit set, ending in `tail`.
inline std::string mpi(std::size_t bytes, std::uint64_t tail) {
    std::string value = "\x80" + std::string(bytes - 9, '\x5a') + bigEndian(tail, 8);
    return bigEndian(bytes * 8, 2) + value;
}

// A PGP 2 RSA key packet body: the key id is `keyId`, the modulus's low bits.
inline std::string v3KeyBody(std::uint64_t keyId, std::uint32_t created, int validDays,
                             int modulusBytes = 128) {
    return bytes({3}) + bigEndian(created, 4) + bigEndian(validDays, 2) + bytes({1}) +
           mpi(modulusBytes, keyId) + bigEndian(5, 2) + bytes({0x11});
}

// A version-4 ed25519 key packet body; `seed` makes each one different.
inline std::string v4Ed25519Body(std::uint32_t created, std::uint64_t seed) {
    const std::string oid = "\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01";
    std::string point = "\x40" + std::string(24, '\x33') + bigEndian(seed, 8);
    return bytes({4}) + bigEndian(created, 4) + bytes({22}) + static_cast<char>(oid.size()) + oid +
           bigEndian(263, 2) + point;
}

// A version-4 signature body with the given hashed and unhashed subpackets
// (each built with Subpacket()).
inline std::string v4Signature(int type, const std::string& hashed, const std::string& unhashed) {
    return bytes({4, static_cast<unsigned>(type), 22, 8}) + bigEndian(hashed.size(), 2) + hashed +
           bigEndian(unhashed.size(), 2) + unhashed + bytes({0xab, 0xcd}) + bigEndian(8, 2) +
           bytes({0xff});
}

inline std::string subpacket(int type, const std::string& data) {
    return static_cast<char>(data.size() + 1) + std::string(1, static_cast<char>(type)) + data;
}

}  // namespace packet_builder
