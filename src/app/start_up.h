#pragma once

#include <cstdint>

#include "app/splash_pause.h"
#include "ui/backend.h"

// The program's start-up and shut-down around the application's event loop.

namespace tambrilo {

// True until the start-up greeting has been shown; ShowAbout reads it.
extern bool StartingUp;

// The swap targets the spawner is prepared with for a SwapMode value.
unsigned swapTargetMask(std::uint16_t swapMode);

// Everything after the terminal checks, on `backend`: the settings, the
// display type, the spawner, the application with its set-up check and
// greeting (paused by `sleeper`; empty: the real clock), the event loop and
// the shut-down. Returns the exit code.
int runShell(ui::Backend& backend, Sleeper sleeper = {});

}  // namespace tambrilo
