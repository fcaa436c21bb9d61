/*
 * Reads the public part of a version 4 key packet into PublicNumbers and writes that as
 * S-expression elements. readPublicNumbers skips the packet's header and picks a reader by
 * algorithm: integers for plain numbers, curvePoint for keys on a curve. addPublicNumbers then
 * writes the numbers in the order they were read, so the packet's order carries through to the
 * output.
 */
#include "openpgp/key_sexp.h"

#include <array>

namespace openpgp {

namespace {

// Point sizes count the prefix byte: 1 + 32 for the 25519 curves, 1 + 2 * 66 = 133 for P-521. A
// curve left out, such as ed448, makes readPublicNumbers give nothing.
constexpr std::array kCurveNames{
    CurveName{"ed25519", "Ed25519", '\x40', 33},
    CurveName{"cv25519", "Curve25519", '\x40', 33},
    CurveName{"nistp256", "NIST P-256", '\x04', 65},
    CurveName{"nistp384", "NIST P-384", '\x04', 97},
    CurveName{"nistp521", "NIST P-521", '\x04', 133},
    CurveName{"brainpoolP256r1", "brainpoolP256r1", '\x04', 65},
    CurveName{"brainpoolP384r1", "brainpoolP384r1", '\x04', 97},
    CurveName{"brainpoolP512r1", "brainpoolP512r1", '\x04', 129},
    CurveName{"secp256k1", "secp256k1", '\x04', 65},
};

// The curve the key reader names `listed`, when `point` is of its one form.
const CurveName* curveFor(std::string_view listed, std::string_view point) {
    for (const CurveName& name : kCurveNames) {
        if (name.listed == listed) {
            // The size is compared first, so an empty point is not indexed.
            return point.size() == name.pointBytes && point[0] == name.prefix ? &name : nullptr;
        }
    }
    return nullptr;
}

// The flag GnuPG gives the 25519 curves' keys: "eddsa" for an EdDSA key on
// Ed25519, "djb-tweak" for an ECDH key on Curve25519; nothing for others.
std::optional<std::string_view> curveFlag(int algorithm, std::string_view listed) {
    if (algorithm == key_algorithm::kEddsa && listed == "ed25519") {
        return "eddsa";
    }
    if (algorithm == key_algorithm::kEcdh && listed == "cv25519") {
        return "djb-tweak";
    }
    return std::nullopt;
}

// Each letter of `names` takes one integer, so the letters must follow the packet's order: "ne"
// reads n, then e.
std::optional<PublicNumbers> integers(BodyCursor& c, std::string_view algorithm,
                                      std::string_view names) {
    PublicNumbers pub{algorithm, nullptr, std::nullopt, {}};
    for (char name : names) {
        pub.numbers.emplace_back(name, unsignedInteger(c.mpi()));
    }
    return c.ok() ? std::optional(std::move(pub)) : std::nullopt;
}

std::optional<PublicNumbers> curvePoint(BodyCursor& c, const KeyEntry& key) {
    c.counted();  // the curve's OID, which the key reader has named
    const std::string_view point = c.mpi();
    if (key.algorithm.id == key_algorithm::kEcdh) {
        c.counted();  // KDF parameters, which no S-expression holds
    }
    const CurveName* curve = c.ok() ? curveFor(key.algorithm.curve, point) : nullptr;
    if (curve == nullptr) {
        return std::nullopt;
    }
    // Both prefixes are non-zero with the top bit clear, so unsignedInteger leaves the point at
    // its full length.
    return PublicNumbers{"ecc",
                         curve,
                         curveFlag(key.algorithm.id, key.algorithm.curve),
                         {{'q', unsignedInteger(point)}}};
}

}  // namespace

std::optional<PublicNumbers> readPublicNumbers(BodyCursor& c, const KeyEntry& key) {
    // 1 + 4 + 1 bytes, counted from the body's start: a cursor already moved would read the key
    // material from the wrong place.
    c.take(6);  // version, creation time, algorithm
    switch (key.algorithm.id) {
        case key_algorithm::kRsa:
        case key_algorithm::kRsaEncryptOnly:
        case key_algorithm::kRsaSignOnly:
            return integers(c, "rsa", "ne");
        case key_algorithm::kDsa:
            return integers(c, "dsa", "pqgy");
        case key_algorithm::kElgamalEncrypt:
        case key_algorithm::kElgamal:
            return integers(c, "elg", "pgy");
        case key_algorithm::kEcdh:
        case key_algorithm::kEcdsa:
        case key_algorithm::kEddsa:
            return curvePoint(c, key);
        default:
            return std::nullopt;
    }
}

void addPublicNumbers(CanonicalSexp& s, const PublicNumbers& pub) {
    if (pub.curve != nullptr) {
        s.pair("curve", pub.curve->gcrypt);
    }
    if (pub.flag) {
        s.pair("flags", *pub.flag);
    }
    for (const auto& [name, value] : pub.numbers) {
        // name is a single char with no terminator, so its length is given.
        s.pair(std::string_view(&name, 1), value);
    }
}

}  // namespace openpgp
