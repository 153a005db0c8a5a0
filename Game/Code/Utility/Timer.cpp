#include "Utility/Timer.h"

#include "Platform/Clock/Clock.h"

Timer::Timer() : lastCounter(Platform::PerformanceCounter()), frequency(Platform::PerformanceFrequency()) {}

void Timer::Start() {
    lastCounter = Platform::PerformanceCounter();
    timeSinceStart = 0.0;
    frameDelta = 0.0;
}

void Timer::Tick() {
    const int64_t now = Platform::PerformanceCounter();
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
    mark = Platform::PerformanceCounter();
}

float Timer::SecondsSince(TimerMark mark) const {
    const int64_t now = Platform::PerformanceCounter();
    return static_cast<float>(static_cast<double>(now - mark) / static_cast<double>(frequency));
}

float Timer::Lap(TimerMark& mark) const {
    const int64_t now = Platform::PerformanceCounter();
    const float seconds = static_cast<float>(static_cast<double>(now - mark) / static_cast<double>(frequency));
    mark = now;
    return seconds;
}
