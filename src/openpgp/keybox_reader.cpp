/*
 * Lists the keys of a keybox in two passes. The first walks the blobs by their lengths and
 * collects views of the OpenPGP key blocks; the second hands each block to readKeyring and merges
 * the results under one memory budget. The views point into the caller's data, which must outlive
 * them. Offsets found inside a block are shifted, so that damage is reported as a position in the
 * whole file.
 */
#include "openpgp/keybox_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace openpgp {

namespace {

// Deleted slots are type 0; gpgsm's certificates type 3.
enum BlobType : unsigned {
    KHeaderBlob = 1,
    KOpenPgpBlob = 2,
};

constexpr std::size_t kBlobStartBytes = 6;  // length, type, version
constexpr std::size_t kHeaderBytes = 12;    // ... flags and the magic
constexpr std::string_view kMagic = "KBXf";
constexpr std::size_t kMagicAt = 8;
constexpr std::size_t kFlagsAt = 6;
constexpr std::size_t kKeyBlockAt = 8;  // u32 offset, u32 length
// Reaches the end of the two u32 fields: 8 + 4 + 4.
constexpr std::size_t kOpenPgpStartBytes = 16;
constexpr unsigned kOpenPgpVersion = 1;
constexpr unsigned kEphemeral = 0x0002;
constexpr unsigned kPacketBit = 0x80;

// The caller makes sure that `at + bytes` lies within the data, and asks for at most 4 bytes,
// which is what `v` can hold. The bytes 00 00 01 02 give 258.
std::uint32_t bigEndian(std::string_view data, std::size_t at, std::size_t bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    }
    return v;
}

unsigned byteAt(std::string_view data, std::size_t at) {
    return static_cast<unsigned char>(data[at]);
}

enum class Blob { Listed, Skipped, Damaged };

// Reads the OpenPGP blob `blob` (its bytes only), found at `at` in the file.
Blob readOpenPgpBlob(std::string_view blob, std::size_t at, KeyboxBlocks& out) {
    if (blob.size() < kOpenPgpStartBytes || byteAt(blob, 5) != kOpenPgpVersion) {
        return Blob::Damaged;
    }
    if ((bigEndian(blob, kFlagsAt, 2) & kEphemeral) != 0) {
        return Blob::Skipped;
    }
    const std::size_t offset = bigEndian(blob, kKeyBlockAt, 4);
    const std::size_t length = bigEndian(blob, kKeyBlockAt + 4, 4);
    // The offset is tested before the subtraction, which would wrap if it exceeded the blob's
    // size. In a blob of 100 bytes with offset 40, a length of 60 fits and 61 is damage. Refusing
    // length 0 lets listBlock read a block's first byte.
    if (offset < kOpenPgpStartBytes || offset > blob.size() || length == 0 ||
        length > blob.size() - offset) {
        return Blob::Damaged;
    }
    // The stored offset counts from the start of the file: a blob at 32 with its key block at 40
    // gives 72.
    out.blocks.push_back({at + offset, blob.substr(offset, length)});
    return Blob::Listed;
}

bool isHeader(std::string_view blob) {
    return blob.size() >= kHeaderBytes && byteAt(blob, 4) == KHeaderBlob &&
           blob.substr(kMagicAt, kMagic.size()) == kMagic;
}

// The memory a key takes in the listing, as the keyring reader counts it.
std::size_t heldSize(const KeyEntry& key) {
    std::size_t n = sizeof(KeyEntry) + key.fingerprint.size() + key.algorithm.curve.size();
    for (const std::string& id : key.userIds) {
        n += sizeof(std::string) + id.size();
    }
    return n;
}

// Lists one key block into `out`; false when listing stops there.
bool listBlock(const KeyboxKeyBlock& block, KeyringContents& out, std::size_t& room) {
    // A first byte without the packet bit could make readKeyring try the block as armour, and its
    // offsets would then no longer be positions in the block.
    if ((byteAt(block.data, 0) & kPacketBit) == 0) {
        out.damagedAt = block.offset;
        return false;
    }
    KeyringContents ring = readKeyring(block.data, room);
    for (KeyEntry& key : ring.keys) {
        // `room` is unsigned, so the subtraction is capped to end at 0 instead of wrapping round.
        room -= std::min(room, heldSize(key));
        out.keys.push_back(std::move(key));
    }
    if (ring.damagedAt) {
        out.damagedAt = block.offset + *ring.damagedAt;
    } else if (ring.fullAt) {
        out.fullAt = block.offset + *ring.fullAt;
    }
    return !ring.damagedAt && !ring.fullAt;
}

}  // namespace

KeyboxBlocks keyboxKeyBlocks(std::string_view data) {
    KeyboxBlocks out;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t left = data.size() - at;
        // With fewer than 6 bytes left the length is not read at all; 0 sends the tail to the
        // damage case below. The minimum of 6 also makes the type byte readable and keeps `at`
        // moving forward.
        const std::size_t length = left < kBlobStartBytes ? 0 : bigEndian(data, at, 4);
        if (length < kBlobStartBytes || length > left) {
            out.damagedAt = at;
            break;
        }
        const std::string_view blob = data.substr(at, length);
        const unsigned type = byteAt(blob, 4);
        const bool first = at == 0;
        // Both directions are checked: the first blob must be a header, and a header anywhere
        // later is damage.
        if (first != (type == KHeaderBlob) || (first && !isHeader(blob))) {
            out.damagedAt = at;
            break;
        }
        if (type == KOpenPgpBlob && readOpenPgpBlob(blob, at, out) == Blob::Damaged) {
            out.damagedAt = at;
            break;
        }
        at += length;
    }
    return out;
}

KeyringContents readKeyBlocks(const std::vector<KeyboxKeyBlock>& blocks, const KeyBlockFilter& keep,
                              std::size_t maxHeldBytes) {
    KeyringContents out;
    std::size_t room = maxHeldBytes;
    for (const KeyboxKeyBlock& block : blocks) {
        if (keep && !keep(block.data)) {
            continue;
        }
        if (!listBlock(block, out, room)) {
            break;
        }
    }
    return out;
}

KeyringContents readKeybox(std::string_view data, const KeyBlockFilter& keep,
                           std::size_t maxHeldBytes) {
    const KeyboxBlocks file = keyboxKeyBlocks(data);
    KeyringContents out = readKeyBlocks(file.blocks, keep, maxHeldBytes);
    // Blocks collected lie before the file's own damage, so a stop inside one of them comes
    // earlier and is the one to report.
    if (!out.damagedAt && !out.fullAt) {
        out.damagedAt = file.damagedAt;
    }
    return out;
}

}  // namespace openpgp
