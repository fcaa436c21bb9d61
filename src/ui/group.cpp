/*
 * Holds child views in insertion order and passes drawing, events, focus and data on to them. That
 * order is the drawing order, so the last view lies on top and the mouse search runs backwards; it
 * is also the order of the fields in a data record. children_ lists the views, owned_ keeps those
 * the group destroys, and current_ is the child keys go to first, or null. Handlers change the
 * event in place, and its type decides whether it goes on.
 */
#include "ui/group.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

Group::Group(const Rect& bounds) : View(bounds) {}

Group::~Group() {
    // A view the group does not own may outlive it and must not keep a pointer to it.
    for (View* v : children_) {
        v->owner_ = nullptr;
    }
    children_.clear();
    current_ = nullptr;
    owned_.clear();
}

void Group::link(View* view) {
    // A view has one owner at a time; linking it again to the same group moves it to the top.
    if (view->owner_ != nullptr) {
        view->owner_->unlink(view);
    }
    view->owner_ = this;
    children_.push_back(view);
}

void Group::unlink(View* view) {
    const auto it = std::find(children_.begin(), children_.end(), view);
    if (it == children_.end()) {
        return;
    }
    children_.erase(it);
    view->owner_ = nullptr;
    if (current_ == view) {
        current_ = nullptr;
    }
}

void Group::insertView(View* view) {
    link(view);
}

void Group::remove(View* view) {
    // Taken out of the list first, as erasing from owned_ destroys the view. A view not owned here
    // is only detached.
    unlink(view);
    const auto it =
        std::find_if(owned_.begin(), owned_.end(),
                     [view](const std::unique_ptr<View>& p) { return p.get() == view; });
    if (it != owned_.end()) {
        owned_.erase(it);
    }
}

void Group::setCurrent(View* view) {
    if (view == current_) {
        return;
    }
    View* old = current_;
    // Set before the calls below, so that a view reacting to them finds the new current_.
    current_ = view;
    if (old != nullptr) {
        old->focusChanged(false);
    }
    if (view != nullptr) {
        view->focusChanged(true);
    }
}

void Group::focusChanged(bool on) {
    if (current_ != nullptr) {
        current_->focusChanged(on);
    }
}

bool Group::focusNext(bool forward) {
    const auto n = static_cast<long>(children_.size());
    if (n == 0) {
        return false;
    }
    long start = -1;
    const auto it = std::find(children_.begin(), children_.end(), current_);
    if (it != children_.end()) {
        start = it - children_.begin();
    }
    for (long step = 1; step <= n; ++step) {
        // With 4 children, going back from 0 gives (0 - 1) % 4 = -1, and adding 4 makes it 3.
        // Without a current view the walk starts just outside the list, so forward tries 0 first
        // and backward tries 3. The last step comes round to the current view itself.
        const long base = start < 0 ? (forward ? -1 : n) : start;
        const long i = ((base + (forward ? step : -step)) % n + n) % n;
        View* v = children_[static_cast<std::size_t>(i)];
        if (v->selectable() && v->visible()) {
            setCurrent(v);
            return true;
        }
    }
    return false;
}

void Group::focusFirst() {
    for (View* v : children_) {
        if (v->selectable() && v->visible()) {
            setCurrent(v);
            return;
        }
    }
}

View* Group::childAt(Point screen) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if ((*it)->visible() && (*it)->containsScreen(screen)) {
            return *it;
        }
    }
    return nullptr;
}

void Group::draw(Canvas& canvas) const {
    drawBackground(canvas);
    for (const View* v : children_) {
        if (!v->visible()) {
            continue;
        }
        Canvas part = canvas.sub(v->bounds());
        v->draw(part);
        if (v->shadow()) {
            const Rect& b = v->bounds();
            // For bounds {2, 1, 12, 5} the strips are {12, 2, 14, 6} and {4, 5, 12, 6}: two
            // columns at the right and one row below, meeting at the corner without overlap.
            canvas.shadow({b.right, b.top + 1, b.right + 2, b.bottom + 1});
            canvas.shadow({b.left + 2, b.bottom, b.right, b.bottom + 1});
        }
    }
}

void Group::routeKey(Event& event) {
    if (current_ != nullptr && current_->visible()) {
        current_->handleEvent(event);
    }
    // The topmost (latest inserted) view sees a passed-on key first, so when
    // a label and a button share a hot letter, the button takes it.
    const std::vector<View*> views(children_.rbegin(), children_.rend());
    // The walk uses a copy of the list, since a handler may insert or remove views. It stops once
    // a view has cleared the key or turned it into a command.
    for (View* v : views) {
        if (event.type != EventType::KeyDown) {
            return;
        }
        if (v != current_ && v->postProcess() && v->visible()) {
            v->handleEvent(event);
        }
    }
}

void Group::routeMouse(Event& event) {
    View* v = childAt(event.mouse);
    if (v == nullptr) {
        return;
    }
    if (event.type == EventType::MouseDown && v->selectable()) {
        // The focus moves before the press is delivered, so the view handles it as the current
        // one.
        setCurrent(v);
    }
    v->handleEvent(event);
}

void Group::handleEvent(Event& event) {
    switch (event.type) {
        case EventType::KeyDown:
            routeKey(event);
            break;
        case EventType::Command:
            if (current_ != nullptr) {
                current_->handleEvent(event);
            }
            break;
        case EventType::MouseDown:
        case EventType::MouseUp:
        case EventType::MouseMove:
        case EventType::MouseWheel:
            routeMouse(event);
            break;
        default:
            break;
    }
}

DataRecord Group::getData() const {
    DataRecord record;
    getData(record);
    return record;
}

void Group::getData(DataRecord& record) const {
    for (const View* v : children_) {
        v->getData(record);
    }
}

void Group::setData(const DataRecord& record) {
    std::size_t next = 0;
    setData(record, next);
    // The fields have been handed out by now; the exception reports the surplus and undoes
    // nothing.
    if (next != record.size()) {
        throw std::invalid_argument("data record: too many fields");
    }
}

void Group::setData(const DataRecord& record, std::size_t& next) {
    for (View* v : children_) {
        v->setData(record, next);
    }
}

void Group::beginModal() {
    modal_ = true;
    ended_ = false;
    endCommand_ = cmNone;
}

void Group::modalEnding(Command command) {
    for (View* v : children_) {
        v->modalEnding(command);
    }
}

void Group::endModal(Command command) {
    // The children hear of the ending while ended_ is not yet set.
    modalEnding(command);
    ended_ = true;
    endCommand_ = command;
}

}  // namespace ui
