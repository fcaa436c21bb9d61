/*
 * Walks UTF-8 text by character. decode judges the bytes at one position, and next adds the length
 * it took to reach the following boundary. prev, length, fitBytes and offsetOf loop over next from
 * byte 0, so they agree on the boundaries and take time linear in the bytes walked. A failed
 * decode takes one byte, which keeps these loops advancing over broken input.
 */
#include "util/utf8.h"

namespace util::utf8 {

namespace {

unsigned byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

bool continuation(unsigned b) {
    return (b & 0xC0u) == 0x80u;
}

}  // namespace

Decoded decode(std::string_view s, std::size_t pos) {
    const unsigned b0 = byteAt(s, pos);
    if (b0 < 0x80) {
        return {static_cast<char32_t>(b0), 1, true};
    }
    std::size_t len = 0;
    char32_t cp = 0;
    // Smallest code point that needs this length: the overlong pair C0 80 yields 0, below 0x80,
    // and is refused.
    char32_t min = 0;
    if ((b0 & 0xE0u) == 0xC0u) {
        len = 2, cp = b0 & 0x1Fu, min = 0x80;
    } else if ((b0 & 0xF0u) == 0xE0u) {
        len = 3, cp = b0 & 0x0Fu, min = 0x800;
    } else if ((b0 & 0xF8u) == 0xF0u) {
        len = 4, cp = b0 & 0x07u, min = 0x10000;
    } else {
        return {kReplacement, 1, false};
    }
    if (pos + len > s.size()) {
        return {kReplacement, 1, false};
    }
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned b = byteAt(s, pos + i);
        // In E2 41 only E2 is refused, so the 'A' behind it is still decoded by the next call.
        if (!continuation(b)) {
            return {kReplacement, 1, false};
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {kReplacement, 1, false};
    }
    return {cp, len, true};
}

std::string encode(char32_t ch) {
    std::string out;
    const auto add = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
    const auto c = static_cast<unsigned>(ch);
    if (c < 0x80) {
        add(c);
    } else if (c < 0x800) {
        add(0xC0u | (c >> 6)), add(0x80u | (c & 0x3Fu));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC.
        add(0xE0u | (c >> 12)), add(0x80u | ((c >> 6) & 0x3Fu)), add(0x80u | (c & 0x3Fu));
    } else {
        add(0xF0u | (c >> 18)), add(0x80u | ((c >> 12) & 0x3Fu));
        add(0x80u | ((c >> 6) & 0x3Fu)), add(0x80u | (c & 0x3Fu));
    }
    return out;
}

std::size_t next(std::string_view s, std::size_t pos) {
    return pos >= s.size() ? s.size() : pos + decode(s, pos).length;
}

std::size_t prev(std::string_view s, std::size_t pos) {
    // Walk from the start: a malformed byte makes looking backwards ambiguous.
    std::size_t at = 0;
    std::size_t last = 0;
    // For "aé" and pos 3, at runs 0, 1, 3 and last ends at 1. A pos inside a character gives that
    // character's start, and pos 0 gives 0.
    while (at < pos && at < s.size()) {
        last = at;
        at = next(s, at);
    }
    return last;
}

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < s.size(); at = next(s, at)) {
        ++n;
    }
    return n;
}

std::size_t fitBytes(std::string_view s, std::size_t capacity) {
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t after = next(s, at);
        // "aé" with capacity 2 stops here, as é would end at 3, and 1 is returned.
        if (after > capacity) {
            break;
        }
        at = after;
    }
    return at;
}

std::size_t offsetOf(std::string_view s, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < s.size(); ++i) {
        at = next(s, at);
    }
    return at;
}

char32_t visibleControl(char32_t ch) {
    if (ch < 0x20) {
        // The pictures follow the order of the controls: ESC, 0x1B, gives U+241B.
        return U'\u2400' + ch;
    }
    if (ch == 0x7F) {
        return U'\u2421';
    }
    if (ch >= 0x80 && ch < 0xA0) {
        return kReplacement;
    }
    // The bidirectional embeddings, overrides and isolates reorder the text
    // around them on a terminal that honours them: a user id could show
    // another address than the one it holds.
    if ((ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069)) {
        return kReplacement;
    }
    return ch;
}

}  // namespace util::utf8
