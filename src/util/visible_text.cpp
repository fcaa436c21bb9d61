/*
 * Characters shown as they are keep their bytes; the others are encoded anew.
 */
#include "util/visible_text.h"

#include "util/utf8.h"

namespace util {

std::string visibleText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded d = utf8::decode(text, at);
        const char32_t ch = d.valid ? utf8::visibleControl(d.ch) : utf8::kReplacement;
        // Without the valid test a malformed byte, where both sides are U+FFFD, would be copied
        // raw.
        if (d.valid && ch == d.ch) {
            shown.append(text.substr(at, d.length));
        } else {
            shown += utf8::encode(ch);
        }
        at += d.length;
    }
    return shown;
}

}  // namespace util
