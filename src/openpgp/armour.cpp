/*
 * Turns armoured text into bytes and back. dearmour and dearmouredStart both find a BEGIN line,
 * let armourBody skip the headers, cut the text before the checksum line and hand the rest to
 * base64Decode, which ignores characters outside the alphabet. armour does the reverse and adds
 * the crc24 checksum. armourHeadersEndWell judges the header lines separately and decodes nothing.
 */
#include "openpgp/armour.h"

#include <algorithm>

namespace openpgp {

namespace {

// char may be signed: without the cast 0xFF would widen to all ones and overwrite the neighbouring
// bytes in the shifts below.
unsigned byteAt(std::string_view d, size_t i) {
    return static_cast<unsigned char>(d[i]);
}

}  // namespace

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

// Six bits enter per character and a byte leaves once eight are there. "TQ==" gives 12 bits: the
// top eight are 0x4D, the last four are dropped. Old bits stay in the accumulator, and the mask
// with 0xff hides them.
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
        unsigned v = (byteAt(data, i) << 16) | (byteAt(data, i + 1) << 8) | byteAt(data, i + 2);
        for (int s = 18; s >= 0; s -= 6) {
            out += kBase64[(v >> s) & 63];
        }
    }
    // One byte left gives two characters and "==", two give three and "=": 0x4D alone becomes
    // "TQ==".
    size_t rest = data.size() - i;
    if (rest > 0) {
        unsigned v = byteAt(data, i) << 16;
        if (rest == 2) {
            v |= byteAt(data, i + 1) << 8;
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
            // A bit shifted out to position 24 is cleared by the xor, whose constant has that bit
            // set, so crc is back within 24 bits after each round.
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
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, they fail the second.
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
    // This can be one past the end of data, when the last line has no line break, so a caller must
    // not pass it to substr unchecked.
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
        // The checksum line has to go before decoding: its four characters after "=" are base64
        // too and would add three bytes. Padding that ends a data line does not match.
        size_t crc = text.rfind("\n=");
        if (crc != std::string_view::npos) {
            text = text.substr(0, crc);
        }
        out += base64Decode(text);
        found = true;
        at = end + 1;
    }
    // A block without content still counts as found and gives an empty string.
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

std::string dearmouredStart(std::string_view text, size_t most) {
    size_t at = text.find("-----BEGIN PGP ");
    if (at == std::string_view::npos) {
        return "";
    }
    size_t headerEnd = text.find('\n', at);
    if (headerEnd == std::string_view::npos) {
        return "";
    }
    // armourBody may return size + 1, for which substr would throw.
    size_t body = std::min(armourBody(text, headerEnd + 1), text.size());
    // Four characters carry three bytes: for most = 100 this takes 33 * 4 + 4 = 136 characters,
    // which with two line breaks in 64-character lines leave 134, or 100 whole bytes.
    std::string_view start = text.substr(body, most / 3 * 4 + 4);
    // The letters of an END line would decode as data.
    start = start.substr(0, start.find("-----"));
    size_t crc = start.find("\n=");
    return base64Decode(start.substr(0, crc));
}

}  // namespace openpgp
