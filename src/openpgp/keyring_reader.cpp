/*
 * Turns a keyring into a list of keys in one pass over its packets. A primary key packet opens a
 * KeyBuilder, the packets after it feed that builder, and the next primary key or the end of
 * reading finishes it. All builders draw on the same `room` counter, which bounds the memory of
 * the whole listing. Armoured input is decoded first and then takes the same path.
 */
#include "openpgp/keyring_reader.h"

#include <string_view>

#include "openpgp/armour.h"
#include "openpgp/key_packet.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packet_tags.h"
#include "openpgp/signature_packet.h"

namespace openpgp {

namespace {

enum SignatureType : int {
    KFirstCertification = 0x10,
    KLastCertification = 0x13,
    KDirectKey = 0x1F,
    KKeyRevocation = 0x20,
};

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
        // The limits are tested before the subtraction, so `room_` cannot wrap. An id left out
        // still opens a UserId section: its signatures may set the key's expiry, but `held_` keeps
        // them from marking a primary id.
        held_ = key_.userIds.size() < kMaxUserIdsPerKey && id.size() <= kMaxUserIdBytes &&
                heldSize(id) <= room_;
        if (held_) {
            key_.userIds.emplace_back(id);
            room_ -= heldSize(id);
        } else {
            ++key_.userIdsLeftOut;
        }
    }
    void otherPacket(int packetTag) {
        // These packets end the user id before them, so signatures that follow are not taken as
        // certifications of that id. Other tags leave the section as it is.
        if (packetTag == tag::kUserAttribute || packetTag == tag::kPublicSubkey ||
            packetTag == tag::kSecretSubkey) {
            section_ = Section::Other;
        }
    }
    void subkey(std::uint64_t keyId) {
        // A subkey id that no longer fits is dropped without being counted, unlike a user id.
        if (sizeof keyId <= room_) {
            key_.subkeyIds.push_back(keyId);
            room_ -= sizeof keyId;
        }
    }
    void signature(const Signature& sig) {
        // Revocations are handled before the issuer test below, which would discard one naming
        // another key instead of recording it as unchecked.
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
        // The newest signature decides alone, and on equal dates the later one in the keyring
        // wins. One without a lifetime resets it to 0, so a newer signature can take away an
        // expiry set by an older one.
        if (sig.created >= newestSelf_) {
            newestSelf_ = sig.created;
            lifetime_ = sig.keyLifetime.value_or(0);
        }
        if (onUserId && held_ && sig.primaryUserId && sig.created >= newestPrimary_) {
            newestPrimary_ = sig.created;
            // The id these signatures follow is the last one held, hence the last index. `held_`
            // guarantees that there is one.
            primary_ = key_.userIds.size() - 1;
        }
    }

    // Callable only on an rvalue, since it moves the key out; the builder is not to be used
    // afterwards.
    KeyEntry finish() && {
        // The lifetime counts from the key's creation, not the signature's: created at 1000 with
        // lifetime 500 expires at 1500. Below version 4, `expires` stays as readKeyPacket left it.
        if (key_.version >= 4 && newestSelf_ >= 0 && lifetime_ > 0) {
            key_.expires = key_.created + lifetime_;
        }
        // Moves the primary id to the front and keeps the order of the others: A, B, C with index
        // 2 becomes C, A, B. Index 0 needs no move, whether it was chosen or is just the default.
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
        // The fingerprint is compared only when the signature carries one; the key id must match
        // in any case.
        return sig.issuer && !sig.issuersDisagree && *sig.issuer == key_.keyId &&
               (sig.issuerFingerprint.empty() || sig.issuerFingerprint == key_.fingerprint);
    }

    KeyEntry key_;
    // Refers to the counter of readBinaryKeyring, so what one key takes is gone for the next. The
    // counter must outlive the builder.
    std::size_t& room_;
    Section section_ = Section::Key;
    bool held_ = false;  // the user id being read is held
    // -1 means that no self-signature has been seen; finish then sets no expiry.
    std::int64_t newestSelf_ = -1;
    std::int64_t lifetime_ = 0;
    std::int64_t newestPrimary_ = -1;
    std::size_t primary_ = 0;
};

