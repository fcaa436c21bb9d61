#pragma once

#include <string>
#include <string_view>

#include "ui/group.h"

namespace ui {

// The border of a window with its title and, at the top left, the close
// icon [■]; a click on the icon sends cmClose.
class Frame : public View {
  public:
    explicit Frame(const Rect& bounds);
    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;

    // Columns of the close icon on the top row.
    static constexpr int kIconLeft = 2;
    static constexpr int kIconRight = 5;
};

// A framed group with a title. Tab and Shift-Tab move the focus among its
// selectable controls; cmClose ends it when it runs modally.
class Window : public Group {
  public:
    Window(const Rect& bounds, std::string_view title);

    const std::string& title() const { return title_; }
    void setTitle(std::string_view title) { title_ = title; }
    Frame* frame() const { return frame_; }

    // A centred window is placed in the middle of its owner when it is
    // inserted for execution and again when the screen changes size.
    bool centred() const { return centred_; }
    void setCentred(bool on) { centred_ = on; }
    void centreIn(const Rect& ownerExtent);

    void setBounds(const Rect& bounds) override;
    void handleEvent(Event& event) override;

  protected:
    void drawBackground(Canvas& canvas) const override;

  private:
    std::string title_;
    Frame* frame_ = nullptr;
    bool centred_ = false;
};

}  // namespace ui
