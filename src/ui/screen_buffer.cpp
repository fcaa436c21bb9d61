/*
 * Keeps a grid of cells in which characters are made printable, measured and stored so that wide
 * ones stay whole. put() and putText() pass through shownOf() and putShown(), which tests the clip
 * and hands cells to set(); fill() writes the middle of a row of narrow characters directly.
 * Neither set() nor at() checks its coordinates, so a caller must test them first, and the clip
 * serves for that because resize() and setClip() keep it within the grid.
 */
#include "ui/screen_buffer.h"

#include <algorithm>

#include "ui/char_width.h"
#include "util/utf8.h"

namespace ui {

using util::utf8::kReplacement;

namespace {

// The first zero slot is the free one, so marks stay packed from the front in the order they came.
void addMark(Cell& cell, char32_t mark) {
    for (char32_t& m : cell.marks) {
        if (m == 0) {
            m = mark;
            return;
        }
    }
}

// A character as it is drawn, with the cells it takes (0 for a mark).
struct Shown {
    char32_t ch;
    int width;
};

Shown shownOf(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) {
        return {ch, 1};
    }
    if (const char32_t shown = util::utf8::visibleControl(ch); shown != ch) {
        return {shown, 1};
    }
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        return {kReplacement, 1};
    }
    // Noncharacters: the mask matches the last two code points of each plane, such as U+FFFE and
    // U+1FFFF, and the range covers the other 32.
    if ((ch & 0xFFFE) == 0xFFFE || (ch >= 0xFDD0 && ch <= 0xFDEF)) {
        return {kReplacement, 1};
    }
    const int width = charWidth(ch);
    return width < 0 ? Shown{kReplacement, 1} : Shown{ch, width};
}

}  // namespace

char32_t displayable(char32_t ch) {
    return shownOf(ch).ch;
}

bool Cell::wide() const {
    return ch != 0 && charWidth(ch) == 2;
}

void ScreenBuffer::resize(int width, int height) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    // Nothing of the old picture survives a resize, and a clip set earlier is widened to the whole
    // new grid.
    cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Cell{});
    clip_ = bounds();
}

void ScreenBuffer::blank(int x, int y) {
    Cell& c = at(x, y);
    c.ch = U' ';
    c.marks = {};
}

void ScreenBuffer::set(int x, int y, const Cell& cell) {
    const Cell& old = at(x, y);
    // Both neighbours are examined before the store, because `old` refers to the very cell that is
    // overwritten below. A new right half leaves its left neighbour alone, since the two belong
    // together.
    if (old.rightHalf() && !cell.rightHalf() && x > 0 && at(x - 1, y).wide()) {
        blank(x - 1, y);
    }
    if (x + 1 < width_ && at(x + 1, y).rightHalf() && old.wide()) {
        blank(x + 1, y);
    }
    at(x, y) = cell;
}

int ScreenBuffer::put(int x, int y, char32_t ch, std::uint8_t colour, std::uint8_t st) {
    const Shown shown = shownOf(ch);
    return putShown(x, y, shown.ch, shown.width, colour, st);
}

int ScreenBuffer::putShown(int x, int y, char32_t ch, int cells, std::uint8_t colour,
                           std::uint8_t st) {
    Cell cell{ch, {}, colour, st};
    if (cells == 0) {  // a mark on its own sits on a blank
        cell.ch = U' ';
        cell.marks[0] = ch;
    }
    if (cells != 2) {
        if (inClip(x, y)) {
            set(x, y, cell);
        }
        // The column advances even when nothing was drawn, so text that starts left of the clip
        // still lines up inside it.
        return x + 1;
    }
    if (inClip(x, y) && inClip(x + 1, y)) {
        set(x, y, cell);
        set(x + 1, y, Cell{0, {}, colour, st});
    } else {
        // Half a character is never shown: the half inside stays blank.
        for (const int half : {x, x + 1}) {
            if (inClip(half, y)) {
                set(half, y, Cell{U' ', {}, colour, st});
            }
        }
    }
    return x + 2;
}

int ScreenBuffer::putText(int x, int y, std::string_view utf8, std::uint8_t colour,
                          std::uint8_t st) {
    // Separates a mark at the very start, which gets a blank of its own, from later ones, which
    // join the character before them.
    bool afterCharacter = false;
    int base = -1;  // the cell of the character before, when it was drawn
    for (std::size_t pos = 0; pos < utf8.size();) {
        const util::utf8::Decoded d = util::utf8::decode(utf8, pos);
        pos += d.length;
        const Shown shown = d.valid ? shownOf(d.ch) : Shown{kReplacement, 1};
        if (shown.width == 0 && afterCharacter) {
            // When the base character was clipped away, its marks go with it and take no cell.
            if (base >= 0) {
                addMark(at(base, y), shown.ch);
            }
            continue;
        }
        const int start = x;
        x = putShown(x, y, shown.ch, shown.width, colour, st);
        afterCharacter = true;
        const char32_t stored = shown.width == 0 ? U' ' : shown.ch;
        // The cell is read back because a wide character cut by the clip was stored as a blank;
        // the comparison then fails, and following marks are not hung on that blank.
        base = inClip(start, y) && at(start, y).ch == stored ? start : -1;
    }
    return x;
}

void ScreenBuffer::fill(const Rect& r, char32_t ch, std::uint8_t colour, std::uint8_t st) {
    const Rect area = r.intersect(clip_);
    const Shown shown = shownOf(ch);
    for (int y = area.top; y < area.bottom; ++y) {
        if (shown.width != 1) {
            for (int x = area.left; x < area.right;) {
                x = putShown(x, y, shown.ch, shown.width, colour, st);
            }
            continue;
        }
        if (area.left >= area.right) {
            continue;
        }
        // Only the two ends can cut a wide character in half.
        const Cell cell{shown.ch, {}, colour, st};
        set(area.left, y, cell);
        set(area.right - 1, y, cell);
        // The end pointer is the last cell, already stored above, so std::fill stops short of it;
        // an area one column wide gives an empty range.
        std::fill(&at(area.left, y), &at(area.right - 1, y), cell);
    }
}

}  // namespace ui
