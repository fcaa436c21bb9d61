#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ui/view.h"

namespace ui {

// A view made of views. Children are kept in insertion order, which is the
// tab order and the drawing order (later ones on top). Keys and commands go
// to the current (focused) child first; a key it passes on is offered to the
// children that post-process keys (hot letters), topmost first. Mouse events go to the
// child under the pointer.
class Group : public View {
  public:
    explicit Group(const Rect& bounds);
    ~Group() override;

    // Inserts a view the group owns; returns it.
    template <class T>
    T* insert(std::unique_ptr<T> view) {
        T* raw = view.get();
        owned_.push_back(std::move(view));
        link(raw);
        return raw;
    }
    template <class T, class... Args>
    T* add(Args&&... args) {
        return insert(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Inserts a view owned by the caller (a dialog being executed, a splash).
    void insertView(View* view);
    // Takes the view out again; a view the group owns is destroyed.
    void remove(View* view);

    const std::vector<View*>& children() const { return children_; }
    View* current() const { return current_; }
    // Makes `view` (a child, or nullptr) the current one.
    void setCurrent(View* view);
    // Moves the focus to the next (or previous) selectable child, wrapping.
    bool focusNext(bool forward);
    // Focuses the first selectable child.
    void focusFirst();
    // The visible child under a screen position, topmost first.
    View* childAt(Point screen) const;

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;
    // Passes the change on to the current child, which gains or loses the
    // focus with the group (an input line selects its text again when its
    // dialog comes back to the front).
    void focusChanged(bool on) override;

    // The record of all children in insertion order.
    DataRecord getData() const;
    // Loads the record; throws std::invalid_argument when it does not fit.
    void setData(const DataRecord& record);
    void getData(DataRecord& record) const override;
    void setData(const DataRecord& record, std::size_t& next) override;

    // Modal state, used by whoever executes the group.
    void endModal(Command command);
    bool modalEnded() const { return ended_; }
    Command endCommand() const { return endCommand_; }
    bool modal() const { return modal_; }
    void beginModal();
    void leaveModal() { modal_ = false; }
    void modalEnding(Command command) override;

  protected:
    // Draws what lies under the children (background, frame of a window).
    virtual void drawBackground(Canvas&) const {}

  private:
    friend class View;
    void link(View* view);
    void unlink(View* view);
    void routeKey(Event& event);
    void routeMouse(Event& event);

    std::vector<View*> children_;
    std::vector<std::unique_ptr<View>> owned_;
    View* current_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    Command endCommand_ = cmNone;
};

}  // namespace ui
