#include "ui/screen_mode.h"

namespace ui {

namespace {
constexpr std::uint16_t colourMode = 3;
constexpr std::uint16_t monochromeMode = 7;
constexpr std::uint16_t manyRowsFlag = 0x100;
constexpr int standardRows = 25;
constexpr int leastColours = 8;
}  // namespace

std::uint16_t detectedScreenMode(int colours, int rows) {
    std::uint16_t mode = colours >= leastColours ? colourMode : monochromeMode;
    if (rows > standardRows)
        mode |= manyRowsFlag;
    return mode;
}

}  // namespace ui
