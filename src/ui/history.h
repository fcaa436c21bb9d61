#pragma once

#include "ui/view.h"

namespace ui {

class InputLine;

// The small button beside an input line that opens its history: a click on
// it, or Down while the line has the focus, shows the pick list of the
// history id; choosing an entry puts it into the line. When the dialog ends
// with anything but cmCancel, the line's text is added to the history.
class History : public View {
  public:
    History(const Rect& bounds, InputLine* link, int historyId);

    InputLine* link() const { return link_; }
    int historyId() const { return id_; }

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;
    void modalEnding(Command command) override;

    // Shows the pick list modally; true when an entry was chosen.
    bool open();

  private:
    InputLine* link_;
    int id_;
};

}  // namespace ui
