#pragma once

// Every way out of the program puts the terminal back as it was found. The
// windowing layer registers how to do that while it owns the terminal; fatal
// errors and the SIGTERM/SIGHUP handler call restoreTerminal() before ending.

namespace os {

using RestoreFunction = void (*)();

// Registers (or, with nullptr, clears) the function that gives the terminal back.
void setTerminalRestorer(RestoreFunction restore);
// The same, giving back the function registered before, so that a short-lived
// owner of the terminal can put it back when it is done.
RestoreFunction exchangeTerminalRestorer(RestoreFunction restore);
// Calls the registered function once; safe to call when none is registered.
void restoreTerminal();

}  // namespace os
