#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Questions laid out for the width of the terminal they are asked on: lines
// broken between words, never inside one, counted in the terminal's cells.

namespace pgp {

// The width assumed when the terminal does not tell its own.
inline constexpr int kDefaultColumns = 80;

// Cells the UTF-8 text takes on the terminal: a wide character two, a
// combining mark none, anything else (a malformed byte included) one.
int cellWidth(std::string_view utf8);

// `text` with each of its lines broken at blanks so that none is wider than
// `width` cells: a word keeps its punctuation, and a name in double quotes
// that fits on a line is kept whole on one. The blanks at a break go; those
// that start a line (an indentation) stay, and those that end it (after a
// prompt) stay with the last word. Only a word wider than a whole line is
// cut, between two characters.
std::string wrapToWidth(std::string_view text, int width);

}  // namespace pgp
