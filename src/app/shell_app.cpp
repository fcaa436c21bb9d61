/*
 * Joins the windowing layer's event handling to the shell's command table. The constructor stores
 * the table, has the screen parts built through the overridden builders and registers the handover
 * object. After that an event goes through the base class first, and a command still left in it is
 * looked up in the table and carried out.
 */
#include "app/shell_app.h"

#include <utility>

#include "app/application_handover.h"
#include "app/shell_menus.h"
#include "run/multitasker.h"
#include "settings/key_directory.h"
#include "settings/settings.h"

namespace tambrilo {

TShellApp::TShellApp(ui::Backend& backend, int screenMode, CommandTable commands)
    : Application(backend, screenMode),
      commands_(std::move(commands)),
      handover_(std::make_unique<ApplicationHandover>(*this)) {
    // Builds the status line and the menu bar now, with this class's builders.
    initialise();
    setScreenHandover(handover_.get());
    showKeyringDir();
}

TShellApp::~TShellApp() {
    // Unregisters while handover_ still exists; members are destroyed only after this body, so the
    // registered pointer does not outlive its object.
    setScreenHandover(nullptr);
}

std::unique_ptr<ui::MenuBar> TShellApp::initMenuBar(const ui::Rect& bounds) {
    return std::make_unique<ui::MenuBar>(bounds, shellMenus());
}

std::unique_ptr<ui::StatusLine> TShellApp::initStatusLine(const ui::Rect& bounds) {
    return std::make_unique<ui::StatusLine>(bounds, shellStatusItems());
}

void TShellApp::handleEvent(ui::Event& event) {
    Application::handleEvent(event);
    if (event.type != ui::EventType::Command) {
        return;
    }
    // The first entry with the command's code wins; without a match the event is left as it is.
    for (const CommandEntry& entry : commands_) {
        if (entry.command == event.command) {
            entry.action(*this);
            event.clear();
            showKeyringDir();  // the directory setup may have changed it
            return;
        }
    }
}

void TShellApp::showKeyringDir() {
    if (ui::StatusLine* status = statusLine()) {
        status->setNote(keyDirInWords(keyringDirInUse()));
    }
}

void TShellApp::idle() {
    Application::idle();
    GiveUpTimeSlice();
}

}  // namespace tambrilo
