/*
 * Computes keygrips by rebuilding a public key as a canonical S-expression and letting libgcrypt
 * digest it. A packet body is parsed for its version and algorithm, then read again for its
 * numbers, and the resulting text goes to gripOf. keyBlockGrips does this for each public key
 * packet it reaches in a block.
 */
#include "openpgp/keygrip.h"

#include <gcrypt.h>

#include <utility>

#include "openpgp/body_cursor.h"
#include "openpgp/key_packet.h"
#include "openpgp/key_sexp.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packet_tags.h"
#include "util/upper_hex.h"

namespace openpgp {

namespace {

void initialise() {
    // The static's initialiser runs once, even with several threads calling. If libgcrypt has
    // already been set up elsewhere in the process, that setup is left alone. Secure memory can be
    // turned off because only public numbers pass through here.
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

// GnuPG's S-expression of the key's public part.
std::optional<std::string> publicKeySexp(std::string_view body, const KeyEntry& key) {
    // A fresh cursor starts again at the beginning of the body; `key` tells it how to read the
    // numbers.
    BodyCursor c(body);
    const std::optional<PublicNumbers> pub = readPublicNumbers(c, key);
    if (!pub) {
        return std::nullopt;
    }
    CanonicalSexp s;
    s.open("public-key").open(pub->algorithm);
    addPublicNumbers(s, *pub);
    return s.close().close().text();
}

std::optional<Keygrip> gripOf(const std::string& canonical) {
    initialise();
    gcry_sexp_t sexp = nullptr;
    if (gcry_sexp_new(&sexp, canonical.data(), canonical.size(), 0) != 0) {
        return std::nullopt;
    }
    // libgcrypt writes 20 bytes into this buffer, so Keygrip must keep that size. The result does
    // not depend on `sexp`, which is released on both outcomes.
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
                // The walk goes on after such a key, so the grips of later subkeys are still
                // collected.
                out.complete = false;
            }
        }
        at = p->next;
    }
    return out;
}

}  // namespace openpgp
