/*
 * Moves a view's own coordinates to screen coordinates and draws into the shared screen buffer.
 * The buffer holds one clip for all canvases, so put, text and fill set this canvas's clip again
 * before drawing, while shadow() changes cells directly and clips for itself.
 */
#include "ui/canvas.h"

namespace ui {

Canvas::Canvas(ScreenBuffer& screen, const ColourScheme& scheme, Point origin, const Rect& clip)
    : screen_(screen), scheme_(scheme), origin_(origin), clip_(clip.intersect(screen.bounds())) {}

Canvas Canvas::sub(const Rect& local) const {
    const Rect area = local.moved(origin_.x, origin_.y);
    // The origin stays the unclipped corner, so a child partly out of view keeps its own
    // coordinates; just the clip shrinks.
    return Canvas(screen_, scheme_, {area.left, area.top}, area.intersect(clip_));
}

void Canvas::clipOn() {
    screen_.setClip(clip_);
}

void Canvas::put(int x, int y, char32_t ch, Attr a) {
    clipOn();
    screen_.put(origin_.x + x, origin_.y + y, ch, a.colour, a.style);
}

int Canvas::text(int x, int y, std::string_view utf8, Attr a) {
    clipOn();
    return screen_.putText(origin_.x + x, origin_.y + y, utf8, a.colour, a.style) - origin_.x;
}

int Canvas::hotText(int x, int y, std::string_view text, Attr normal, Attr hot) {
    bool inHot = false;
    // Each tilde switches the colour: "~O~K" gives an empty normal piece, a hot "O" and a normal
    // "K".
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t tilde = text.find('~', from);
        if (tilde == std::string_view::npos) {
            tilde = text.size();
        }
        x = this->text(x, y, text.substr(from, tilde - from), inHot ? hot : normal);
        inHot = !inHot;
        from = tilde + 1;
    }
    return x;
}

void Canvas::fill(const Rect& local, char32_t ch, Attr a) {
    clipOn();
    screen_.fill(local.moved(origin_.x, origin_.y), ch, a.colour, a.style);
}

void Canvas::shadow(const Rect& local) {
    if (!scheme_.shadows()) {
        return;
    }
    const Attr a = scheme_[Role::Shadow];
    const Rect area = local.moved(origin_.x, origin_.y).intersect(clip_);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            // The character stays; colour and style alone change.
            Cell& c = screen_.at(x, y);
            c.colour = a.colour;
            c.style = a.style;
        }
    }
}

}  // namespace ui
