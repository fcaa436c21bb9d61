#pragma once

#include <cstddef>
#include <cstdint>

// Colour schemes: one attribute per drawing role. The scheme follows the
// screen mode's low byte: 7 monochrome, 2 black-and-white, else colour.

namespace ui {

struct Attr {
    std::uint8_t colour = 0x07;
    std::uint8_t style = 0;
    friend bool operator==(const Attr&, const Attr&) = default;
};

enum class Role : std::uint8_t {
    Desktop,
    MenuNormal,
    MenuHot,
    MenuSelected,
    MenuSelectedHot,
    StatusNormal,
    StatusHot,
    FramePassive,
    FrameActive,
    FrameIcon,
    DialogText,  // dialog background and static texts
    LabelNormal,
    LabelHot,
    LabelFocused,
    InputNormal,
    InputFocused,
    InputArrow,
    InputSelected,  // the whole text, selected: the next key replaces it
    ClusterNormal,
    ClusterFocused,
    ClusterHot,
    ButtonNormal,
    ButtonDefault,
    ButtonFocused,
    ButtonHot,
    ButtonShadow,
    ListNormal,
    ListFocused,  // the focused item while the list has the focus
    ListCurrent,  // the focused item while the list does not
    ListDivider,
    ScrollBar,
    ScrollThumb,
    HistoryIcon,
    Shadow,
    Count
};

enum class SchemeKind : std::uint8_t { Colour, BlackWhite, Monochrome };

class ColourScheme {
  public:
    static const ColourScheme& forScreenMode(int screenMode);
    // The scheme of the screen mode on a terminal showing `colours` colours:
    // one that shows fewer than 8 gets the monochrome scheme whatever the
    // mode, so that selection, focus and hot letters stay visible.
    static const ColourScheme& forTerminal(int screenMode, int colours);
    static const ColourScheme& get(SchemeKind kind);

    SchemeKind kind() const { return kind_; }
    Attr operator[](Role role) const { return attrs_[static_cast<std::size_t>(role)]; }
    bool shadows() const { return kind_ != SchemeKind::Monochrome; }

    ColourScheme(SchemeKind kind, const Attr* attrs) : kind_(kind), attrs_(attrs) {}

  private:
    SchemeKind kind_;
    const Attr* attrs_;
};

}  // namespace ui
