#include "openpgp/keyring_reader.h"

#include <array>
#include <string_view>

#include "openpgp/key_digest.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packets.h"

namespace openpgp {

namespace {

using namespace std::string_view_literals;

enum Tag : int {
    KSignatureTag = 2,
    KSecretKeyTag = 5,
    KPublicKeyTag = 6,
    KSecretSubkeyTag = 7,
    KUserIdTag = 13,
    KPublicSubkeyTag = 14,
    KUserAttributeTag = 17,
};

enum SignatureType : int {
    KFirstCertification = 0x10,
    KLastCertification = 0x13,
    KDirectKey = 0x1F,
    KKeyRevocation = 0x20,
};

enum Subpacket : int {
    KCreationTime = 2,
    KKeyExpiration = 9,
    KIssuer = 16,
    KPrimaryUserId = 25,
    KIssuerFingerprint = 33,
};

// Reads forward through a packet body; every read checks the end first, and
// a failed read leaves the reader failed for good.
class Cursor {
  public:
    explicit Cursor(std::string_view data) : data_(data) {}

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return ok_ ? data_.size() - pos_ : 0; }

    std::uint64_t number(std::size_t bytes) {
        std::uint64_t v = 0;
        for (std::string_view b = take(bytes); char c : b) {
            v = (v << 8) | static_cast<unsigned char>(c);
        }
        return v;
    }
    std::string_view take(std::size_t bytes) {
        if (!ok_ || bytes > data_.size() - pos_) {
            ok_ = false;
            return {};
        }
        std::string_view out = data_.substr(pos_, bytes);
        pos_ += bytes;
        return out;
    }
    // A multiprecision integer: its bit count and its bytes.
    std::string_view mpi(int* bits = nullptr) {
        const auto count = static_cast<std::size_t>(number(2));
        if (bits != nullptr) {
            *bits = static_cast<int>(count);
        }
        return take((count + 7) / 8);
    }
    // A length byte and that many bytes (curve OIDs, KDF parameters).
    std::string_view counted() { return take(static_cast<std::size_t>(number(1))); }

