#pragma once

#include "os/plain_console.h"

// How the runner hands the terminal to a child program and takes it back.
// The application registers its windowing layer once; tests register fakes.

namespace tambrilo {

class ScreenHandover {
  public:
    virtual ~ScreenHandover() = default;
    // Mouse off, a copy of the screen kept, the terminal back in its normal
    // mode and cleared.
    virtual void leave() = 0;
    // The terminal taken back, the kept copy shown again, the mouse on.
    virtual void comeBack() = 0;
    // Every view of the application drawn anew.
    virtual void redraw() = 0;
};

// nullptr: no windowing layer to hand over from.
void setScreenHandover(ScreenHandover* handover);
// nullptr: the console on standard input and output.
void setRunnerConsole(os::PlainConsole* console);
os::PlainConsole& runnerConsole();

// Keeps a copy of the screen and hands the terminal over.
void SaveScreen();
// Takes the terminal back and shows the kept copy.
void RestoreScreen();
void redrawApplication();
// Discards every pending key press.
void FlushKeyboard();

}  // namespace tambrilo
