#pragma once

#include <string>
#include <string_view>

#include "ui/application.h"
#include "ui/cluster.h"
#include "ui/dialog.h"

namespace tambrilo {

// A user id and a keyring: the dialog of the simple key commands, and of the
// key extraction. It opens empty with the public keyring selected, the focus
// on the user-id line.
class TKeyUserIdDialog : public ui::Dialog {
  public:
    explicit TKeyUserIdDialog(std::string_view title);

  private:
    ui::RadioButtons* keyring_ = nullptr;
};

// Asks for a user id and a keyring and runs PGP with `option` on them. The
// answers go into KeyUserIdData, however the dialog closed.
void KeyUserIdDialog(ui::Application& app, const std::string& title, const std::string& option);

}  // namespace tambrilo
