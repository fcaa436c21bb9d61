#pragma once

// The courtesy to a multitasker while the shell is idle. No multitasker of
// that kind runs beside the shell on this system: the event loop blocks until
// input arrives instead, so an idle shell uses no CPU.

namespace tambrilo {

// Whether a multitasker that wants idle time given back is running; checked
// anew at every call. Always false here.
bool MultitaskerPresent();

// Gives the rest of the time slice to the multitasker when one is present.
void GiveUpTimeSlice();

}  // namespace tambrilo
