#include "ui/screen_mode.h"

namespace ui {

namespace {
constexpr std::uint16_t colourMode = 3;
constexpr std::uint16_t monochromeMode = 7;
constexpr std::uint16_t manyRowsFlag = 0x100;
constexpr int standardRows = 25;
constexpr int leastColours = 8;
constexpr int shortEscapeDelay = 25;
constexpr int longestEscapeDelay = 10000;
}  // namespace

std::uint16_t detectedScreenMode(int colours, int rows) {
    std::uint16_t mode = colours >= leastColours ? colourMode : monochromeMode;
    if (rows > standardRows)
        mode |= manyRowsFlag;
    return mode;
}

int usableColours(int terminalColours, const std::optional<std::string>& noColor) {
    return noColor && !noColor->empty() ? 0 : terminalColours;
}

int escapeDelay(const std::optional<std::string>& escDelay) {
    if (!escDelay || escDelay->empty() || escDelay->size() > 5)
        return shortEscapeDelay;
    int ms = 0;
    for (const char c : *escDelay) {
        if (c < '0' || c > '9')
            return shortEscapeDelay;
        ms = ms * 10 + (c - '0');
    }
    return ms > longestEscapeDelay ? longestEscapeDelay : ms;
}

}  // namespace ui
