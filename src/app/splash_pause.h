#pragma once

#include <chrono>
#include <functional>

// How long the start-up greeting stays: a pause that reads no input, so keys
// typed meanwhile wait in the terminal for the event loop. Tests put a fake
// clock in its place.

namespace tambrilo {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// An empty function puts the real pause back.
void setSplashSleeper(Sleeper sleeper);
void splashPause(std::chrono::milliseconds duration);

}  // namespace tambrilo
