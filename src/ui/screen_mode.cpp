/*
 * Turns facts about the terminal and its settings into the values the layer uses. The functions
 * depend on their arguments alone; the caller reads the environment and passes the values in.
 */
#include "ui/screen_mode.h"

namespace ui {

namespace {
constexpr std::uint16_t kColourMode = 3;
constexpr std::uint16_t kMonochromeMode = 7;
constexpr std::uint16_t kManyRowsFlag = 0x100;
constexpr int kStandardRows = 25;
constexpr int kLeastColours = 8;
constexpr int kShortEscapeDelay = 25;
constexpr int kLongestEscapeDelay = 10000;
}  // namespace

std::uint16_t detectedScreenMode(int colours, int rows) {
    // 8 colours and 50 rows give 0x103; exactly 25 rows add no flag.
    std::uint16_t mode = colours >= kLeastColours ? kColourMode : kMonochromeMode;
    if (rows > kStandardRows) {
        mode |= kManyRowsFlag;
    }
    return mode;
}

int usableColours(int terminalColours, const std::optional<std::string>& noColor) {
    return noColor && !noColor->empty() ? 0 : terminalColours;
}

int escapeDelay(const std::optional<std::string>& escDelay) {
    // Five digits at most keep the sum below 100000, so it cannot overflow.
    if (!escDelay || escDelay->empty() || escDelay->size() > 5) {
        return kShortEscapeDelay;
    }
    int ms = 0;
    for (const char c : *escDelay) {
        if (c < '0' || c > '9') {
            return kShortEscapeDelay;
        }
        ms = ms * 10 + (c - '0');
    }
    // "20000" is cut to 10000, "0" stays 0, and "-5" has already fallen back to 25.
    return ms > kLongestEscapeDelay ? kLongestEscapeDelay : ms;
}

}  // namespace ui
