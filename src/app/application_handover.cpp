/*
 * Passes each handover step straight on to the application, keeping no state.
 */
#include "app/application_handover.h"

namespace tambrilo {

void ApplicationHandover::leave() {
    app_.suspend();
}

void ApplicationHandover::comeBack() {
    app_.resume();
}

void ApplicationHandover::redraw() {
    app_.redraw();
}

}  // namespace tambrilo
