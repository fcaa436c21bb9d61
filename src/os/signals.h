#pragma once

namespace os {

// The program's signal handling while it owns the terminal:
// - SIGTERM and SIGHUP give the terminal back (restoreTerminal(), whose
//   registered function must therefore be async-signal-safe) and then end
//   the program by the same signal (while a child runs, startChild passes
//   them on to it first);
// - SIGINT does nothing (a child program started later gets the default
//   back, since exec resets caught signals);
// - SIGWINCH writes one byte to the wake-up descriptor, so that a loop
//   blocked in poll() sees the resize;
// - an uncaught exception restores the terminal before the program aborts.
// Installing twice is harmless. Call it before ncurses starts, which then
// leaves these signals to us.
void installSignalHandlers();

// Gives the terminal back (restoreTerminal()) and ends the program by `sig`
// as its default disposition does. Async-signal-safe.
[[noreturn]] void endBySignal(int sig);

// The write end of the pipe that SIGWINCH wakes (non-blocking); -1 for none.
void setWakeDescriptor(int fd);

}  // namespace os
