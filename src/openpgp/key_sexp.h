#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "openpgp/body_cursor.h"
#include "openpgp/keyring_reader.h"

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

// The OpenPGP public-key algorithms whose keys GnuPG's S-expressions hold.
namespace key_algorithm {
inline constexpr int kRsa = 1;
inline constexpr int kRsaEncryptOnly = 2;
inline constexpr int kRsaSignOnly = 3;
inline constexpr int kElgamalEncrypt = 16;
inline constexpr int kDsa = 17;
inline constexpr int kEcdh = 18;
inline constexpr int kEcdsa = 19;
inline constexpr int kElgamal = 20;
inline constexpr int kEddsa = 22;
}  // namespace key_algorithm

// A key's public part as GnuPG's S-expressions give it: libgcrypt's name of
// the algorithm, the curve and its flag for a key on a curve, and each
// number under its one-letter name, as libgcrypt writes it.
struct PublicNumbers {
    std::string_view algorithm;  // "rsa", "dsa", "elg", "ecc"
    const CurveName* curve = nullptr;
    std::optional<std::string_view> flag;  // "eddsa", "djb-tweak"
    std::vector<std::pair<char, std::string>> numbers;
};

// The public part of the version 4 key packet that `c` reads from its start
// (`key` as the key reader read it); `c` is left where the public part ends.
// Nothing for an algorithm or curve that is not known here, or a body cut
// short.
std::optional<PublicNumbers> readPublicNumbers(BodyCursor& c, const KeyEntry& key);

// `(curve ...)(flags ...)(n ...)(e ...)`: the public part, as it stands in
// GnuPG's S-expressions after the algorithm's name.
void addPublicNumbers(CanonicalSexp& s, const PublicNumbers& pub);

}  // namespace openpgp
