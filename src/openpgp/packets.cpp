/*
 * Walks OpenPGP data packet by packet and reports how it is laid out, leaving header and length
 * parsing to the packet reader. One path insists that the data be whole: it cuts a keyring into
 * blocks, and the ids of old RSA keys are then read from those blocks. The other path is lenient:
 * it gathers tags from however much data is there, and the message's shape is judged from such
 * tags alone.
 */
#include "openpgp/packets.h"

#include "openpgp/packet_reader.h"
#include "openpgp/packet_tags.h"

namespace openpgp {

namespace {

// The cast keeps bytes from 0x80 up from turning negative where char is signed; `i` must be inside
// `d`.
unsigned byte(std::string_view d, size_t i) {
    return static_cast<unsigned char>(d[i]);
}

bool isKeyTag(int packetTag) {
    return packetTag == tag::kSecretKey || packetTag == tag::kPublicKey;
}

}  // namespace

std::optional<std::vector<KeyBlock>> splitKeyBlocks(std::string_view data) {
    std::vector<KeyBlock> blocks;
    std::string joined;
    for (size_t at = 0; at < data.size();) {
        const std::optional<Packet> p = readPacket(data, at, joined);
        // One unreadable packet refuses the whole file, not just its block; empty data gives an
        // empty list.
        if (!p || p->lengthForm != LengthForm::Definite) {
            return std::nullopt;
        }
        if (isKeyTag(p->tag)) {
            if (p->body.empty()) {
                return std::nullopt;
            }
            blocks.push_back(
                {at, 0, static_cast<int>(byte(p->body, 0)), p->tag == tag::kSecretKey});
        } else if (blocks.empty()) {
            return std::nullopt;
        }
        at = p->next;
        // The length grows with each packet, so a block reaches up to the next key packet and the
        // blocks cover the data without gaps.
        blocks.back().length = at - blocks.back().offset;
    }
    return blocks;
}

std::vector<std::string> version3KeyIds(std::string_view keyring) {
    constexpr size_t kModulusAt = 8;  // version, created (4), validity (2), algorithm
    constexpr int kRsa = 1;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<std::string> ids;
    std::string joined;
    auto blocks = splitKeyBlocks(keyring);
    for (const auto& b : blocks ? *blocks : std::vector<KeyBlock>{}) {
        const std::optional<Packet> p = readPacket(keyring, b.offset, joined);
        if (!p || b.version >= 4 || p->body.size() < kModulusAt + 2 || byte(p->body, 7) != kRsa) {
            continue;
        }
        const size_t bits = (byte(p->body, kModulusAt) << 8) | byte(p->body, kModulusAt + 1);
        // A modulus of 1024 bits takes 128 bytes, so `end` is 10 + 128 = 138 and the id comes from
        // bytes 130 to 137. A modulus under 8 bytes is too short to give an id.
        const size_t end = kModulusAt + 2 + (bits + 7) / 8;
        if (end < kModulusAt + 2 + 8 || end > p->body.size()) {
            continue;
        }
        std::string id;
        for (size_t i = end - 8; i < end; ++i) {
            id += kHex[byte(p->body, i) >> 4];
            id += kHex[byte(p->body, i) & 15];
        }
        ids.push_back(id);
    }
    return ids;
}

int firstPacketTag(std::string_view data) {
    return packetTag(data, 0);
}

std::vector<int> leadingPacketTags(std::string_view data, size_t most) {
    std::vector<int> tags;
    size_t at = 0;
    while (tags.size() < most) {
        const std::optional<PacketHeader> h = readHeader(data, at);
        if (!h) {
            break;
        }
        if (h->tag != tag::kMarker) {
            tags.push_back(h->tag);
        }
        // The packet after one whose end is not in the data cannot be found.
        if (h->lengthForm != LengthForm::Definite || h->bodySize > data.size() - h->bodyOffset) {
            break;
        }
        at = h->bodyOffset + h->bodySize;
    }
    return tags;
}

MessageShape shapeOf(const std::vector<int>& tags) {
    if (tags.empty()) {
        return MessageShape::Unknown;
    }
    int first = tags.front();
    if (isKeyTag(first)) {
        return MessageShape::Keys;
    }
    if (first == tag::kPublicKeyEncrypted || first == tag::kSymmetricKeyEncrypted) {
        return MessageShape::Encrypted;
    }
    if (first == tag::kOnePassSignature || first == tag::kCompressed || first == tag::kLiteral) {
        return MessageShape::Signed;
    }
    if (first != tag::kSignature) {
        return MessageShape::Unknown;
    }
    // PGP 2 put the signature before the data it signs; signatures alone are
    // detached from theirs.
    for (int next : tags) {
        // The walk starts at the first signature again: tags 2, 2, 11 give Signed, 2, 2 give
        // Detached and 2, 13 give Unknown.
        if (next == tag::kLiteral || next == tag::kCompressed) {
            return MessageShape::Signed;
        }
        if (next != tag::kSignature) {
            return MessageShape::Unknown;
        }
    }
    return MessageShape::Detached;
}

}  // namespace openpgp
