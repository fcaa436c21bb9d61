/*
 * Shows the earlier texts of an input line in a modal pick list and puts the chosen one back into
 * the line. A click, or Down while the linked line has the focus, leads to open(), which stores
 * the current text, copies the entries, places the window over the line and runs it. The store is
 * also fed when the surrounding dialog ends, so texts are remembered without the list having been
 * opened.
 */
#include "ui/history.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/history_store.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/scroll_bar.h"

namespace ui {

namespace {

constexpr int kMaxRows = 7;

// The pick list: a frame round a list of the entries, with a scroll bar on
// the right edge. Enter or a double click chooses (cmOK), Esc cancels.
class HistoryWindow : public Dialog {
  public:
    HistoryWindow(const Rect& bounds, std::vector<std::string> entries) : Dialog(bounds, "") {
        // The bar comes first because the list takes a pointer to it, and setItems() below already
        // updates it.
        auto* bar = add<ScrollBar>(Rect{width() - 1, 1, width(), height() - 1});
        list_ = add<StringListViewer>(Rect{1, 1, width() - 1, height() - 1}, 1, nullptr, bar);
        list_->setChooseCommand(cmOK);
        list_->setItems(std::move(entries));
        setCurrent(list_);
    }
    const StringListViewer* list() const { return list_; }

  private:
    StringListViewer* list_;
};

}  // namespace

History::History(const Rect& bounds, InputLine* link, int historyId)
    : View(bounds), link_(link), id_(historyId) {
    // The input line keeps the focus and passes Down on, so the button sees that key only through
    // post-processing.
    setPostProcess(true);
}

void History::draw(Canvas& canvas) const {
    const Attr a = canvas.attr(Role::HistoryIcon);
    canvas.fill(extent(), U' ', canvas.attr(Role::DialogText));
    canvas.put(0, 0, U'▐', canvas.attr(Role::InputArrow));
    canvas.put(1, 0, U'↓', a);
    canvas.put(2, 0, U'▌', canvas.attr(Role::InputArrow));
}

void History::handleEvent(Event& event) {
    const bool click = event.type == EventType::MouseDown;
    const bool key = event.isKey(kb::kDown) && link_ != nullptr && link_->focused();
    if (!click && !key) {
        return;
    }
    event.clear();
    open();
}

void History::modalEnding(Command command) {
    if (command != cmCancel && link_ != nullptr) {
        addHistory(id_, link_->text());
    }
}

bool History::open() {
    Application* app = application();
    if (app == nullptr || link_ == nullptr) {
        return false;
    }
    addHistory(id_, link_->text());
    // A copy, because the list window takes its entries over by move while the store keeps its
    // own.
    std::vector<std::string> entries = historyEntries(id_);

    // Over the line, from one column left of it to one right of the button.
    const Point desk = app->desktop()->origin();
    const Point line = link_->origin();
    const Point button = origin();
    // An empty history still gets one row, and 12 entries get 7 rows that scroll; the 2 added
    // below are the frame lines.
    const int rows = std::clamp(static_cast<int>(entries.size()), 1, kMaxRows);
    Rect r{line.x - 1 - desk.x, line.y - 1 - desk.y, button.x + width() + 1 - desk.x, 0};
    r.bottom = r.top + rows + 2;
    const int deskHeight = app->desktop()->height();
    if (r.bottom > deskHeight) {
        // Moves up by the overhang, but not past the top of the desktop: with height 23, top 18
        // and bottom 27 the move is max(-4, -18) = -4.
        r = r.moved(0, std::max(deskHeight - r.bottom, -r.top));
    }

    HistoryWindow window(r, std::move(entries));
    // The count is checked too, since an empty list has no item text to fetch.
    const bool chosen = app->execView(&window) == cmOK && window.list()->count() > 0;
    link_->focus();
    if (chosen) {
        link_->setText(window.list()->itemText(window.list()->focusedItem()));
    }
    return chosen;
}

}  // namespace ui
