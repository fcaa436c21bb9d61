/*
 * Shows a row of items and turns a matching key or a click into the item's command event. draw()
 * and itemAt() both lay out the list from shownItems(), the fixed items plus one the focused view
 * may offer, so their column sums must agree. translateKey() searches the fixed items alone and
 * leaves the offered item's key to the view. A note takes the room left over at the right.
 */
#include "ui/status_line.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/char_width.h"
#include "ui/hot_text.h"
#include "ui/status_hint.h"

namespace ui {

namespace {

// A cut note keeps at least this many cells, or it is left out.
constexpr int kLeastNoteCells = 8;

}  // namespace

StatusLine::StatusLine(const Rect& bounds, std::vector<StatusItem> items)
    : View(bounds), items_(std::move(items)) {}

bool StatusLine::translateKey(Event& event) const {
    if (event.type != EventType::KeyDown) {
        return false;
    }
    for (const StatusItem& item : items_) {
        // Key 0 marks an item without a key, and the first match wins. The event is rewritten in
        // place, so the caller goes on with a command instead of a key.
        if (item.key != 0 && item.key == event.keyCode) {
            event = Event::commandEvent(item.command, this);
            return true;
        }
    }
    return false;
}

std::vector<StatusItem> StatusLine::shownItems() const {
    std::vector<StatusItem> shown = items_;
    const Application* app = application();
    // The cast of a null pointer gives null, so without an application the fixed items stand
    // alone.
    if (const auto* hint = dynamic_cast<const StatusHint*>(app ? app->focusedLeaf() : nullptr)) {
        shown.push_back(hint->statusHint());
    }
    return shown;
}

int StatusLine::itemAt(Point screen) const {
    const Point p = toLocal(screen);
    if (p.y != 0) {
        return -1;
    }
    const std::vector<StatusItem> shown = shownItems();
    int x = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // One blank on either side belongs to the item, matching the steps in draw(): texts of 6
        // and 4 cells own columns 0 to 7 and 8 to 13.
        const int w = hotTextWidth(shown[i].text) + 2;
        if (p.x >= x && p.x < x + w) {
            return static_cast<int>(i);
        }
        x += w;
    }
    return -1;
}

void StatusLine::draw(Canvas& canvas) const {
    const Attr a = canvas.attr(Role::StatusNormal);
    const Attr hot = canvas.attr(Role::StatusHot);
    canvas.fill(extent(), U' ', a);
    int x = 0;
    for (const StatusItem& item : shownItems()) {
        x = canvas.hotText(x + 1, 0, item.text, a, hot) + 1;
    }
    drawNote(canvas, x);
}

void StatusLine::drawNote(Canvas& canvas, int itemsEnd) const {
    // One blank after the items and one at the right edge.
    const int room = width() - itemsEnd - 2;
    // A note of 5 cells needs room for all 5, while one of 30 is shown cut as soon as there is
    // room for 8.
    if (note_.empty() || room < std::min(kLeastNoteCells, textWidth(note_))) {
        return;
    }
    const std::string shown = fitEnd(note_, room);
    // In a width of 40, a note of 10 cells starts at column 29 and leaves column 39 blank.
    canvas.text(width() - 1 - textWidth(shown), 0, shown, canvas.attr(Role::StatusNormal));
}

void StatusLine::handleEvent(Event& event) {
    // A key that matches no item is left uncleared.
    if (event.type == EventType::KeyDown) {
        translateKey(event);
        return;
    }
    if (event.type != EventType::MouseDown) {
        return;
    }
    const int i = itemAt(event.mouse);
    if (i >= 0) {
        // The list is built again here; the index still fits because nothing in between moves the
        // focus.
        event = Event::commandEvent(shownItems()[static_cast<std::size_t>(i)].command, this);
    } else {
        event.clear();
    }
}

}  // namespace ui
