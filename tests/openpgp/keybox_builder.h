#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "openpgp/packet_builder.h"

// Keyboxes made by hand, blob by blob, in the layout gpg 2.2 writes: for
// damage and blobs that gpg's own files seldom hold.

namespace keybox_builder {

using namespace packet_builder;

inline std::string blob(unsigned type, const std::string& rest, unsigned version = 1) {
    return bigEndian(6 + rest.size(), 4) + bytes({type, version}) + rest;
}

inline std::string header() {
    return blob(1, bytes({0, 2}) + "KBXf" + std::string(18, '\0'));
}

// An OpenPGP blob: flags, where the key block is, one key record, the block
// and a checksum's room.
inline std::string keyBlob(const std::string& keyBlock, unsigned flags = 0, unsigned version = 1) {
    const std::string records = bigEndian(1, 2) + bigEndian(28, 2) + std::string(28, '\x11');
    const std::size_t offset = 6 + 2 + 8 + records.size();
    return blob(2,
                bigEndian(flags, 2) + bigEndian(offset, 4) + bigEndian(keyBlock.size(), 4) +
                    records + keyBlock + std::string(20, '\0'),
                version);
}

// Offset of the key block inside keyBlob's blob.
inline constexpr std::size_t kBlockInBlob = 6 + 2 + 8 + 4 + 28;

inline std::string v4Key(std::uint32_t created, const std::string& userId) {
    const std::string body = bytes({4}) + bigEndian(created, 4) + bytes({1}) + mpi(128, created) +
                             bigEndian(17, 2) + bytes({1, 0, 1});
    return oldPacket(kPublicKey, body) + oldPacket(kUserId, userId);
}

inline const std::string kKeyA = v4Key(1000, "A <a@example.org>");
inline const std::string kKeyB = v4Key(2000, "B <b@example.org>");

}  // namespace keybox_builder
