#include "ui/colour_scheme.h"

#include <array>

#include "ui/screen_buffer.h"

// The palettes, one table per scheme, in the order of Role.

namespace ui {

namespace {

using Table = std::array<Attr, static_cast<std::size_t>(Role::Count)>;

constexpr std::uint8_t kB = style::kBold;
constexpr std::uint8_t kR = style::kReverse;
constexpr std::uint8_t kU = style::kUnderline;

// A classic look: blue desktop, grey menus and dialogs, green buttons.
constexpr Table kColour = {{
    {0x17, 0},  // Desktop
    {0x70, 0},  // MenuNormal
    {0x74, 0},  // MenuHot
    {0x20, 0},  // MenuSelected
    {0x24, 0},  // MenuSelectedHot
    {0x70, 0},  // StatusNormal
    {0x74, 0},  // StatusHot
    {0x70, 0},  // FramePassive
    {0x7F, 0},  // FrameActive
    {0x7A, 0},  // FrameIcon
    {0x70, 0},  // DialogText
    {0x70, 0},  // LabelNormal
    {0x7E, 0},  // LabelHot
    {0x7F, 0},  // LabelFocused
    {0x1F, 0},  // InputNormal
    {0x1F, 0},  // InputFocused
    {0x1A, 0},  // InputArrow
    {0x2F, 0},  // InputSelected
    {0x30, 0},  // ClusterNormal
    {0x3F, 0},  // ClusterFocused
    {0x3E, 0},  // ClusterHot
    {0x20, 0},  // ButtonNormal
    {0x2B, 0},  // ButtonDefault
    {0x2F, 0},  // ButtonFocused
    {0x2E, 0},  // ButtonHot
    {0x70, 0},  // ButtonShadow
    {0x30, 0},  // ListNormal
    {0x2F, 0},  // ListFocused
    {0x3F, 0},  // ListCurrent
    {0x31, 0},  // ListDivider
    {0x31, 0},  // ScrollBar
    {0x31, 0},  // ScrollThumb
    {0x2F, 0},  // HistoryIcon
    {0x08, 0},  // Shadow
}};

// Greys only: black, grey, dark grey and white.
constexpr Table kBlackWhite = {{
    {0x07, 0},  // Desktop
    {0x70, 0},  // MenuNormal
    {0x7F, 0},  // MenuHot
    {0x07, 0},  // MenuSelected
    {0x0F, 0},  // MenuSelectedHot
    {0x70, 0},  // StatusNormal
    {0x7F, 0},  // StatusHot
    {0x70, 0},  // FramePassive
    {0x7F, 0},  // FrameActive
    {0x7F, 0},  // FrameIcon
    {0x70, 0},  // DialogText
    {0x70, 0},  // LabelNormal
    {0x7F, 0},  // LabelHot
    {0x7F, 0},  // LabelFocused
    {0x07, 0},  // InputNormal
    {0x0F, 0},  // InputFocused
    {0x0F, 0},  // InputArrow
    {0x70, 0},  // InputSelected
    {0x70, 0},  // ClusterNormal
    {0x7F, 0},  // ClusterFocused
    {0x7F, 0},  // ClusterHot
    {0x07, 0},  // ButtonNormal
    {0x0F, 0},  // ButtonDefault
    {0x0F, 0},  // ButtonFocused
    {0x0F, 0},  // ButtonHot
    {0x70, 0},  // ButtonShadow
    {0x70, 0},  // ListNormal
    {0x07, 0},  // ListFocused
    {0x7F, 0},  // ListCurrent
    {0x78, 0},  // ListDivider
    {0x78, 0},  // ScrollBar
    {0x70, 0},  // ScrollThumb
    {0x0F, 0},  // HistoryIcon
    {0x08, 0},  // Shadow
}};

// Attribute 07h everywhere; the style bits tell the parts apart.
constexpr Table kMonochrome = {{
    {0x07, 0},        // Desktop
    {0x07, kR},       // MenuNormal
    {0x07, kR | kU},  // MenuHot
    {0x07, 0},        // MenuSelected
    {0x07, kU},       // MenuSelectedHot
    {0x07, kR},       // StatusNormal
    {0x07, kR | kU},  // StatusHot
    {0x07, 0},        // FramePassive
    {0x07, kB},       // FrameActive
    {0x07, kB},       // FrameIcon
    {0x07, 0},        // DialogText
    {0x07, 0},        // LabelNormal
    {0x07, kU},       // LabelHot
    {0x07, kB},       // LabelFocused
    {0x07, kR},       // InputNormal
    {0x07, kR | kB},  // InputFocused
    {0x07, kR | kB},  // InputArrow
    {0x07, kB},       // InputSelected
    {0x07, 0},        // ClusterNormal
    {0x07, kB},       // ClusterFocused
    {0x07, kU},       // ClusterHot
    {0x07, kR},       // ButtonNormal
    {0x07, kR},       // ButtonDefault
    {0x07, kR | kB},  // ButtonFocused
    {0x07, kR | kU},  // ButtonHot
    {0x07, 0},        // ButtonShadow
    {0x07, 0},        // ListNormal
    {0x07, kR},       // ListFocused
    {0x07, kB},       // ListCurrent
    {0x07, 0},        // ListDivider
    {0x07, 0},        // ScrollBar
    {0x07, kR},       // ScrollThumb
    {0x07, kR},       // HistoryIcon
    {0x07, 0},        // Shadow
}};

const ColourScheme kColourScheme{SchemeKind::Colour, kColour.data()};
const ColourScheme kBlackWhiteScheme{SchemeKind::BlackWhite, kBlackWhite.data()};
const ColourScheme kMonochromeScheme{SchemeKind::Monochrome, kMonochrome.data()};

}  // namespace

const ColourScheme& ColourScheme::get(SchemeKind kind) {
    switch (kind) {
        case SchemeKind::Monochrome:
            return kMonochromeScheme;
        case SchemeKind::BlackWhite:
            return kBlackWhiteScheme;
        case SchemeKind::Colour:
            break;
    }
    return kColourScheme;
}

const ColourScheme& ColourScheme::forScreenMode(int screenMode) {
    switch (screenMode & 0xFF) {
        case 7:
            return get(SchemeKind::Monochrome);
        case 2:
            return get(SchemeKind::BlackWhite);
        default:
            return get(SchemeKind::Colour);
    }
}

const ColourScheme& ColourScheme::forTerminal(int screenMode, int colours) {
    constexpr int kLeastColours = 8;
    return colours < kLeastColours ? get(SchemeKind::Monochrome) : forScreenMode(screenMode);
}

}  // namespace ui
