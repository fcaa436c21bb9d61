#pragma once

#include <sys/types.h>
#include <termios.h>

// Ctrl-C, kill and hang-up while our pgp works: the running GnuPG process is
// stopped, the terminal's echo is put back, and the command ends through its
// normal way out, so that no file is replaced and the working home is removed.

namespace pgp {

void installInterruptHandlers();
bool interrupted();
int interruptSignal();

// The GnuPG process to stop on an interrupt (0 for none).
void setRunningChild(pid_t pid);
// The terminal settings to restore on an interrupt while echo is off.
void setEchoRestore(int fd, const termios* saved);

}  // namespace pgp
