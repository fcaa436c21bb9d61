#include "openpgp/key_packet.h"

#include <array>
#include <string>

#include "openpgp/body_cursor.h"
#include "openpgp/key_digest.h"

namespace openpgp {

namespace {

using namespace std::string_view_literals;

struct Curve {
    std::string_view oid;
    const char* name;
};

constexpr std::array kCurves{
    Curve{"\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01"sv, "ed25519"},
    Curve{"\x2B\x06\x01\x04\x01\x97\x55\x01\x05\x01"sv, "cv25519"},
    Curve{"\x2A\x86\x48\xCE\x3D\x03\x01\x07"sv, "nistp256"},
    Curve{"\x2B\x81\x04\x00\x22"sv, "nistp384"},
    Curve{"\x2B\x81\x04\x00\x23"sv, "nistp521"},
    Curve{"\x2B\x24\x03\x03\x02\x08\x01\x01\x07"sv, "brainpoolP256r1"},
    Curve{"\x2B\x24\x03\x03\x02\x08\x01\x01\x0B"sv, "brainpoolP384r1"},
    Curve{"\x2B\x24\x03\x03\x02\x08\x01\x01\x0D"sv, "brainpoolP512r1"},
    Curve{"\x2B\x81\x04\x00\x0A"sv, "secp256k1"},
    Curve{"\x2B\x65\x71"sv, "ed448"},
    Curve{"\x2B\x65\x6F"sv, "x448"},
};

std::string curveName(std::string_view oid) {
    for (const Curve& c : kCurves) {
        if (c.oid == oid) {
            return c.name;
        }
    }
    return "unknown curve";
}

// Algorithms whose key is a fixed-size octet string, with their size.
struct NativeKey {
    int id;
    std::size_t bytes;
    const char* name;
};
constexpr std::array kNativeKeys{NativeKey{25, 32, "x25519"}, NativeKey{26, 56, "x448"},
                                 NativeKey{27, 32, "ed25519"}, NativeKey{28, 57, "ed448"}};

// Reads the public key material of `algorithm`; false when it is unknown.
bool readKeyMaterial(BodyCursor& c, KeyAlgorithm& algorithm, std::string_view* modulus) {
    switch (algorithm.id) {
        case 1:
        case 2:
        case 3:  // RSA: n, e
            *modulus = c.mpi(&algorithm.bits);
            c.mpi();
            return true;
        case 16:
        case 20:  // ElGamal: p, g, y
            c.mpi(&algorithm.bits);
            c.mpi();
            c.mpi();
            return true;
        case 17:  // DSA: p, q, g, y
            c.mpi(&algorithm.bits);
            for (int i = 0; i < 3; ++i) {
                c.mpi();
            }
            return true;
        case 18:  // ECDH: curve, point, KDF parameters
            algorithm.curve = curveName(c.counted());
            c.mpi();
            c.counted();
            return true;
        case 19:
        case 22:  // ECDSA, EdDSA: curve, point
            algorithm.curve = curveName(c.counted());
            c.mpi();
            return true;
        default:
            for (const NativeKey& k : kNativeKeys) {
                if (k.id == algorithm.id) {
                    algorithm.curve = k.name;
                    c.take(k.bytes);
                    return true;
                }
            }
            return false;
    }
}

std::uint64_t bigEndian(std::string_view bytes) {
    std::uint64_t v = 0;
    for (char ch : bytes) {
        v = (v << 8) | static_cast<unsigned char>(ch);
    }
    return v;
}

std::uint64_t lastEight(std::string_view bytes) {
    return bigEndian(bytes.substr(bytes.size() > 8 ? bytes.size() - 8 : 0));
}

template <std::size_t N>
std::string asBytes(const std::array<std::uint8_t, N>& digest) {
    return std::string(reinterpret_cast<const char*>(digest.data()), N);
}

// The fingerprint of a version 4 to 6 key, over its public part.
std::string fingerprint(int version, std::string_view publicPart) {
    const std::size_t n = publicPart.size();
    if (version == 4) {
        std::string framed{'\x99', static_cast<char>((n >> 8) & 0xff), static_cast<char>(n & 0xff)};
        framed.append(publicPart);
        return asBytes(sha1(framed));
    }
    std::string framed{version == 5 ? '\x9A' : '\x9B', static_cast<char>((n >> 24) & 0xff),
                       static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 8) & 0xff),
                       static_cast<char>(n & 0xff)};
    framed.append(publicPart);
    return asBytes(sha256(framed));
}

// The rest of a PGP 2 key (version 2 or 3), after its creation time. Its keys
// are RSA: the key id is in the modulus.
std::optional<KeyEntry> readVersion3Key(BodyCursor& c, KeyEntry key) {
    const auto days = static_cast<std::int64_t>(c.number(2));
    key.algorithm.id = static_cast<int>(c.number(1));
    std::string_view modulus;
    if (!readKeyMaterial(c, key.algorithm, &modulus) || !c.ok() || modulus.empty()) {
        return std::nullopt;
    }
    if (days > 0) {
        key.expires = key.created + days * 86400;
    }
    key.keyId = lastEight(modulus);
    return key;
}

// Reads the key material of a version 4 to 6 key; where its public part ends
// (the fingerprint is taken over it), nothing when that is not known.
std::optional<std::size_t> readPublicPart(BodyCursor& c, KeyEntry& key, std::size_t bodySize) {
    std::string_view modulus;
    if (key.version == 4) {
        const bool known = readKeyMaterial(c, key.algorithm, &modulus);
        if (!known && key.secret) {
            return std::nullopt;  // the secret part would follow from an unknown place
        }
        return known ? c.pos() : bodySize;
    }
    const auto material = static_cast<std::size_t>(c.number(4));
    const std::size_t start = c.pos();
    BodyCursor inner(c.take(material));
    readKeyMaterial(inner, key.algorithm, &modulus);
    return start + material;
}

}  // namespace

std::uint64_t keyIdOfFingerprint(std::string_view fingerprint) {
    return fingerprint.size() == 20 ? lastEight(fingerprint) : bigEndian(fingerprint.substr(0, 8));
}

std::optional<KeyEntry> readKeyPacket(std::string_view body, bool secret) {
    BodyCursor c(body);
    KeyEntry key;
    key.secret = secret;
    key.version = static_cast<int>(c.number(1));
    key.created = static_cast<std::int64_t>(c.number(4));
    if (key.version == 2 || key.version == 3) {
        return readVersion3Key(c, std::move(key));
    }
    if (key.version < 4 || key.version > 6) {
        return std::nullopt;
    }
    key.algorithm.id = static_cast<int>(c.number(1));
    const std::optional<std::size_t> publicEnd = readPublicPart(c, key, body.size());
    if (!publicEnd || !c.ok()) {
        return std::nullopt;
    }
    key.fingerprint = fingerprint(key.version, body.substr(0, *publicEnd));
    // Version 4 names a key by the end of its fingerprint, later ones by the start.
    key.keyId = keyIdOfFingerprint(key.fingerprint);
    return key;
}

}  // namespace openpgp
