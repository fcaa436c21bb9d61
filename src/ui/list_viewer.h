#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ui/view.h"

namespace ui {

class ScrollBar;

// A list of items in one or more columns (column by column). Only the rows
// in view are drawn and every move is O(1), so long lists stay quick.
// Keys: Up, Down, Left and Right (a column), PgUp, PgDn, Home, End, Enter
// (choose); mouse: click focuses, double click chooses, wheel scrolls.
// Choosing turns the event into chooseCommand() when one is set.
class ListViewer : public View {
  public:
    ListViewer(const Rect& bounds, int columns, ScrollBar* hScroll, ScrollBar* vScroll);

    virtual std::size_t count() const = 0;
    virtual std::string itemText(std::size_t item) const = 0;

    std::size_t focusedItem() const { return focused_; }
    std::size_t topItem() const { return top_; }
    // Moves the focus (clamped) and brings the item into view.
    void focusItem(std::size_t item);
    // Call after the items changed: clamps the focus, updates the scroll bars.
    void itemsChanged();

    void setChooseCommand(Command command) { choose_ = command; }
    Command chooseCommand() const { return choose_; }
    // Called on every change of the focused item (and the callback after it).
    virtual void focusedChanged(std::size_t) {}
    std::function<void(std::size_t)> onFocusChanged;

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;

  protected:
    // What choosing does; the default turns the event into chooseCommand().
    virtual void chooseItem(std::size_t item, Event& event);

  private:
    int rows() const { return height(); }
    std::size_t perPage() const {
        return static_cast<std::size_t>(rows()) * static_cast<std::size_t>(columns_);
    }
    int columnWidth() const { return width() / columns_; }
    bool moveKey(KeyCode key);
    void moveBy(long delta);
    void updateScrollBars();
    void bringIntoView();
    void tellFocus();
    long itemAt(Point local) const;

    int columns_;
    ScrollBar* hScroll_;
    ScrollBar* vScroll_;
    std::size_t focused_ = 0;
    std::size_t top_ = 0;
    Command choose_ = cmNone;
};

// A list viewer over a vector of texts.
class StringListViewer : public ListViewer {
  public:
    using ListViewer::ListViewer;
    void setItems(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }
    std::size_t count() const override { return items_.size(); }
    std::string itemText(std::size_t item) const override { return items_[item]; }

  private:
    std::vector<std::string> items_;
};

}  // namespace ui
