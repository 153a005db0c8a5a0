#pragma once

#include <cstdint>
#include <functional>

// A caller-owned point in time, in performance-counter ticks.
using TimerMark = int64_t;

// Where a timer reads the time: a count of performance-counter ticks (PerformanceFrequency a
// second) that never goes back.
using TimerCounterSource = std::function<int64_t()>;

// The high-resolution clock: frame deltas for whoever ticks it, and marks for measuring spans.
class Timer {
public:
    Timer();

    // Restarts the time since start and the frame delta from now.
    void Start();
    // Measures the span since the last Start or Tick and adds it to the running totals.
    void Tick();
    // A tick of exactly this span, for a caller that drives the clock itself (replays, tests):
    // the frame delta becomes the span and the totals grow by it; the counter is not read.
    void TickBy(double seconds);

    double GetFrameTime() const { return frameDelta; }
    double GetTimeSinceStart() const { return timeSinceStart; }
    double GetTotalTime() const { return totalTime; }

    // Writes the current counter into the mark.
    void Mark(TimerMark& mark) const;
    // Seconds from the mark until now; the mark is unchanged.
    float SecondsSince(TimerMark mark) const;
    // Seconds from the mark until now; moves the mark to now.
    float Lap(TimerMark& mark) const;

    // Reads the time from the source from now on instead of the performance counter (a test
    // drives a clock so); an empty source goes back to the performance counter. The source
    // must not read less than the counter last read, or spans would run backwards.
    void SetCounterSource(TimerCounterSource source);

private:
    int64_t Now() const;

    double totalTime = 0.0;
    double timeSinceStart = 0.0;
    double frameDelta = 0.0;
    int64_t lastCounter = 0;
    int64_t frequency = 1;
    TimerCounterSource counterSource;
};
