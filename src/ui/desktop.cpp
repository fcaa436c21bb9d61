/*
 * Makes a selectable group that paints its whole extent with one pattern character.
 */
#include "ui/desktop.h"

namespace ui {

Desktop::Desktop(const Rect& bounds) : Group(bounds) {
    setSelectable(true);
}

void Desktop::drawBackground(Canvas& canvas) const {
    canvas.fill(extent(), kPattern, canvas.attr(Role::Desktop));
}

}  // namespace ui
