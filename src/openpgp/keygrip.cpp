#include "openpgp/keygrip.h"

#include <gcrypt.h>

#include <utility>

#include "openpgp/body_cursor.h"
#include "openpgp/key_packet.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packet_tags.h"
#include "util/upper_hex.h"

namespace openpgp {

namespace {

enum Algorithm : int {
    KRsa = 1,
    KRsaSignOnly = 3,
    KElgamalEncrypt = 16,
    KDsa = 17,
    KEcdh = 18,
    KEcdsa = 19,
    KElgamal = 20,
    KEddsa = 22,
};

// The curve names libgcrypt knows, for the names the key reader gives, and
// the one form of point GnuPG writes for each: a prefix byte (0x40 for the
// 25519 curves, 0x04 for an uncompressed x and y) and its size. libgcrypt
// ends the program on a point of another size, so no other is handed to it.
struct CurveName {
    std::string_view listed;
    std::string_view gcrypt;
    char prefix;
    std::size_t pointBytes;
};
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

void initialise() {
    static const bool done = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) == 0) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    (void)done;
}

// An S-expression in libgcrypt's canonical form, built up element by element.
class Sexp {
  public:
    Sexp& open(std::string_view token) {
        text_ += '(';
        return atom(token);
    }
    Sexp& close() {
        text_ += ')';
        return *this;
    }
    Sexp& atom(std::string_view bytes) {
        text_ += std::to_string(bytes.size()) + ':';
        text_ += bytes;
        return *this;
    }
    // `(name value)`
    Sexp& pair(std::string_view name, std::string_view value) {
        return open(name).atom(value).close();
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// An integer as libgcrypt writes it: no leading zero bytes, but one zero byte
// in front when the top bit is set, so that it stays positive.
std::string unsignedInteger(std::string_view mpiBytes) {
    const std::size_t first = mpiBytes.find_first_not_of('\0');
    std::string out(first == std::string_view::npos ? std::string_view{} : mpiBytes.substr(first));
    if (!out.empty() && (static_cast<unsigned char>(out[0]) & 0x80) != 0) {
        out.insert(out.begin(), '\0');
    }
    return out;
}

// `(public-key (ALGO (a ...) (b ...) ...))` of the integers named `names`.
std::optional<std::string> integerKey(BodyCursor& c, std::string_view algorithm,
                                      std::string_view names) {
    Sexp s;
    s.open("public-key").open(algorithm);
    for (char name : names) {
        s.pair(std::string_view(&name, 1), unsignedInteger(c.mpi()));
    }
    s.close().close();
    return c.ok() ? std::optional(s.text()) : std::nullopt;
}

std::optional<std::string> curveKey(BodyCursor& c, int algorithm, std::string_view curve) {
    c.counted();
    const std::string_view point = c.mpi();
    for (const CurveName& name : kCurveNames) {
        if (name.listed != curve) {
            continue;
        }
        if (!c.ok() || point.size() != name.pointBytes || point[0] != name.prefix) {
            return std::nullopt;
        }
        Sexp s;
        s.open("public-key").open("ecc").pair("curve", name.gcrypt);
        if (algorithm == KEddsa && curve == "ed25519") {
            s.pair("flags", "eddsa");
        } else if (algorithm == KEcdh && curve == "cv25519") {
            s.pair("flags", "djb-tweak");
        }
        s.pair("q", point).close().close();
        return s.text();
    }
    return std::nullopt;
}

// GnuPG's S-expression of the key's public part.
std::optional<std::string> publicKeySexp(std::string_view body, const KeyEntry& key) {
    BodyCursor c(body);
    c.take(6);  // version, creation time, algorithm
    switch (key.algorithm.id) {
        case KRsa:
        case 2:
        case KRsaSignOnly:
            return integerKey(c, "rsa", "ne");
        case KDsa:
            return integerKey(c, "dsa", "pqgy");
        case KElgamalEncrypt:
        case KElgamal:
            return integerKey(c, "elg", "pgy");
        case KEcdh:
        case KEcdsa:
        case KEddsa:
            return curveKey(c, key.algorithm.id, key.algorithm.curve);
        default:
            return std::nullopt;
    }
}

std::optional<Keygrip> gripOf(const std::string& canonical) {
    initialise();
    gcry_sexp_t sexp = nullptr;
    if (gcry_sexp_new(&sexp, canonical.data(), canonical.size(), 0) != 0) {
        return std::nullopt;
    }
    Keygrip grip{};
    const bool made = gcry_pk_get_keygrip(sexp, grip.data()) != nullptr;
    gcry_sexp_release(sexp);
    return made ? std::optional(grip) : std::nullopt;
}

}  // namespace

std::optional<Keygrip> keygrip(std::string_view keyPacketBody) {
    const std::optional<KeyEntry> key = readKeyPacket(keyPacketBody, false);
    if (!key || key->version != 4) {
        return std::nullopt;
    }
    const std::optional<std::string> sexp = publicKeySexp(keyPacketBody, *key);
    return sexp ? gripOf(*sexp) : std::nullopt;
}

std::string keygripHex(const Keygrip& grip) {
    return util::upperHex({reinterpret_cast<const char*>(grip.data()), grip.size()});
}

KeyBlockGrips keyBlockGrips(std::string_view keyBlock) {
    KeyBlockGrips out;
    std::string joined;
    for (std::size_t at = 0; at < keyBlock.size();) {
        const std::optional<Packet> p = readPacket(keyBlock, at, joined);
        if (!p) {
            break;
        }
        if (p->tag == tag::kPublicKey || p->tag == tag::kPublicSubkey) {
            const std::optional<Keygrip> grip = keygrip(p->body);
            if (grip) {
                out.grips.push_back(*grip);
            } else {
                out.complete = false;
            }
        }
        at = p->next;
    }
    return out;
}

}  // namespace openpgp
