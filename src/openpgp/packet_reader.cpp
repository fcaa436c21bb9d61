#include "openpgp/packet_reader.h"

namespace openpgp {

namespace {

constexpr unsigned kPacketBit = 0x80, kNewFormatBit = 0x40;
// The standard's least first chunk of a body in partial lengths.
constexpr std::size_t kLeastFirstChunk = 512;

unsigned byteAt(std::string_view d, std::size_t i) {
    return static_cast<unsigned char>(d[i]);
}

// The packets whose bodies may come in partial lengths: those of data.
bool mayBePartial(int tag) {
    constexpr int kCompressed = 8, kSymmetricallyEncrypted = 9, kLiteral = 11,
                  kIntegrityProtected = 18, kAeadEncrypted = 20;
    return tag == kCompressed || tag == kSymmetricallyEncrypted || tag == kLiteral ||
           tag == kIntegrityProtected || tag == kAeadEncrypted;
}

struct Length {
    LengthForm form = LengthForm::CutOff;
    std::size_t size = 0;
};

// A big-endian length of `bytes` bytes at `pos`; cut off when the data ends first.
Length number(std::string_view d, std::size_t& pos, std::size_t bytes) {
    if (bytes > d.size() - pos) {
        return {};
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        n = (n << 8) | byteAt(d, pos++);
    }
    return {LengthForm::Definite, n};
}

// A new-format length at `pos`: a header's, or that of a chunk after the
// first one of a partial body.
Length newFormatLength(std::string_view d, std::size_t& pos) {
    if (pos >= d.size()) {
        return {};
    }
    const unsigned first = byteAt(d, pos++);
    if (first < 192) {
        return {LengthForm::Definite, first};
    }
    if (first < 224) {
        const Length low = number(d, pos, 1);
        return low.form == LengthForm::CutOff
                   ? low
                   : Length{LengthForm::Definite, ((first - 192) << 8) + low.size + 192};
    }
    if (first < 255) {
        return {LengthForm::Partial, std::size_t{1} << (first & 0x1f)};
    }
    return number(d, pos, 4);
}

// An old-format length at `pos`, of the type that the header's low bits give.
Length oldFormatLength(std::string_view d, std::size_t& pos, unsigned type) {
    constexpr unsigned kIndeterminate = 3;
    if (type == kIndeterminate) {
        return {LengthForm::Indeterminate, d.size() - pos};
    }
    return number(d, pos, std::size_t{1} << type);  // 1, 2 or 4 bytes
}

// Joins the chunks of the partial body of `p`, whose first chunk `p.body` is;
// leaves `p` ending after the last chunk. Kept out of readPacket's own code
// (cold), which it would otherwise slow down for every packet: bodies in
// chunks are rare, and only in messages.
[[gnu::cold]] bool joinChunks(std::string_view d, Packet& p, std::string& joined) {
    joined.assign(p.body);
    std::size_t pos = p.next;
    for (;;) {
        const Length chunk = newFormatLength(d, pos);
        if (chunk.form == LengthForm::CutOff || chunk.size > d.size() - pos) {
            return false;
        }
        joined.append(d.substr(pos, chunk.size));
        pos += chunk.size;
        if (chunk.form == LengthForm::Definite) {
            p.body = joined;
            p.next = pos;
            return true;
        }
    }
}

// The tag of the packet at `at`, or -1.
int tagAt(std::string_view d, std::size_t at) {
    if (at >= d.size() || (byteAt(d, at) & kPacketBit) == 0) {
        return -1;
    }
    const unsigned first = byteAt(d, at);
    return static_cast<int>((first & kNewFormatBit) != 0 ? first & 0x3f : (first >> 2) & 0x0f);
}

// The header at `at`, as readHeader gives it; the tag is -1 when there is none.
PacketHeader headerAt(std::string_view d, std::size_t at) {
    const int tag = tagAt(d, at);
    if (tag < 0) {
        return {};
    }
    const unsigned first = byteAt(d, at);
    std::size_t pos = at + 1;
    const Length length =
        (first & kNewFormatBit) != 0 ? newFormatLength(d, pos) : oldFormatLength(d, pos, first & 3);
    if (length.form == LengthForm::Partial &&
        (!mayBePartial(tag) || length.size < kLeastFirstChunk)) {
        return {};
    }
    return {tag, length.form, pos, length.size};
}

}  // namespace

int packetTag(std::string_view data, std::size_t at) {
    return tagAt(data, at);
}

std::optional<PacketHeader> readHeader(std::string_view data, std::size_t at) {
    const PacketHeader h = headerAt(data, at);
    if (h.tag < 0) {
        return std::nullopt;
    }
    return h;
}

std::optional<Packet> readPacket(std::string_view data, std::size_t at, std::string& joined) {
    const PacketHeader h = headerAt(data, at);
    if (h.tag < 0 || h.lengthForm == LengthForm::CutOff ||
        h.bodySize > data.size() - h.bodyOffset) {
        return std::nullopt;
    }
    Packet p{h.tag, h.lengthForm, at, h.bodyOffset + h.bodySize,
             data.substr(h.bodyOffset, h.bodySize)};
    if (h.lengthForm == LengthForm::Partial && !joinChunks(data, p, joined)) {
        return std::nullopt;
    }
    return p;
}

}  // namespace openpgp
