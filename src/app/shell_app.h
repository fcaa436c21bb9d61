#pragma once

#include <memory>

#include "app/command_table.h"
#include "app/shell_commands.h"
#include "ui/application.h"

namespace tambrilo {

class ApplicationHandover;

// The shell's application object: the menu bar, the status line, and the
// table that maps each command to the subsystem's entry point. It holds no
// shell state of its own; the settings and the dialog records live in their
// subsystems for the whole run.
class TShellApp : public ui::Application {
  public:
    TShellApp(ui::Backend& backend, int screenMode, CommandTable commands = shellCommands());
    ~TShellApp() override;

    // Commands of the table are carried out and cleared; others stay in the event.
    void handleEvent(ui::Event& event) override;
    void idle() override;

  protected:
    std::unique_ptr<ui::MenuBar> initMenuBar(const ui::Rect& bounds) override;
    std::unique_ptr<ui::StatusLine> initStatusLine(const ui::Rect& bounds) override;

  private:
    // Puts the keyring directory in use on the status line.
    void showKeyringDir();

    CommandTable commands_;
    // Registered with the runner while the application lives.
    std::unique_ptr<ApplicationHandover> handover_;
};

}  // namespace tambrilo
