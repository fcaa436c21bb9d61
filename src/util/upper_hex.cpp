/*
 * Each byte is split into two 4-bit halves that index a digit table.
 */
#include "util/upper_hex.h"

namespace util {

std::string upperHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    constexpr unsigned kHalfBits = 4;
    constexpr unsigned kHalfMask = 0xf;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // 0xAF selects index 10, 'A', here and 15, 'F', below.
        out += kDigits[(b >> kHalfBits) & kHalfMask];
        out += kDigits[b & kHalfMask];
    }
    return out;
}

}  // namespace util
