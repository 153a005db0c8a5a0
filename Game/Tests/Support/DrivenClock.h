#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "Platform/Clock/Clock.h"
#include "Utility/Timer.h"

// A performance counter the test moves by hand: a timer driven by it sees only the time the
// test lets pass, so spans are exact and no test waits for real time. It must outlive the
// timers it drives. A timer read on another thread may read it while the test moves it.
class DrivenClock {
public:
    DrivenClock() = default;
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;

    // The timer reads this clock from now on, starting where the real counter stands (or later,
    // when the clock already drives another timer and has moved on), so that no span the timer
    // measures runs back.
    void Drive(Timer& timer) {
        const int64_t now = Platform::PerformanceCounter();
        if (counter.load() < now) {
            counter = now;
        }
        timer.SetCounterSource([this] {
            ++reads;
            return counter.load();
        });
    }

    // Moves the clock on by the seconds, rounded up to whole counter ticks, so that a span of
    // at least that length has always passed.
    void Advance(double seconds) {
        counter += static_cast<int64_t>(std::ceil(seconds * static_cast<double>(Platform::PerformanceFrequency())));
    }

    // How often the timers it drives have read it: a test that drives a worker's timer waits for
    // the worker's first reads (the marks it starts from) before it moves the clock.
    int GetReadCount() const { return reads.load(); }

private:
    std::atomic<int64_t> counter{0};
    std::atomic<int> reads{0};
};
