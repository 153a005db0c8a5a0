#pragma once

#include <cstdint>

// The high-resolution counter every timer of the engine reads: a monotonic tick count and the
// number of ticks per second.
namespace Platform {

// Current value of the monotonic counter.
int64_t PerformanceCounter();

// Counter ticks per second; constant for the life of the process.
int64_t PerformanceFrequency();

// Blocks the calling thread for at least the given number of milliseconds.
void SleepMilliseconds(unsigned milliseconds);

}  // namespace Platform
