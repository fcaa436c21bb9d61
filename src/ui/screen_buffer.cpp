#include "ui/screen_buffer.h"

#include "ui/char_width.h"
#include "util/utf8.h"

namespace ui {

using util::utf8::replacement;

char32_t displayable(char32_t ch) {
    if (const char32_t shown = util::utf8::visibleControl(ch); shown != ch)
        return shown;
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return replacement;
    if ((ch & 0xFFFE) == 0xFFFE || (ch >= 0xFDD0 && ch <= 0xFDEF))
        return replacement;
    if (charWidth(ch) != 1)
        return replacement;
    return ch;
}

void ScreenBuffer::resize(int width, int height) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    cells_.assign(static_cast<std::size_t>(width_ * height_), Cell{});
    clip_ = bounds();
}

void ScreenBuffer::put(int x, int y, char32_t ch, std::uint8_t colour, std::uint8_t st) {
    if (!clip_.contains({x, y}))
        return;
    at(x, y) = Cell{displayable(ch), colour, st};
}

int ScreenBuffer::putText(int x, int y, std::string_view utf8, std::uint8_t colour,
                          std::uint8_t st) {
    for (std::size_t at = 0; at < utf8.size();) {
        const util::utf8::Decoded d = util::utf8::decode(utf8, at);
        put(x++, y, d.valid ? d.ch : replacement, colour, st);
        at += d.length;
    }
    return x;
}

void ScreenBuffer::fill(const Rect& r, char32_t ch, std::uint8_t colour, std::uint8_t st) {
    const Rect area = r.intersect(clip_);
    const Cell cell{displayable(ch), colour, st};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            at(x, y) = cell;
}

}  // namespace ui
