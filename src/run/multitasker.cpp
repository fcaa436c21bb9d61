#include "run/multitasker.h"

namespace tambrilo {

bool MultitaskerPresent() {
    return false;
}

// Nothing to give back: no multitasker runs beside the shell here, and the
// event loop's blocking wait already leaves the CPU to others.
void GiveUpTimeSlice() {}

}  // namespace tambrilo
