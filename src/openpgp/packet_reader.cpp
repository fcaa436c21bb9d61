#include "openpgp/packet_reader.h"

namespace openpgp {

namespace {

unsigned byte(std::string_view d, std::size_t i) {
    return static_cast<unsigned char>(d[i]);
}

// A big-endian number of `bytes` bytes at `pos`; false when it runs past the end.
bool readNumber(std::string_view d, std::size_t& pos, std::size_t bytes, std::size_t& out) {
    if (bytes > d.size() - pos) {
        return false;
    }
    out = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        out = (out << 8) | byte(d, pos++);
    }
    return true;
}

enum class LengthKind { Whole, Partial, Broken };

// A new-format body length at `pos`.
LengthKind readNewLength(std::string_view d, std::size_t& pos, std::size_t& length) {
    if (pos >= d.size()) {
        return LengthKind::Broken;
    }
    const unsigned o1 = byte(d, pos++);
    if (o1 < 192) {
        length = o1;
    } else if (o1 < 224) {
        if (pos >= d.size()) {
            return LengthKind::Broken;
        }
        length = ((o1 - 192) << 8) + byte(d, pos++) + 192;
    } else if (o1 < 255) {
        length = std::size_t{1} << (o1 & 0x1f);
        return LengthKind::Partial;
    } else if (!readNumber(d, pos, 4, length)) {
        return LengthKind::Broken;
    }
    return LengthKind::Whole;
}

// Joins the chunks of a partial body that starts with a chunk of `length`
// bytes at `pos`; leaves `pos` after the packet.
bool joinPartial(std::string_view d, std::size_t& pos, std::size_t length, std::string& joined) {
    joined.clear();
    for (;;) {
        if (length > d.size() - pos) {
            return false;
        }
        joined.append(d.substr(pos, length));
        pos += length;
        switch (readNewLength(d, pos, length)) {
            case LengthKind::Partial:
                continue;
            case LengthKind::Whole:
                if (length > d.size() - pos) {
                    return false;
                }
                joined.append(d.substr(pos, length));
                pos += length;
                return true;
            case LengthKind::Broken:
                return false;
        }
    }
}

}  // namespace

std::optional<Packet> readPacket(std::string_view d, std::size_t at, std::string& joined) {
    if (at >= d.size() || !(byte(d, at) & 0x80)) {
        return std::nullopt;
    }
    const unsigned first = byte(d, at);
    Packet p;
    p.offset = at;
    std::size_t pos = at + 1;
    std::size_t length = 0;
    if (first & 0x40) {
        p.tag = static_cast<int>(first & 0x3f);
        const LengthKind kind = readNewLength(d, pos, length);
        if (kind == LengthKind::Broken) {
            return std::nullopt;
        }
        if (kind == LengthKind::Partial) {
            if (!joinPartial(d, pos, length, joined)) {
                return std::nullopt;
            }
            p.body = joined;
            p.next = pos;
            return p;
        }
    } else {
        p.tag = static_cast<int>((first >> 2) & 0x0f);
        const unsigned type = first & 3;
        if (type == 3) {
            length = d.size() - pos;
        } else if (!readNumber(d, pos, type == 0 ? 1 : (type == 1 ? 2 : 4), length)) {
            return std::nullopt;
        }
    }
    if (length > d.size() - pos) {
        return std::nullopt;
    }
    p.body = d.substr(pos, length);
    p.next = pos + length;
    return p;
}

}  // namespace openpgp
