// Fuzz target for the keyring reader: any bytes must be read without going
// past their end, and what is read must stand up: damage lies inside the data,
// a copy cut at the damage reads the same keys, and key ids print as 16 digits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "openpgp/keyring_reader.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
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
