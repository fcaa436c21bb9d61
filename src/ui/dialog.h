#pragma once

#include <string_view>

#include "ui/window.h"

namespace ui {

class Button;

// A modal dialog. Esc and the close icon end it with cmCancel; cmOK,
// cmCancel, cmYes and cmNo end it and are consumed. Enter presses the
// focused button; on any other control (an input line, check boxes, radio
// buttons) that leaves it alone it presses the default button: the one made
// as such, else the Ok button. A dialog without either ignores it. Any other
// command is left in the event for a derived dialog's handler.
//
//     ui::Dialog d({13, 5, 67, 17}, "Directory setup");
//     auto* dir = d.add<ui::InputLine>(ui::Rect{2, 3, 38, 4}, 79);
//     d.add<ui::Label>(ui::Rect{2, 2, 30, 3}, "PGP directory:", dir);
//     d.add<ui::Button>(ui::Rect{42, 2, 52, 4}, "~O~k", ui::cmOK);
//     d.focusFirst();
//     d.setData({std::string("/usr/bin")});
//     if (app.execView(&d) == ui::cmOK) record = d.getData();
class Dialog : public Window {
  public:
    Dialog(const Rect& bounds, std::string_view title);

    void handleEvent(Event& event) override;
    // The button Enter presses when no button has the focus, or nullptr.
    Button* defaultButton() const;
    // True when `button` is drawn as the default one: it is the default
    // button and no other button has the focus.
    bool showsAsDefault(const Button& button) const;

    static bool endsDialog(Command command);
};

}  // namespace ui
