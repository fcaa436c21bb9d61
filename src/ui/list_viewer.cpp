/*
 * Shows items in one or more columns, filled downwards, and tracks one focused item and the first
 * item shown. Keys, wheel, clicks and scroll bars all end in focusItem(), which limits the index,
 * scrolls the item into view, updates the bars and reports a change. Choosing an item turns the
 * event into a command for the views around the list. When the items themselves change,
 * itemsChanged() has to run so that focus and scroll position fit the new count.
 */
#include "ui/list_viewer.h"

#include <algorithm>

#include "ui/char_width.h"
#include "ui/scroll_bar.h"

namespace ui {

ListViewer::ListViewer(const Rect& bounds, int columns, ScrollBar* hScroll, ScrollBar* vScroll)
    : View(bounds), columns_(std::max(columns, 1)), hScroll_(hScroll), vScroll_(vScroll) {
    setSelectable(true);
    for (ScrollBar* bar : {hScroll_, vScroll_}) {
        if (bar != nullptr) {
            // The bars hold item indexes, so their value can be used directly as the item to
            // focus. The callback captures this list, which must therefore outlive any change of
            // the bars.
            bar->onChange = [this](int v) { focusItem(static_cast<std::size_t>(v)); };
        }
    }
}

void ListViewer::bringIntoView() {
    // At least 1, because the column is found by a division by the row count.
    const auto r = static_cast<std::size_t>(std::max(rows(), 1));
    if (columns_ == 1) {
        if (focused_ < top_) {
            top_ = focused_;
        }
        if (focused_ >= top_ + r) {
            top_ = focused_ - r + 1;
        }
    } else {
        // Several columns scroll by whole columns.
        const std::size_t column = focused_ - focused_ % r;
        if (focused_ < top_) {
            top_ = column;
        }
        if (focused_ >= top_ + perPage()) {
            // Makes the focused item's column the last one shown: with 5 rows and 3 columns, item
            // 17 lies in the column starting at 15, so top_ becomes 15 - 10 = 5.
            top_ = column - r * static_cast<std::size_t>(columns_ - 1);
        }
    }
    updateScrollBars();
}

void ListViewer::tellFocus() {
    focusedChanged(focused_);
    if (onFocusChanged) {
        onFocusChanged(focused_);
    }
}

void ListViewer::focusItem(std::size_t item) {
    const std::size_t n = count();
    item = n == 0 ? 0 : std::min(item, n - 1);
    const bool changed = item != focused_;
    focused_ = item;
    // Done even when the focus stays put, so the bars are set back to the index actually in use
    // after a request beyond the end.
    bringIntoView();
    if (changed && n > 0) {
        tellFocus();
    }
}

void ListViewer::itemsChanged() {
    const std::size_t n = count();
    focused_ = n == 0 ? 0 : std::min(focused_, n - 1);
    if (top_ > focused_) {
        top_ = focused_;
    }
    bringIntoView();
    // Reported even when the index is the same, as another item may now stand there.
    if (n > 0) {
        tellFocus();
    }
}

void ListViewer::updateScrollBars() {
    // The empty case is separate because count() is unsigned and 0 - 1 would wrap.
    const int last = count() == 0 ? 0 : static_cast<int>(count() - 1);
    const int value = static_cast<int>(focused_);
    if (vScroll_ != nullptr) {
        vScroll_->setParams(value, last, std::max(rows() - 1, 1));
    }
    if (hScroll_ != nullptr) {
        hScroll_->setParams(value, last, std::max(rows(), 1));
    }
}

void ListViewer::draw(Canvas& canvas) const {
    const Attr normal = canvas.attr(Role::ListNormal);
    const Attr current = canvas.attr(focused() ? Role::ListFocused : Role::ListCurrent);
    canvas.fill(extent(), U' ', normal);
    const std::size_t n = count();
    if (n == 0) {
        canvas.text(1, 0, "<empty>", normal);
        return;
    }
    const int cw = columnWidth();
    for (int c = 0; c < columns_; ++c) {
        const int x0 = c * cw;
        const bool lastColumn = c == columns_ - 1;
        // Every column but the last gives up its final cell to the divider; the last runs to the
        // view's edge and takes any cells left over.
        const int right = lastColumn ? width() : x0 + cw - 1;
        for (int r = 0; r < rows(); ++r) {
            // Items run down each column first: with top_ 0 and 5 rows, column 1, row 2 holds item
            // 7.
            const std::size_t i = top_ + static_cast<std::size_t>(c * rows() + r);
            if (i < n) {
                const Attr a = i == focused_ ? current : normal;
                Canvas cell = canvas.sub({x0, r, right, r + 1});
                cell.fill({0, 0, right - x0, 1}, U' ', a);
                cell.text(1, 0, fitStart(itemText(i), right - x0 - 1), a);
            }
            if (!lastColumn) {
                canvas.put(right, r, U'│', canvas.attr(Role::ListDivider));
            }
        }
    }
}

long ListViewer::itemAt(Point local) const {
    if (!extent().contains(local)) {
        return -1;
    }
    // Cells left over at the right edge count as part of the last column, and the width is kept
    // from being a zero divisor.
    const int c = std::min(local.x / std::max(columnWidth(), 1), columns_ - 1);
    const std::size_t i = top_ + static_cast<std::size_t>(c * rows() + local.y);
    return i < count() ? static_cast<long>(i) : -1;
}

void ListViewer::moveBy(long delta) {
    const std::size_t n = count();
    if (n == 0) {
        return;
    }
    // Computed in signed numbers so that a step up from item 0 stops at 0 instead of wrapping.
    const long target =
        std::clamp(static_cast<long>(focused_) + delta, 0L, static_cast<long>(n - 1));
    focusItem(static_cast<std::size_t>(target));
}

bool ListViewer::moveKey(KeyCode key) {
    const long r = rows();
    const long page = static_cast<long>(perPage());
    switch (key) {
        case kb::kUp:
            moveBy(-1);
            return true;
        case kb::kDown:
            moveBy(1);
            return true;
        case kb::kLeft:
        case kb::kRight:
            if (columns_ == 1) {
                // With a single column, Left and Right stay uncleared and can serve another view.
                return false;
            }
            // One column sideways is a full column of items, which keeps the row unless the move
            // hits an end of the list.
            moveBy(key == kb::kLeft ? -r : r);
            return true;
        case kb::kPgUp:
        case kb::kPgDn:
            moveBy(key == kb::kPgUp ? -page : page);
            return true;
        case kb::kHome:
        case kb::kCtrlPgUp:
            focusItem(0);
            return true;
        case kb::kEnd:
        case kb::kCtrlPgDn:
            if (count() > 0) {
                focusItem(count() - 1);
            }
            return true;
        default:
            return false;
    }
}

void ListViewer::chooseItem(std::size_t, Event& event) {
    if (choose_ != cmNone) {
        event = Event::commandEvent(choose_, this);
    }
}

void ListViewer::handleEvent(Event& event) {
    switch (event.type) {
        case EventType::MouseDown: {
            const long i = itemAt(toLocal(event.mouse));
            if (i < 0) {
                event.clear();
                return;
            }
            focusItem(static_cast<std::size_t>(i));
            const bool twice = event.doubleClick;
            event.clear();
            if (twice) {
                // The click is cleared first, because chooseItem() writes its command into the
                // same event and a later clear would erase it.
                chooseItem(focused_, event);
            }
            return;
        }
        case EventType::MouseWheel:
            // One notch scrolls a whole column, or three items when there is only one column.
            moveBy(static_cast<long>(event.wheel) * (columns_ > 1 ? rows() : 3));
            event.clear();
            return;
        case EventType::KeyDown:
            if (!focused()) {
                return;
            }
            if (moveKey(event.keyCode)) {
                event.clear();
            } else if (event.keyCode == kb::kEnter && count() > 0) {
                // Enter is not cleared here: chooseItem() replaces it by the command, or leaves it
                // as it is when the command is cmNone.
                chooseItem(focused_, event);
            }
            return;
        default:
            return;
    }
}

void StringListViewer::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // Must follow the move, since the focus is limited by the new count.
    itemsChanged();
}

}  // namespace ui
