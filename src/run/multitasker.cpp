#include "run/multitasker.h"

namespace tambrilo {

bool MultitaskerPresent() {
    return false;
}

void GiveUpTimeSlice() {
    if (MultitaskerPresent()) {
        // There is no multitasker to give the slice to on this system; the
        // event loop's blocking wait already leaves the CPU to others.
    }
}

}  // namespace tambrilo
