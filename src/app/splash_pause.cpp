/*
 * Waits for a given time, either through a replaceable function shared by the whole process or by
 * putting the calling thread to sleep.
 */
#include "app/splash_pause.h"

#include <thread>
#include <utility>

namespace tambrilo {

namespace {
Sleeper splashSleeper;
}  // namespace

void setSplashSleeper(Sleeper sleeper) {
    splashSleeper = std::move(sleeper);
}

void splashPause(std::chrono::milliseconds duration) {
    // Calling an empty std::function would throw, hence the test.
    if (splashSleeper) {
        splashSleeper(duration);
    } else {
        std::this_thread::sleep_for(duration);
    }
}

}  // namespace tambrilo
