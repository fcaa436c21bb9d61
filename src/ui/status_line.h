#pragma once

#include <string>
#include <vector>

#include "ui/view.h"

namespace ui {

struct StatusItem {
    std::string text;  // "~Alt-X~ Exit": the part between "~" is highlighted
    KeyCode key = 0;
    Command command = cmNone;
};

// The status line on the bottom row. An item's key or a click on it turns
// the event into the item's command; whoever runs the loop decides where
// the command goes (inside a dialog only the dialog sees it). The focused
// view's hint (StatusHint) is shown after the items. A note (the keyring
// directory in use) stands at the right end where the room behind the items
// and the hint allows: whole, else its end cut at a whole character and
// marked, else not at all.
class StatusLine : public View {
  public:
    StatusLine(const Rect& bounds, std::vector<StatusItem> items);
    const std::vector<StatusItem>& items() const { return items_; }
    void setNote(std::string note) { note_ = std::move(note); }
    const std::string& note() const { return note_; }

    // Turns a key of an item into its command; false when no item has it.
    bool translateKey(Event& event) const;
    // The item under a screen position, or -1.
    int itemAt(Point screen) const;

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;

  private:
    // The items and the focused view's hint, in the order they are drawn.
    std::vector<StatusItem> shownItems() const;
    void drawNote(Canvas& canvas, int itemsEnd) const;

    std::vector<StatusItem> items_;
    std::string note_;
};

}  // namespace ui
