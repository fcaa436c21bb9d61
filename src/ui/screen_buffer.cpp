#include "ui/screen_buffer.h"

#include "ui/char_width.h"
#include "util/utf8.h"

namespace ui {

using util::utf8::replacement;

namespace {

bool isMark(char32_t ch) {
    return charWidth(ch) == 0;
}

void addMark(Cell& cell, char32_t mark) {
    for (char32_t& m : cell.marks) {
        if (m == 0) {
            m = mark;
            return;
        }
    }
}

}  // namespace

char32_t displayable(char32_t ch) {
    if (const char32_t shown = util::utf8::visibleControl(ch); shown != ch)
        return shown;
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return replacement;
    if ((ch & 0xFFFE) == 0xFFFE || (ch >= 0xFDD0 && ch <= 0xFDEF))
        return replacement;
    if (charWidth(ch) < 0)
        return replacement;
    return ch;
}

bool Cell::wide() const {
    return ch != 0 && charWidth(ch) == 2;
}

void ScreenBuffer::resize(int width, int height) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    cells_.assign(static_cast<std::size_t>(width_ * height_), Cell{});
    clip_ = bounds();
}

void ScreenBuffer::blank(int x, int y) {
    Cell& c = at(x, y);
    c.ch = U' ';
    c.marks = {};
}

void ScreenBuffer::set(int x, int y, const Cell& cell) {
    const Cell& old = at(x, y);
    if (old.rightHalf() && !cell.rightHalf() && x > 0 && at(x - 1, y).wide())
        blank(x - 1, y);
    if (old.wide() && x + 1 < width_ && at(x + 1, y).rightHalf())
        blank(x + 1, y);
    at(x, y) = cell;
}

int ScreenBuffer::put(int x, int y, char32_t ch, std::uint8_t colour, std::uint8_t st) {
    const char32_t shown = displayable(ch);
    Cell cell{shown, {}, colour, st};
    if (isMark(shown)) {
        cell.ch = U' ';
        cell.marks[0] = shown;
    }
    const bool twoCells = charWidth(cell.ch) == 2;
    if (!twoCells) {
        if (inClip(x, y))
            set(x, y, cell);
        return x + 1;
    }
    if (inClip(x, y) && inClip(x + 1, y)) {
        set(x, y, cell);
        set(x + 1, y, Cell{0, {}, colour, st});
    } else {
        // Half a character is never shown: the half inside stays blank.
        for (const int half : {x, x + 1})
            if (inClip(half, y))
                set(half, y, Cell{U' ', {}, colour, st});
    }
    return x + 2;
}

int ScreenBuffer::putText(int x, int y, std::string_view utf8, std::uint8_t colour,
                          std::uint8_t st) {
    bool afterCharacter = false;
    int base = -1;  // the cell of the character before, when it was drawn
    for (std::size_t pos = 0; pos < utf8.size();) {
        const util::utf8::Decoded d = util::utf8::decode(utf8, pos);
        pos += d.length;
        const char32_t ch = d.valid ? displayable(d.ch) : replacement;
        if (isMark(ch) && afterCharacter) {
            if (base >= 0)
                addMark(at(base, y), ch);
            continue;
        }
        const int start = x;
        x = put(x, y, ch, colour, st);
        afterCharacter = true;
        const bool drawn = inClip(start, y) && at(start, y).ch == (isMark(ch) ? U' ' : ch);
        base = drawn ? start : -1;
    }
    return x;
}

void ScreenBuffer::fill(const Rect& r, char32_t ch, std::uint8_t colour, std::uint8_t st) {
    const Rect area = r.intersect(clip_);
    const char32_t shown = displayable(ch);
    const bool oneCell = charWidth(shown) == 1;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right;) {
            if (oneCell) {
                set(x++, y, Cell{shown, {}, colour, st});
            } else {
                x = put(x, y, shown, colour, st);
            }
        }
    }
}

}  // namespace ui
