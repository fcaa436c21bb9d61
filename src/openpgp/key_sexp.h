#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The pieces of GnuPG's S-expressions for keys, in libgcrypt's canonical
// form: the keygrip is taken over them, and the agent's key files hold them.

namespace openpgp {

// An S-expression in canonical form, built up element by element.
class CanonicalSexp {
  public:
    CanonicalSexp& open(std::string_view token) {
        text_ += '(';
        return atom(token);
    }
    CanonicalSexp& close() {
        text_ += ')';
        return *this;
    }
    CanonicalSexp& atom(std::string_view bytes) {
        text_ += std::to_string(bytes.size()) + ':';
        text_ += bytes;
        return *this;
    }
    // `(name value)`
    CanonicalSexp& pair(std::string_view name, std::string_view value) {
        return open(name).atom(value).close();
    }
    // An S-expression made elsewhere, as it stands.
    CanonicalSexp& nested(std::string_view canonical) {
        text_ += canonical;
        return *this;
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// An integer as libgcrypt writes it: no leading zero bytes, but one zero byte
// in front when the top bit is set, so that it stays positive.
inline std::string unsignedInteger(std::string_view mpiBytes) {
    const std::size_t first = mpiBytes.find_first_not_of('\0');
    std::string out(first == std::string_view::npos ? std::string_view{} : mpiBytes.substr(first));
    if (!out.empty() && (static_cast<unsigned char>(out[0]) & 0x80) != 0) {
        out.insert(out.begin(), '\0');
    }
    return out;
}

// The curve names libgcrypt (and GnuPG) knows, for the names the key reader
// gives, and the one form of point GnuPG writes for each: a prefix byte (0x40
// for the 25519 curves, 0x04 for an uncompressed x and y) and its size.
// libgcrypt ends the program on a point of another size, so no other is
// handed to it.
struct CurveName {
    std::string_view listed;
    std::string_view gcrypt;
    char prefix;
    std::size_t pointBytes;
};
inline constexpr std::array kCurveNames{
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
inline const CurveName* curveFor(std::string_view listed, std::string_view point) {
    for (const CurveName& name : kCurveNames) {
        if (name.listed == listed) {
            return point.size() == name.pointBytes && point[0] == name.prefix ? &name : nullptr;
        }
    }
    return nullptr;
}

// The flag GnuPG gives the 25519 curves' keys: "eddsa" for an EdDSA key on
// Ed25519, "djb-tweak" for an ECDH key on Curve25519; nothing for others.
inline std::optional<std::string_view> curveFlag(int algorithm, std::string_view listed) {
    constexpr int kEcdh = 18, kEddsa = 22;
    if (algorithm == kEddsa && listed == "ed25519") {
        return "eddsa";
    }
    if (algorithm == kEcdh && listed == "cv25519") {
        return "djb-tweak";
    }
    return std::nullopt;
}

}  // namespace openpgp
