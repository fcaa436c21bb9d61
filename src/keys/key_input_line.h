#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ui/input_line.h"
#include "ui/status_hint.h"

namespace tambrilo {

// Opens the key list for the focused key input line (F3, or a click on its
// status-line hint). In the shell's list of distinct codes (app/command_codes.cpp).
inline constexpr ui::Command cmPickKey = 140;

// An input line for user ids: F3 lists the keys of the keyring that
// `keyringFile` names at that moment and puts the chosen one in (see
// insertChosenKeys). A recipients line (`several`) takes marked keys and
// keeps its text. A note says why when nothing could be put in.
class TKeyInputLine : public ui::InputLine, public ui::StatusHint {
  public:
    TKeyInputLine(const ui::Rect& bounds, std::size_t capacity,
                  std::function<std::string()> keyringFile, bool several);

    void handleEvent(ui::Event& event) override;
    ui::StatusItem statusHint() const override;

    // Shows the key list modally; true when a key was put into the line.
    bool pickKey();

  private:
    std::function<std::string()> keyringFile_;
    bool several_;
};

}  // namespace tambrilo
