#pragma once

#include <string>
#include <string_view>

#include "ui/event.h"

// Texts with hot letters: the character between two "~" is shown highlighted
// and chooses the control or item; the "~" themselves are not shown.

namespace ui {

std::string stripHot(std::string_view text);
// The first hot character, or 0 when the text has none.
char32_t hotChar(std::string_view text);
// Number of cells the text takes on the screen.
int hotTextWidth(std::string_view text);

// True when the key is Alt plus the hot letter (any text with a hot letter).
bool isAltHotKey(std::string_view text, const Event& event);
// True when the key types the hot letter itself (case does not matter).
bool isPlainHotKey(std::string_view text, const Event& event);

}  // namespace ui
