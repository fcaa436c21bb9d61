#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/geometry.h"

namespace ui {

// Display attributes of a cell. `colour` is a text-mode attribute byte:
// foreground in the low nibble, background in bits 4..6 (bit 7 unused).
// The monochrome scheme draws with colour 0x07 and the style bits only.
namespace style {
inline constexpr std::uint8_t kPlain = 0;
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kReverse = 2;
inline constexpr std::uint8_t kUnderline = 4;
}  // namespace style

// Combining marks a cell keeps on its character; further ones are dropped.
inline constexpr std::size_t kMaxMarks = 3;

// A character that takes two cells stands in the left one; the right one
// holds ch == 0 and the same attributes.
struct Cell {
    char32_t ch = U' ';                       // a printable character of width 1 or 2, or 0
    std::array<char32_t, kMaxMarks> marks{};  // combining marks on ch, 0 after the last
    std::uint8_t colour = 0x07;
    std::uint8_t style = style::kPlain;

    bool rightHalf() const { return ch == 0; }
    bool wide() const;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The layer's own screen: a grid of cells that views draw into and that a
// backend shows. Every text goes in through put()/putText(), which turn
// control characters and malformed UTF-8 into visible replacements, so that
// nothing drawn can send a control sequence to the terminal. Characters take
// the cells the terminal gives them (char_width.h): a wide one two, a
// combining mark none (it joins the character before it); a wide character
// that would be cut by the clip's edge leaves a blank, and writing over one
// half of a wide character blanks the other half.
class ScreenBuffer {
  public:
    ScreenBuffer() = default;
    ScreenBuffer(int width, int height) { resize(width, height); }

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    const Cell& at(int x, int y) const { return cells_[index(x, y)]; }
    Cell& at(int x, int y) { return cells_[index(x, y)]; }

    // Writes one character, sanitised, if (x, y) lies inside the clip
    // rectangle; returns the column after it. A lone combining mark is put
    // on a blank.
    int put(int x, int y, char32_t ch, std::uint8_t colour, std::uint8_t style = style::kPlain);
    // Writes UTF-8 text from (x, y) to the right, clipped; returns the column
    // after the last cell written (or that would have been written).
    int putText(int x, int y, std::string_view utf8, std::uint8_t colour,
                std::uint8_t style = style::kPlain);
    void fill(const Rect& r, char32_t ch, std::uint8_t colour, std::uint8_t style = style::kPlain);

    // Drawing is limited to this rectangle (screen coordinates).
    void setClip(const Rect& r) { clip_ = r.intersect(bounds()); }
    Rect clip() const { return clip_; }

    friend bool operator==(const ScreenBuffer& a, const ScreenBuffer& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.cells_ == b.cells_;
    }

  private:
    bool inClip(int x, int y) const { return clip_.contains({x, y}); }
    // The place of cell (x, y) in cells_, worked out without overflowing int.
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    // Stores the cell, blanking the other half of a wide character it hits.
    void set(int x, int y, const Cell& cell);
    void blank(int x, int y);
    // put() of a sanitised character taking `cells` cells (0: a mark).
    int putShown(int x, int y, char32_t ch, int cells, std::uint8_t colour, std::uint8_t style);

    int width_ = 0;
    int height_ = 0;
    Rect clip_{};
    std::vector<Cell> cells_;
};

// The visible stand-in for a character that must not reach the terminal as
// it is (C0 and C1 controls, DEL, format characters, unassigned code
// points); a printable character or a combining mark is returned unchanged.
char32_t displayable(char32_t ch);

}  // namespace ui
