#pragma once

#include <string>
#include <string_view>

#include "ui/view.h"

namespace ui {

// A push button two rows high: its face with a shadow below and to the
// right. Pressed by Enter or Space while focused, by its hot letter (Alt, or
// plain when the focused control does not take it) or a click; pressing
// turns the event into the button's command (info: the button). A dialog's
// default button (dialog.h) has a face of its own.
class Button : public View {
  public:
    Button(const Rect& bounds, std::string_view title, Command command, bool isDefault = false);

    const std::string& title() const { return title_; }
    Command command() const { return command_; }
    // Made as the default button; a dialog's Ok button is its default too.
    bool isDefault() const { return default_; }

    // Turns `event` into this button's command.
    void press(Event& event) const;

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;

  private:
    std::string title_;
    Command command_;
    bool default_;
};

}  // namespace ui