bool isPrimaryKey(int packetTag) {
    return packetTag == tag::kPublicKey || packetTag == tag::kSecretKey;
}

enum class Step { Go, Damaged, Full };

// A primary key packet starts the next key: the one before is done.
Step startKey(const Packet& p, KeyringContents& out, std::optional<KeyBuilder>& current,
              std::size_t& room) {
    std::optional<KeyEntry> key = readKeyPacket(p.body, p.tag == tag::kSecretKey);
    // `current` is left in place here; readBinaryKeyring finishes it after its loop, so the key
    // before the damage is still listed.
    if (!key) {
        return Step::Damaged;
    }
    if (current) {
        out.keys.push_back(std::move(*current).finish());
        current.reset();
    }
    // The previous key is already in `out` by now, so a full listing loses only the new key and
    // those after it.
    if (heldSize(*key) > room) {
        return Step::Full;
    }
    // The size is taken before the key is moved from. User ids and subkey ids are charged later,
    // as the builder takes them.
    room -= heldSize(*key);
    current.emplace(std::move(*key), room);
    return Step::Go;
}

// Any other packet belongs to the key being read.
void addToKey(const Packet& p, KeyBuilder& key) {
    if (p.tag == tag::kUserId) {
        key.userId(p.body);
    } else if (p.tag == tag::kSignature) {
        // A signature that cannot be read is passed over; it does not count as damage to the
        // keyring.
        if (const std::optional<Signature> sig = readSignaturePacket(p.body)) {
            key.signature(*sig);
        }
    } else {
        key.otherPacket(p.tag);
        if (p.tag == tag::kPublicSubkey || p.tag == tag::kSecretSubkey) {
            if (const std::optional<KeyEntry> sub =
                    readKeyPacket(p.body, p.tag == tag::kSecretSubkey)) {
                key.subkey(sub->keyId);
            }
        }
    }
}

KeyringContents readBinaryKeyring(std::string_view data, std::size_t room) {
    KeyringContents out;
    std::optional<KeyBuilder> current;
    std::string joined;
    for (std::size_t at = 0; at < data.size();) {
        // The body may be a view into `joined`, which the next call may overwrite, so each packet
        // is used up within its turn of the loop.
        const std::optional<Packet> p = readPacket(data, at, joined);
        const Step step = !p                     ? Step::Damaged
                          : isPrimaryKey(p->tag) ? startKey(*p, out, current, room)
                                                 : Step::Go;
        if (step != Step::Go) {
            (step == Step::Damaged ? out.damagedAt : out.fullAt) = at;
            break;
        }
        // Packets before the first primary key belong to no key and are skipped.
        if (current && !isPrimaryKey(p->tag)) {
            addToKey(*p, *current);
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
    // A curve's name says enough by itself; the number of bits is 0 for such keys.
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
    // Fills from the right, one hexadecimal digit per 4 bits, so leading zeros stay: 0x1F gives
    // "000000000000001F".
    for (int i = 15; i >= 0; --i, keyId >>= 4) {
        out[static_cast<std::size_t>(i)] = kDigits[keyId & 0xf];
    }
    return out;
}

KeyringContents readKeyring(std::string_view data, std::size_t maxHeldBytes) {
    // A binary packet starts with its high bit set, so such data is never tried as armour. Empty
    // data goes to the binary reader and gives no keys and no damage.
    if (!data.empty() && !(static_cast<unsigned char>(data[0]) & 0x80) && looksArmoured(data)) {
        const std::optional<std::string> binary = dearmour(data);
        if (!binary) {
            return KeyringContents{.keys = {}, .damagedAt = 0, .fullAt = std::nullopt};
        }
        // `binary` ends with this block; the entries returned hold their own copies of the user
        // ids.
        return readBinaryKeyring(*binary, maxHeldBytes);
    }
    return readBinaryKeyring(data, maxHeldBytes);
}

}  // namespace openpgp
