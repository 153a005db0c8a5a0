#pragma once

#include <cmath>
#include <cstdint>

#include "Platform/Clock/Clock.h"
#include "Utility/Timer.h"

// A performance counter the test moves by hand: a timer driven by it sees only the time the
// test lets pass, so spans are exact and no test waits for real time. It must outlive the
// timers it drives.
class DrivenClock {
public:
    DrivenClock() = default;
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;

    // The timer reads this clock from now on, starting where the real counter stands, so that
    // no span the timer measures runs back.
    void Drive(Timer& timer) {
        counter = Platform::PerformanceCounter();
        timer.SetCounterSource([this] { return counter; });
    }

    // Moves the clock on by the seconds, rounded up to whole counter ticks, so that a span of
    // at least that length has always passed.
    void Advance(double seconds) {
        counter += static_cast<int64_t>(std::ceil(seconds * static_cast<double>(Platform::PerformanceFrequency())));
    }

private:
    int64_t counter = 0;
};
