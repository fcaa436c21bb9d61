#include "util/utf8_prefix.h"

namespace util {
namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0U) == 0x80U;
}

// Length of the sequence that lead byte `c` opens; 1 for anything else.
std::size_t sequenceLength(unsigned char c) {
    if ((c & 0xE0U) == 0xC0U) {
        return 2;
    }
    if ((c & 0xF0U) == 0xE0U) {
        return 3;
    }
    if ((c & 0xF8U) == 0xF0U) {
        return 4;
    }
    return 1;
}

}  // namespace

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    if (!isContinuation(static_cast<unsigned char>(text[maxBytes]))) {
        return text.substr(0, maxBytes);
    }
    // Look back over at most three continuation bytes for the lead byte.
    std::size_t lead = maxBytes;
    for (int steps = 0; steps < 4 && lead > 0; ++steps) {
        --lead;
        const auto c = static_cast<unsigned char>(text[lead]);
        if (!isContinuation(c)) {
            if (lead + sequenceLength(c) > maxBytes) {
                return text.substr(0, lead);
            }
            break;
        }
    }
    return text.substr(0, maxBytes);
}

}  // namespace util
