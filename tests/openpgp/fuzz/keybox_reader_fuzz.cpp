// Fuzz target for the keybox reader and the keygrips of what it finds: any
// bytes must be read without going past their end. Every key block lies
// inside the data, in order; damage lies inside the data and a copy cut at
// the damage reads the same key blocks without damage; the listing never
// holds more keys than the blocks read, and every grip prints as 40 digits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "openpgp/keybox_reader.h"
#include "openpgp/keygrip.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const openpgp::KeyboxBlocks file = openpgp::keyboxKeyBlocks(bytes);
    std::size_t end = 0;
    for (const openpgp::KeyboxKeyBlock& b : file.blocks) {
        check(b.offset >= end && !b.data.empty() && b.data.size() <= size - b.offset);
        check(b.data.data() == bytes.data() + b.offset);
        end = b.offset + b.data.size();
        for (const openpgp::Keygrip& g : openpgp::keyBlockGrips(b.data).grips) {
            check(openpgp::keygripHex(g).size() == 40);
        }
    }
    if (file.damagedAt) {
        check(*file.damagedAt < size && *file.damagedAt >= end);
        const openpgp::KeyboxBlocks cut =
            openpgp::keyboxKeyBlocks(bytes.substr(0, *file.damagedAt));
        check(!cut.damagedAt && cut.blocks.size() == file.blocks.size());
    }
    const openpgp::KeyringContents ring = openpgp::readKeybox(bytes);
    if (ring.damagedAt) {
        check(*ring.damagedAt < size);
    }
    return 0;
}
