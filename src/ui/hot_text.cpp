/*
 * Finds the hot letter in a marked text and compares it with key events, so that controls can
 * share one notation for drawing and for keys.
 */
#include "ui/hot_text.h"

#include "ui/char_width.h"
#include "ui/keys.h"
#include "util/utf8.h"

namespace ui {

namespace {

// Folds ASCII letters only; any other hot character has to match exactly.
char32_t upper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

}  // namespace

std::string stripHot(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '~') {
            out.push_back(c);
        }
    }
    return out;
}

char32_t hotChar(std::string_view text) {
    const std::size_t open = text.find('~');
    // A "~" at the very end marks nothing.
    if (open == std::string_view::npos || open + 1 >= text.size()) {
        return 0;
    }
    const util::utf8::Decoded d = util::utf8::decode(text, open + 1);
    // An empty pair "~~" has no hot character either.
    return d.ch == U'~' ? 0 : d.ch;
}

int hotTextWidth(std::string_view text) {
    return textWidth(stripHot(text));
}

bool isAltHotKey(std::string_view text, const Event& event) {
    if (event.type != EventType::KeyDown) {
        return false;
    }
    const char32_t hot = hotChar(text);
    const char alt = altChar(event.keyCode);
    // altChar() gives capitals, so "~o~pen" matches Alt+O only after folding.
    return hot != 0 && alt != 0 && upper(hot) == static_cast<char32_t>(alt);
}

bool isPlainHotKey(std::string_view text, const Event& event) {
    const char32_t typed = event.typed();
    const char32_t hot = hotChar(text);
    return hot != 0 && typed != 0 && upper(hot) == upper(typed);
}

}  // namespace ui
