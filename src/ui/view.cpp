/*
 * Answers questions of position, focus and application by climbing the owner links up to the view
 * that has none. Focus is not stored in one place: a view has it when each group above holds that
 * branch as its current view.
 */
#include "ui/view.h"

#include "ui/application.h"
#include "ui/group.h"

namespace ui {

View::View(const Rect& bounds) : bounds_(bounds) {}

View::~View() {
    if (owner_ != nullptr) {
        owner_->unlink(this);
    }
}

Point View::origin() const {
    // A view at (3, 2) in a group at (10, 5) whose owner sits at (0, 0) gives (13, 7).
    Point p{bounds_.left, bounds_.top};
    for (const Group* g = owner_; g != nullptr; g = g->owner()) {
        p.x += g->bounds().left;
        p.y += g->bounds().top;
    }
    return p;
}

Point View::toLocal(Point screen) const {
    const Point o = origin();
    return {screen.x - o.x, screen.y - o.y};
}

bool View::containsScreen(Point screen) const {
    return extent().contains(toLocal(screen));
}

Application* View::application() const {
    const View* v = this;
    while (v->owner_ != nullptr) {
        v = v->owner_;
    }
    return dynamic_cast<Application*>(const_cast<View*>(v));
}

bool View::focused() const {
    // A view without an owner skips the loop and counts as focused.
    for (const View* v = this; v->owner_ != nullptr; v = v->owner_) {
        if (v->owner_->current() != v) {
            return false;
        }
    }
    return true;
}

bool View::focus() {
    if (!selectable_ || !visible_) {
        return false;
    }
    for (View* v = this; v->owner_ != nullptr; v = v->owner_) {
        v->owner_->setCurrent(v);
    }
    return true;
}

void View::handleEvent(Event&) {}

}  // namespace ui
