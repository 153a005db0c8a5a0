/*
 * Turns counter ticks into seconds with the frequency read once at construction. Start and Tick
 * move the timer's own lastCounter, while marks belong to the caller and leave the timer
 * unchanged.
 */
#include "Utility/Timer.h"

#include <utility>

#include "Platform/Clock/Clock.h"

Timer::Timer() : lastCounter(Platform::PerformanceCounter()), frequency(Platform::PerformanceFrequency()) {}

void Timer::Start() {
    // totalTime is not reset with the other two, so it runs on across restarts.
    lastCounter = Now();
    timeSinceStart = 0.0;
    frameDelta = 0.0;
}

void Timer::Tick() {
    const int64_t now = Now();
    frameDelta = static_cast<double>(now - lastCounter) / static_cast<double>(frequency);
    timeSinceStart += frameDelta;
    totalTime += frameDelta;
    lastCounter = now;
}

void Timer::TickBy(double seconds) {
    frameDelta = seconds;
    timeSinceStart += seconds;
    totalTime += seconds;
}

void Timer::Mark(TimerMark& mark) const {
    mark = Now();
}

float Timer::SecondsSince(TimerMark mark) const {
    const int64_t now = Now();
    return static_cast<float>(static_cast<double>(now - mark) / static_cast<double>(frequency));
}

float Timer::Lap(TimerMark& mark) const {
    const int64_t now = Now();
    const float seconds = static_cast<float>(static_cast<double>(now - mark) / static_cast<double>(frequency));
    // The same reading ends this lap and begins the next, so no time is lost between consecutive
    // laps.
    mark = now;
    return seconds;
}

void Timer::SetCounterSource(TimerCounterSource source) {
    counterSource = std::move(source);
}

int64_t Timer::Now() const {
    return counterSource ? counterSource() : Platform::PerformanceCounter();
}
