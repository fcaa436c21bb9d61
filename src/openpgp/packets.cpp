#include "openpgp/packets.h"

#include <algorithm>
#include <array>

namespace openpgp {

namespace {

constexpr int kSecretKeyTag = 5;
constexpr int kPublicKeyTag = 6;

struct Packet {
    int tag = -1;
    size_t bodyOffset = 0;
    size_t bodyLength = 0;
};

unsigned byte(std::string_view d, size_t i) {
    return static_cast<unsigned char>(d[i]);
}

// The packet at `at`, or nothing when its header is malformed or it runs past
// the end. Partial and indeterminate lengths never occur in keyrings.
std::optional<Packet> readPacket(std::string_view d, size_t at) {
    if (at >= d.size() || !(byte(d, at) & 0x80)) {
        return std::nullopt;
    }
    unsigned first = byte(d, at);
    Packet p;
    size_t pos = at + 1;
    size_t length = 0;
    if (first & 0x40) {
        p.tag = static_cast<int>(first & 0x3f);
        if (pos >= d.size()) {
            return std::nullopt;
        }
        unsigned o1 = byte(d, pos++);
        if (o1 < 192) {
            length = o1;
        } else if (o1 < 224) {
            if (pos >= d.size()) {
                return std::nullopt;
            }
            length = ((o1 - 192) << 8) + byte(d, pos++) + 192;
        } else if (o1 == 255) {
            if (pos + 4 > d.size()) {
                return std::nullopt;
            }
            for (int i = 0; i < 4; ++i) {
                length = (length << 8) | byte(d, pos++);
            }
        } else {
            return std::nullopt;
        }
    } else {
        p.tag = static_cast<int>((first >> 2) & 0x0f);
        unsigned type = first & 3;
        if (type == 3) {
            return std::nullopt;
        }
        size_t bytes = type == 0 ? 1 : (type == 1 ? 2 : 4);
        if (pos + bytes > d.size()) {
            return std::nullopt;
        }
        for (size_t i = 0; i < bytes; ++i) {
            length = (length << 8) | byte(d, pos++);
        }
    }
    if (length > d.size() - pos) {
        return std::nullopt;
    }
    p.bodyOffset = pos;
    p.bodyLength = length;
    return p;
}

bool isKeyTag(int tag) {
    return tag == kSecretKeyTag || tag == kPublicKeyTag;
}

}  // namespace

std::optional<std::vector<KeyBlock>> splitKeyBlocks(std::string_view data) {
    std::vector<KeyBlock> blocks;
    size_t at = 0;
    while (at < data.size()) {
        auto p = readPacket(data, at);
        if (!p) {
            return std::nullopt;
        }
        if (isKeyTag(p->tag)) {
            if (p->bodyLength == 0) {
                return std::nullopt;
            }
            KeyBlock b;
            b.offset = at;
            b.version = static_cast<int>(byte(data, p->bodyOffset));
            b.secret = p->tag == kSecretKeyTag;
            blocks.push_back(b);
        } else if (blocks.empty()) {
            return std::nullopt;
        }
        at = p->bodyOffset + p->bodyLength;
        blocks.back().length = at - blocks.back().offset;
    }
    return blocks;
}

std::vector<std::string> version3KeyIds(std::string_view keyring) {
    constexpr size_t kModulusAt = 8;  // version, created (4), validity (2), algorithm
    constexpr int kRsa = 1;
    std::vector<std::string> ids;
    auto blocks = splitKeyBlocks(keyring);
    for (const auto& b : blocks ? *blocks : std::vector<KeyBlock>{}) {
        auto p = readPacket(keyring, b.offset);
        if (!p || b.version >= 4 || p->bodyLength < kModulusAt + 2 ||
            byte(keyring, p->bodyOffset + 7) != kRsa) {
            continue;
        }
        size_t at = p->bodyOffset + kModulusAt;
        size_t bits = (byte(keyring, at) << 8) | byte(keyring, at + 1);
        size_t bytes = (bits + 7) / 8;
        if (bytes < 8 || kModulusAt + 2 + bytes > p->bodyLength) {
            continue;
        }
        std::string id;
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = at + 2 + bytes - 8; i < at + 2 + bytes; ++i) {
            id += kHex[byte(keyring, i) >> 4];
            id += kHex[byte(keyring, i) & 15];
        }
        ids.push_back(id);
    }
    return ids;
}

int firstPacketTag(std::string_view data) {
    // The tag alone: messages may use lengths that keyrings never do.
    if (data.empty() || !(byte(data, 0) & 0x80)) {
        return -1;
    }
    unsigned first = byte(data, 0);
    return static_cast<int>((first & 0x40) ? (first & 0x3f) : ((first >> 2) & 0x0f));
}

