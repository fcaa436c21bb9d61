// Fuzz target for the packet reader and the keyring reader built on it: any
// bytes must be read without going past their end, and what is read must
// stand up. Each packet lies inside the data after the one before, only a
// data packet has partial lengths, key blocks cover the data from end to end;
// damage lies inside the data, a copy cut at the damage reads the same keys,
// key ids print as 16 digits, and a secret key's agent key file, when one is
// made, is named by a keygrip and is an S-expression libgcrypt reads.

#include <gcrypt.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "openpgp/agent_key_file.h"
#include "openpgp/keyring_reader.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packets.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isDataTag(int tag) {
    return tag == 8 || tag == 9 || tag == 11 || tag == 18 || tag == 20;
}

void checkAgentKeyFile(std::string_view body) {
    const auto file = openpgp::agentKeyFile(body);
    if (!file) {
        return;
    }
    check(file->name.size() == 44 && file->name.substr(40) == ".key");
    gcry_sexp_t sexp = nullptr;
    check(gcry_sexp_new(&sexp, file->contents.data(), file->contents.size(), 0) == 0);
    gcry_sexp_t transfer = gcry_sexp_find_token(sexp, "openpgp-private-key", 0);
    check(transfer != nullptr);
    gcry_sexp_release(transfer);
    gcry_sexp_release(sexp);
}

void checkPackets(std::string_view bytes) {
    std::string joined;
    std::size_t at = 0;
    while (const auto p = openpgp::readPacket(bytes, at, joined)) {
        check(p->offset == at && p->next > at && p->next <= bytes.size());
        check(p->body.size() < p->next - at);
        check(p->lengthForm != openpgp::LengthForm::Partial || isDataTag(p->tag));
        if (p->tag == 5 || p->tag == 7) {
            checkAgentKeyFile(p->body);
        }
        at = p->next;
    }
    check(openpgp::leadingPacketTags(bytes, 8).size() <= 8);
}

void checkKeyBlocks(std::string_view bytes) {
    const auto blocks = openpgp::splitKeyBlocks(bytes);
    if (!blocks) {
        return;
    }
    std::size_t at = 0;
    for (const openpgp::KeyBlock& b : *blocks) {
        check(b.offset == at && b.length > 0);
        at += b.length;
    }
    check(at == bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkPackets(bytes);
    checkKeyBlocks(bytes);
    const openpgp::KeyringContents ring = openpgp::readKeyring(bytes);
    for (const openpgp::KeyEntry& key : ring.keys) {
        check(openpgp::keyIdHex(key.keyId).size() == 16);
        check(!openpgp::algorithmName(key.algorithm).empty());
    }
    const bool binary = size > 0 && (data[0] & 0x80) != 0;
    if (binary && ring.damagedAt) {
        check(*ring.damagedAt < size);
        const openpgp::KeyringContents cut = openpgp::readKeyring(bytes.substr(0, *ring.damagedAt));
        check(!cut.damagedAt && cut.keys.size() == ring.keys.size());
    }
    return 0;
}
