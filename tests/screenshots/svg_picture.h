#pragma once

#include <string>

#include "harness/terminal.h"

// The emulated screen of the terminal harness as an SVG picture: one cell a
// character of a monospace font, in the 16 colours of a text-mode screen.
namespace screenshots {

std::string svgPicture(const harness::Terminal& terminal);

}  // namespace screenshots
