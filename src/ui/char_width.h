#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How many cells characters take on the terminal, as the terminal counts
// them: the C library's wcwidth() in a UTF-8 locale, whatever the program's
// own locale is.

namespace ui {

// 1 or 2 cells for a character that may be drawn as it is, 0 for a
// combining mark (drawn in the cell of the character before it), -1 for one
// that must not reach the terminal as it is: controls, format characters
// such as the bidirectional overrides and zero-width joiners, unassigned
// code points.
int charWidth(char32_t ch);

// Cells the UTF-8 text takes when drawn (ScreenBuffer::putText): a wide
// character two, a mark that follows a character none, anything else (a
// stand-in for a bad byte or a control included) one.
int textWidth(std::string_view utf8);

// Byte position of the next / previous character with the marks that follow
// it, so that a cursor never stops between a letter and its accent.
std::size_t nextCluster(std::string_view utf8, std::size_t pos);
std::size_t prevCluster(std::string_view utf8, std::size_t pos);
// Byte position of the first character whose cells start at or after
// `cells` from the start of the text (or the text's size).
std::size_t offsetOfCells(std::string_view utf8, int cells);

// Bytes of the longest start of the text that takes at most `cells` cells,
// ending on a whole character with its marks.
std::size_t fitCells(std::string_view utf8, int cells);

// The text cut to at most `cells` cells at a whole character: a text that
// fits is returned whole, a cut one keeps its start (fitStart) or its end
// (fitEnd) and is marked with "…" where it was cut.
std::string fitStart(std::string_view utf8, int cells);
std::string fitEnd(std::string_view utf8, int cells);

}  // namespace ui
