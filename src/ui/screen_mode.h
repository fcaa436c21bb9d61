#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ui {

// The screen mode the layer finds at start: 3 (colour text) when the terminal
// shows at least 8 colours, else 7 (monochrome); 0x100 is added when it shows
// more than 25 rows.
std::uint16_t detectedScreenMode(int colours, int rows);

// The colours the layer uses on a terminal that shows `terminalColours`:
// none when NO_COLOR is set to anything but an empty text.
int usableColours(int terminalColours, const std::optional<std::string>& noColor);

// The delay in milliseconds after which a lone Esc counts as the Esc key:
// ESCDELAY's value when it is set to a number of milliseconds (ncurses'
// convention), else a short 25.
int escapeDelay(const std::optional<std::string>& escDelay);

}  // namespace ui
