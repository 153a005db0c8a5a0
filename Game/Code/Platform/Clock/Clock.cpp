/*
 * Reads the standard library's steady clock as a count of nanoseconds and sleeps through its
 * threads, so two counter readings 1000000000 apart are one second apart.
 */
#include "Platform/Clock/Clock.h"

#include <chrono>
#include <thread>

namespace Platform {

int64_t PerformanceCounter() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
}

int64_t PerformanceFrequency() {
    return 1000000000;  // the counter counts nanoseconds
}

void SleepMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace Platform
