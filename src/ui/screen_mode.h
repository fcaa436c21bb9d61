#pragma once

#include <cstdint>

namespace ui {

// The screen mode the layer finds at start: 3 (colour text) when the terminal
// shows at least 8 colours, else 7 (monochrome); 0x100 is added when it shows
// more than 25 rows.
std::uint16_t detectedScreenMode(int colours, int rows);

}  // namespace ui