namespace {

constexpr int kMarkerTag = 10;

struct Header {
    int tag = -1;
    size_t next = 0;    // where the next packet starts
    bool last = false;  // the length is not known, or the body runs past the end
};

// A packet header as messages use them, partial and indeterminate lengths too.
std::optional<Header> readHeader(std::string_view d, size_t at) {
    if (at >= d.size() || !(byte(d, at) & 0x80)) {
        return std::nullopt;
    }
    unsigned first = byte(d, at);
    Header h;
    size_t pos = at + 1, length = 0;
    auto need = [&](size_t n) { return pos + n <= d.size(); };
    if (first & 0x40) {
        h.tag = static_cast<int>(first & 0x3f);
        if (!need(1)) {
            return h.last = true, h;
        }
        unsigned o1 = byte(d, pos++);
        if (o1 < 192) {
            length = o1;
        } else if (o1 < 224) {
            if (!need(1)) {
                return h.last = true, h;
            }
            length = ((o1 - 192) << 8) + byte(d, pos++) + 192;
        } else if (o1 == 255) {
            if (!need(4)) {
                return h.last = true, h;
            }
            for (int i = 0; i < 4; ++i) {
                length = (length << 8) | byte(d, pos++);
            }
        } else {
            return h.last = true, h;  // partial length: the data streams on
        }
    } else {
        h.tag = static_cast<int>((first >> 2) & 0x0f);
        unsigned type = first & 3;
        size_t bytes = type == 0 ? 1 : (type == 1 ? 2 : 4);
        if (type == 3 || !need(bytes)) {
            return h.last = true, h;
        }
        for (size_t i = 0; i < bytes; ++i) {
            length = (length << 8) | byte(d, pos++);
        }
    }
    if (length > d.size() - pos) {
        return h.last = true, h;
    }
    h.next = pos + length;
    return h;
}

}  // namespace

std::vector<int> leadingPacketTags(std::string_view data, size_t most) {
    std::vector<int> tags;
    size_t at = 0;
    while (tags.size() < most) {
        auto h = readHeader(data, at);
        if (!h) {
            break;
        }
        if (h->tag != kMarkerTag) {
            tags.push_back(h->tag);
        }
        if (h->last) {
            break;
        }
        at = h->next;
    }
    return tags;
}

MessageShape shapeOf(const std::vector<int>& tags) {
    constexpr int kPublicKeyEnc = 1, kSignature = 2, kSymKeyEnc = 3, kOnePass = 4, kCompressed = 8,
                  kLiteral = 11;
    if (tags.empty()) {
        return MessageShape::Unknown;
    }
    int first = tags.front();
    if (isKeyTag(first)) {
        return MessageShape::Keys;
    }
    if (first == kPublicKeyEnc || first == kSymKeyEnc) {
        return MessageShape::Encrypted;
    }
    if (first == kOnePass || first == kCompressed || first == kLiteral) {
        return MessageShape::Signed;
    }
    if (first != kSignature) {
        return MessageShape::Unknown;
    }
    // PGP 2 put the signature before the data it signs; signatures alone are
    // detached from theirs.
    for (int tag : tags) {
        if (tag == kLiteral || tag == kCompressed) {
            return MessageShape::Signed;
        }
        if (tag != kSignature) {
            return MessageShape::Unknown;
        }
    }
    return MessageShape::Detached;
}

bool looksArmoured(std::string_view data) {
    return data.find("-----BEGIN PGP ") != std::string_view::npos;
}

namespace {

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    size_t i = kBase64.find(c);
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

std::string base64Decode(std::string_view text) {
    std::string out;
    unsigned accumulator = 0;
    int bits = 0;
    for (char c : text) {
        int v = base64Value(c);
        if (v < 0) {
            continue;
        }
        accumulator = (accumulator << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((accumulator >> bits) & 0xff);
        }
    }
    return out;
}

std::string base64Encode(std::string_view data) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (byte(data, i) << 16) | (byte(data, i + 1) << 8) | byte(data, i + 2);
        for (int s = 18; s >= 0; s -= 6) {
            out += kBase64[(v >> s) & 63];
        }
    }
    size_t rest = data.size() - i;
    if (rest > 0) {
        unsigned v = byte(data, i) << 16;
        if (rest == 2) {
            v |= byte(data, i + 1) << 8;
        }
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The 24-bit checksum that armour carries (not a cryptographic hash).
unsigned crc24(std::string_view data) {
    unsigned crc = 0xB704CE;
    for (char ch : data) {
        crc ^= static_cast<unsigned>(static_cast<unsigned char>(ch)) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            if (crc & 0x1000000) {
                crc ^= 0x1864CFB;
            }
        }
    }
    return crc & 0xFFFFFF;
}

