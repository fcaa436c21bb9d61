#include "run/screen_handover.h"

namespace tambrilo {
namespace {

ScreenHandover* screenHandover = nullptr;
os::PlainConsole* runnerConsole = nullptr;

}  // namespace

void SetScreenHandover(ScreenHandover* handover) {
    screenHandover = handover;
}

void SetRunnerConsole(os::PlainConsole* console) {
    runnerConsole = console;
}

os::PlainConsole& RunnerConsole() {
    return runnerConsole != nullptr ? *runnerConsole : os::StandardConsole();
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

void RedrawApplication() {
    if (screenHandover != nullptr) {
        screenHandover->redraw();
    }
}

void FlushKeyboard() {
    RunnerConsole().flushKeyboard();
}

}  // namespace tambrilo
