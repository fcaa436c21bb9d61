/*
 * Routes the runner's screen and keyboard calls through two registered pointers, neither of them
 * owned here, so a registered object must outlive its use or be replaced by nullptr first; with no
 * handover registered the three screen calls do nothing.
 */
#include "run/screen_handover.h"

namespace tambrilo {
namespace {

ScreenHandover* screenHandover = nullptr;
os::PlainConsole* consoleInUse = nullptr;

}  // namespace

void setScreenHandover(ScreenHandover* handover) {
    screenHandover = handover;
}

void setRunnerConsole(os::PlainConsole* console) {
    consoleInUse = console;
}

os::PlainConsole& runnerConsole() {
    return consoleInUse != nullptr ? *consoleInUse : os::standardConsole();
}

void SaveScreen() {
    if (screenHandover != nullptr) {
        screenHandover->leave();
    }
}

void RestoreScreen() {
    if (screenHandover != nullptr) {
        screenHandover->comeBack();
    }
}

void redrawApplication() {
    if (screenHandover != nullptr) {
        screenHandover->redraw();
    }
}

void FlushKeyboard() {
    runnerConsole().flushKeyboard();
}

}  // namespace tambrilo