// A line of nothing but ASCII blanks, which ends the armour headers.
bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// An armour header line: a name of visible ASCII characters, ": ", a value.
bool isHeaderLine(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos ||
        (colon + 1 < line.size() && line[colon + 1] != ' ' && line[colon + 1] != '\r')) {
        return false;
    }
    for (char c : line.substr(0, colon)) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

// Where the base64 text starts: armour headers end at the first blank line.
size_t armourBody(std::string_view data, size_t body) {
    while (body < data.size()) {
        size_t eol = data.find('\n', body);
        if (eol == std::string_view::npos) {
            eol = data.size();
        }
        std::string_view line = data.substr(body, eol - body);
        body = eol + 1;
        if (isBlankLine(line)) {
            break;
        }
    }
    return body;
}

}  // namespace

bool armourHeadersEndWell(std::string_view text) {
    constexpr std::string_view kLead = "-----BEGIN PGP ";
    for (size_t at = text.find(kLead); at != std::string_view::npos;
         at = text.find(kLead, at + 1)) {
        size_t headerEnd = text.find('\n', at);
        if ((at > 0 && text[at - 1] != '\n') || headerEnd == std::string_view::npos) {
            continue;
        }
        for (size_t line = headerEnd + 1; line < text.size();) {
            size_t eol = text.find('\n', line);
            if (eol == std::string_view::npos) {
                break;  // cut off here: not judged
            }
            std::string_view content = text.substr(line, eol - line);
            if (isBlankLine(content)) {
                break;
            }
            if (!isHeaderLine(content)) {
                return false;
            }
            line = eol + 1;
        }
    }
    return true;
}

std::optional<std::string> dearmour(std::string_view data) {
    std::string out;
    bool found = false;
    size_t at = 0;
    while ((at = data.find("-----BEGIN PGP ", at)) != std::string_view::npos) {
        size_t headerEnd = data.find('\n', at);
        if (headerEnd == std::string_view::npos) {
            break;
        }
        size_t body = armourBody(data, headerEnd + 1);
        size_t end = data.find("-----END PGP ", body);
        if (end == std::string_view::npos) {
            break;
        }
        std::string_view text = data.substr(body, end - body);
        size_t crc = text.rfind("\n=");
        if (crc != std::string_view::npos) {
            text = text.substr(0, crc);
        }
        out += base64Decode(text);
        found = true;
        at = end + 1;
    }
    if (!found) {
        return std::nullopt;
    }
    return out;
}

std::string armour(std::string_view binary, std::string_view kind) {
    std::string text = base64Encode(binary);
    std::string out = "-----BEGIN PGP " + std::string(kind) + "-----\n\n";
    for (size_t i = 0; i < text.size(); i += 64) {
        out += text.substr(i, 64) + "\n";
    }
    unsigned crc = crc24(binary);
    std::string crcBytes{static_cast<char>(crc >> 16), static_cast<char>((crc >> 8) & 0xff),
                         static_cast<char>(crc & 0xff)};
    out += "=" + base64Encode(crcBytes) + "\n";
    out += "-----END PGP " + std::string(kind) + "-----\n";
    return out;
}

int firstArmouredTag(std::string_view text) {
    constexpr size_t kEnough = 64;  // base64 characters: more than a packet header
    size_t at = text.find("-----BEGIN PGP ");
    if (at == std::string_view::npos) {
        return -1;
    }
    size_t headerEnd = text.find('\n', at);
    if (headerEnd == std::string_view::npos) {
        return -1;
    }
    size_t body = std::min(armourBody(text, headerEnd + 1), text.size());
    std::string_view start = text.substr(body, kEnough);
    return firstPacketTag(base64Decode(start.substr(0, start.find("-----"))));
}

std::string dearmouredStart(std::string_view text, size_t most) {
    size_t at = text.find("-----BEGIN PGP ");
    if (at == std::string_view::npos) {
        return "";
    }
    size_t headerEnd = text.find('\n', at);
    if (headerEnd == std::string_view::npos) {
        return "";
    }
    size_t body = std::min(armourBody(text, headerEnd + 1), text.size());
    std::string_view start = text.substr(body, most / 3 * 4 + 4);
    start = start.substr(0, start.find("-----"));
    size_t crc = start.find("\n=");
    return base64Decode(start.substr(0, crc));
}

}  // namespace openpgp
