#pragma once

#include <string_view>

#include "ui/colour_scheme.h"
#include "ui/geometry.h"
#include "ui/screen_buffer.h"

namespace ui {

// Where a view draws: the screen buffer seen through the view's origin and
// clipped to what of the view is visible. Coordinates are the view's own.
class Canvas {
  public:
    Canvas(ScreenBuffer& screen, const ColourScheme& scheme, Point origin, const Rect& clip);

    // The canvas of a part of this one (a child's bounds, in local coordinates).
    Canvas sub(const Rect& local) const;

    const ColourScheme& scheme() const { return scheme_; }
    Attr attr(Role role) const { return scheme_[role]; }

    void put(int x, int y, char32_t ch, Attr a);
    // Returns the column after the text.
    int text(int x, int y, std::string_view utf8, Attr a);
    // Text with "~" hot letters: hot letters in `hot`, the rest in `normal`.
    int hotText(int x, int y, std::string_view text, Attr normal, Attr hot);
    void fill(const Rect& local, char32_t ch, Attr a);
    // Darkens what is already drawn (drop shadows); nothing in monochrome.
    void shadow(const Rect& local);

    Point origin() const { return origin_; }

  private:
    void clipOn();
    ScreenBuffer& screen_;
    const ColourScheme& scheme_;
    Point origin_;
    Rect clip_;
};

}  // namespace ui