  private:
    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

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
bool readKeyMaterial(Cursor& c, KeyAlgorithm& algorithm, std::string_view* modulus) {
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

std::uint64_t firstEight(const std::uint8_t* bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v = (v << 8) | bytes[i];
    }
    return v;
}

std::uint64_t lastEight(std::string_view bytes) {
    std::uint64_t v = 0;
    const std::size_t from = bytes.size() > 8 ? bytes.size() - 8 : 0;
    for (char ch : bytes.substr(from)) {
        v = (v << 8) | static_cast<unsigned char>(ch);
    }
    return v;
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

// A primary key packet (public or secret); nothing when it cannot be read.
std::optional<KeyEntry> readKey(std::string_view body, bool secret) {
    Cursor c(body);
    KeyEntry key;
    key.secret = secret;
    key.version = static_cast<int>(c.number(1));
    key.created = static_cast<std::int64_t>(c.number(4));
    std::string_view modulus;
    if (key.version == 2 || key.version == 3) {
        const auto days = static_cast<std::int64_t>(c.number(2));
        key.algorithm.id = static_cast<int>(c.number(1));
        if (!readKeyMaterial(c, key.algorithm, &modulus) || !c.ok() || modulus.empty()) {
            return std::nullopt;  // PGP 2's keys are RSA: the key id is in the modulus
        }
        if (days > 0) {
            key.expires = key.created + days * 86400;
        }
        key.keyId = lastEight(modulus);
        return key;
    }
    if (key.version < 4 || key.version > 6) {
        return std::nullopt;
    }
    key.algorithm.id = static_cast<int>(c.number(1));
    std::size_t publicEnd = 0;
    if (key.version == 4) {
        const bool known = readKeyMaterial(c, key.algorithm, &modulus);
        if (!known && secret) {
            return std::nullopt;  // the end of the public part is unknown
        }
        publicEnd = known ? c.pos() : body.size();
    } else {
        const auto material = static_cast<std::size_t>(c.number(4));
        const std::size_t start = c.pos();
        Cursor inner(c.take(material));
        readKeyMaterial(inner, key.algorithm, &modulus);
        publicEnd = start + material;
    }
    if (!c.ok()) {
        return std::nullopt;
    }
    key.fingerprint = fingerprint(key.version, body.substr(0, publicEnd));
    // Version 4 names a key by the end of its fingerprint, later ones by the start.
    key.keyId = key.version == 4
                    ? lastEight(key.fingerprint)
                    : firstEight(reinterpret_cast<const std::uint8_t*>(key.fingerprint.data()));
    return key;
}

struct Signature {
    int type = -1;
    std::int64_t created = 0;
    std::optional<std::uint64_t> issuer;      // the key id its issuer subpackets name
    std::string issuerFingerprint;            // raw bytes, when a subpacket gives it
    bool issuersDisagree = false;             // two subpackets name different keys
    std::optional<std::int64_t> keyLifetime;  // seconds after the key's creation; 0: none
    bool primaryUserId = false;
};

void noteIssuer(Signature& sig, std::uint64_t keyId) {
    if (sig.issuer && *sig.issuer != keyId) {
        sig.issuersDisagree = true;
    }
    sig.issuer = keyId;
}

void readSubpackets(std::string_view area, bool hashed, Signature& sig) {
    Cursor c(area);
    while (c.ok() && c.left() > 0) {
        std::size_t length = static_cast<std::size_t>(c.number(1));
        if (length >= 255) {
            length = static_cast<std::size_t>(c.number(4));
        } else if (length >= 192) {
            length = ((length - 192) << 8) + static_cast<std::size_t>(c.number(1)) + 192;
        }
        std::string_view sub = c.take(length);
        if (!c.ok() || sub.empty()) {
            return;
        }
        Cursor s(sub.substr(1));
        switch (static_cast<unsigned char>(sub[0]) & 0x7f) {
            case KCreationTime:
                if (hashed && s.left() == 4) {
                    sig.created = static_cast<std::int64_t>(s.number(4));
                }
                break;
            case KKeyExpiration:
                if (hashed && s.left() == 4) {
                    sig.keyLifetime = static_cast<std::int64_t>(s.number(4));
                }
                break;
            case KPrimaryUserId:
                if (hashed && s.left() == 1) {
                    sig.primaryUserId = s.number(1) != 0;
                }
                break;
            case KIssuer:
                if (s.left() == 8) {
                    noteIssuer(sig, s.number(8));
                }
                break;
            case KIssuerFingerprint: {
                const int version = static_cast<int>(s.number(1));
                std::string_view fpr = s.take(s.left());
                if (version == 4 && fpr.size() == 20) {
                    noteIssuer(sig, lastEight(fpr));
                } else if (fpr.size() == 32) {
                    noteIssuer(sig, firstEight(reinterpret_cast<const std::uint8_t*>(fpr.data())));
                } else {
                    break;
                }
                if (!sig.issuerFingerprint.empty() && sig.issuerFingerprint != fpr) {
                    sig.issuersDisagree = true;
                }
                sig.issuerFingerprint = fpr;
                break;
            }
            default:
                break;
        }
    }
}

std::optional<Signature> readSignature(std::string_view body) {
    Cursor c(body);
    Signature sig;
    const int version = static_cast<int>(c.number(1));
    if (version == 2 || version == 3) {
        if (c.number(1) != 5) {
            return std::nullopt;
        }
        sig.type = static_cast<int>(c.number(1));
        sig.created = static_cast<std::int64_t>(c.number(4));
        sig.issuer = c.number(8);
    } else if (version >= 4 && version <= 6) {
        sig.type = static_cast<int>(c.number(1));
        c.take(2);  // public-key and hash algorithms
        const std::size_t lengthBytes = version == 6 ? 4 : 2;
        std::string_view hashedArea = c.take(static_cast<std::size_t>(c.number(lengthBytes)));
        std::string_view unhashedArea = c.take(static_cast<std::size_t>(c.number(lengthBytes)));
        readSubpackets(hashedArea, true, sig);
        readSubpackets(unhashedArea, false, sig);
    } else {
        return std::nullopt;
    }
    if (!c.ok()) {
        return std::nullopt;
    }
    return sig;
}

// The memory a key or a user id takes in the listing, near enough.
std::size_t heldSize(const KeyEntry& key) {
    return sizeof(KeyEntry) + key.fingerprint.size() + key.algorithm.curve.size();
}
std::size_t heldSize(std::string_view userId) {
    return sizeof(std::string) + userId.size();
}

// Collects one key's packets in keyring order, holding what fits into
// `room` (bytes left for the whole listing) and counting the rest.
class KeyBuilder {
  public:
    KeyBuilder(KeyEntry key, std::size_t& room) : key_(std::move(key)), room_(room) {}

    void userId(std::string_view id) {
        section_ = Section::UserId;
        held_ = key_.userIds.size() < kMaxUserIdsPerKey && id.size() <= kMaxUserIdBytes &&
                heldSize(id) <= room_;
        if (held_) {
            key_.userIds.emplace_back(id);
            room_ -= heldSize(id);
        } else {
            ++key_.userIdsLeftOut;
        }
    }
    void otherPacket(int tag) {
        if (tag == KUserAttributeTag || tag == KPublicSubkeyTag || tag == KSecretSubkeyTag) {
            section_ = Section::Other;
        }
    }
    void signature(const Signature& sig) {
        if (sig.type == KKeyRevocation) {
            (issuedByKey(sig) ? key_.revoked : key_.revocationUnchecked) = true;
            return;
        }
        if (sig.issuer && *sig.issuer != key_.keyId) {
            return;  // a certification by another key
        }
        const bool onKey = section_ == Section::Key && sig.type == KDirectKey;
        const bool onUserId = section_ == Section::UserId && sig.type >= KFirstCertification &&
                              sig.type <= KLastCertification;
        if (!onKey && !onUserId) {
            return;
        }
        if (sig.created >= newestSelf_) {
            newestSelf_ = sig.created;
            lifetime_ = sig.keyLifetime.value_or(0);
        }
        if (onUserId && held_ && sig.primaryUserId && sig.created >= newestPrimary_) {
            newestPrimary_ = sig.created;
            primary_ = key_.userIds.size() - 1;
        }
    }

    KeyEntry finish() && {
        if (key_.version >= 4 && newestSelf_ >= 0 && lifetime_ > 0) {
            key_.expires = key_.created + lifetime_;
        }
        if (primary_ > 0 && primary_ < key_.userIds.size()) {
            std::string id = std::move(key_.userIds[primary_]);
            key_.userIds.erase(key_.userIds.begin() + static_cast<std::ptrdiff_t>(primary_));
            key_.userIds.insert(key_.userIds.begin(), std::move(id));
        }
        return std::move(key_);
    }

  private:
    enum class Section { Key, UserId, Other };

    // Its issuer subpackets name this key and nothing else. The signature
    // itself is not checked: this only keeps a claim that names no issuer,
    // or another one, from counting as the key's own.
    bool issuedByKey(const Signature& sig) const {
        return sig.issuer && !sig.issuersDisagree && *sig.issuer == key_.keyId &&
               (sig.issuerFingerprint.empty() || sig.issuerFingerprint == key_.fingerprint);
    }

    KeyEntry key_;
    std::size_t& room_;
    Section section_ = Section::Key;
    bool held_ = false;  // the user id being read is held
    std::int64_t newestSelf_ = -1;
    std::int64_t lifetime_ = 0;
    std::int64_t newestPrimary_ = -1;
    std::size_t primary_ = 0;
};

KeyringContents readBinaryKeyring(std::string_view data, std::size_t room) {
    KeyringContents out;
    std::optional<KeyBuilder> current;
    std::string joined;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::optional<Packet> p = readPacket(data, at, joined);
        if (!p) {
            out.damagedAt = at;
            break;
        }
        if (p->tag == KPublicKeyTag || p->tag == KSecretKeyTag) {
            std::optional<KeyEntry> key = readKey(p->body, p->tag == KSecretKeyTag);
            if (!key) {
                out.damagedAt = at;
                break;
            }
            if (current) {
                out.keys.push_back(std::move(*current).finish());
                current.reset();
            }
            if (heldSize(*key) > room) {
                out.fullAt = at;
                break;
            }
            room -= heldSize(*key);
            current.emplace(std::move(*key), room);
        } else if (current && p->tag == KUserIdTag) {
            current->userId(p->body);
        } else if (current && p->tag == KSignatureTag) {
            if (const std::optional<Signature> sig = readSignature(p->body)) {
                current->signature(*sig);
            }
        } else if (current) {
            current->otherPacket(p->tag);
        }
        at = p->next;
    }
    if (current) {
        out.keys.push_back(std::move(*current).finish());
    }
    return out;
}

}  // namespace

std::string algorithmName(const KeyAlgorithm& algorithm) {
    if (!algorithm.curve.empty()) {
        return algorithm.curve;
    }
    const std::string bits = " " + std::to_string(algorithm.bits);
    switch (algorithm.id) {
        case 1:
        case 2:
        case 3:
            return "RSA" + bits;
        case 16:
        case 20:
            return "ElG" + bits;
        case 17:
            return "DSA" + bits;
        default:
            return "algorithm " + std::to_string(algorithm.id);
    }
}

std::string keyIdHex(std::uint64_t keyId) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, keyId >>= 4) {
        out[static_cast<std::size_t>(i)] = kDigits[keyId & 0xf];
    }
    return out;
}

KeyringContents readKeyring(std::string_view data, std::size_t maxHeldBytes) {
    if (!data.empty() && !(static_cast<unsigned char>(data[0]) & 0x80) && looksArmoured(data)) {
        const std::optional<std::string> binary = dearmour(data);
        if (!binary) {
            return KeyringContents{.keys = {}, .damagedAt = 0, .fullAt = std::nullopt};
        }
        return readBinaryKeyring(*binary, maxHeldBytes);
    }
    return readBinaryKeyring(data, maxHeldBytes);
}

}  // namespace openpgp
