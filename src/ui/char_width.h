#pragma once

// Cells a character takes on a terminal: 0 (combining, zero-width, format),
// 1, or 2 (East Asian wide and emoji). Independent of the locale.

namespace ui {

int charWidth(char32_t ch);

}  // namespace ui
