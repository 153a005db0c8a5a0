/*
 * Tests Timer in two ways: against the real steady clock, where results can only be bounded, and
 * against a counter the test moves itself, where they are known beforehand. For the real clock,
 * Around wraps a timer call in two clock readings, and ExpectSpanBetween turns two such brackets
 * into the shortest and longest span the timer may report. LetPass puts a known minimum of time
 * between the calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Clock/Clock.h"
#include "Utility/Timer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The timer reads the same steady clock: a span it measures lies between the spans the test
// reads just inside and just outside the calls that bound it, however loaded the machine is.
struct Bracket {
    Clock::time_point before;
    Clock::time_point after;
};

// The moment at which the call reads the clock is unknown, but it lies between the two readings.
template <typename Call>
Bracket Around(Call call) {
    const Clock::time_point before = Clock::now();
    call();
    return {before, Clock::now()};
}

double Seconds(Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

// The float results carry about seven digits.
constexpr double FLOAT_SLACK = 1e-6;

// With from at 0 to 1 ms and to at 21 to 22 ms, the measured span must lie between 20 and 22 ms,
// give or take the slack.
void ExpectSpanBetween(double measured, const Bracket& from, const Bracket& to) {
    EXPECT_GE(measured, Seconds(to.before - from.after) - FLOAT_SLACK);
    EXPECT_LE(measured, Seconds(to.after - from.before) + FLOAT_SLACK);
}

// Waits until the steady clock has moved on by the span.
void LetPass(std::chrono::milliseconds span) {
    const Clock::time_point end = Clock::now() + span;
    // The clock itself decides when to stop, so the length of a single sleep does not matter to
    // the bound.
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(Timer, TickMeasuresTheSpanSinceTheLastTickAndAddsItUp) {
    Timer timer;
    const Bracket start = Around([&] { timer.Start(); });
    EXPECT_EQ(0.0, timer.GetFrameTime());
    LetPass(std::chrono::milliseconds(20));
    const Bracket firstTick = Around([&] { timer.Tick(); });
    const double first = timer.GetFrameTime();
    ExpectSpanBetween(first, start, firstTick);
    EXPECT_GE(first, 0.02);
    // No wait here: the span is bounded from the first tick, not from Start.
    const Bracket secondTick = Around([&] { timer.Tick(); });
    ExpectSpanBetween(timer.GetFrameTime(), firstTick, secondTick);
    EXPECT_DOUBLE_EQ(first + timer.GetFrameTime(), timer.GetTimeSinceStart());
    timer.Start();
    EXPECT_EQ(0.0, timer.GetTimeSinceStart());
    EXPECT_GT(timer.GetTotalTime(), 0.0);  // the total survives a restart
}

TEST(Timer, ATickOfAGivenSpanIsTheFrameTimeAndAddsToTheTotals) {
    Timer timer;
    timer.Start();
    timer.TickBy(0.25);
    EXPECT_DOUBLE_EQ(0.25, timer.GetFrameTime());
    timer.TickBy(1.5);
    EXPECT_DOUBLE_EQ(1.5, timer.GetFrameTime());
    EXPECT_DOUBLE_EQ(1.75, timer.GetTimeSinceStart());
    EXPECT_DOUBLE_EQ(1.75, timer.GetTotalTime());
    timer.TickBy(0.0);
    EXPECT_EQ(0.0, timer.GetFrameTime());
}

TEST(Timer, MarksMeasureSecondsAndLapMovesTheMark) {
    Timer timer;
    TimerMark mark = 0;
    const Bracket marked = Around([&] { timer.Mark(mark); });
    float since = 0.0f;
    const Bracket firstRead = Around([&] { since = timer.SecondsSince(mark); });
    ExpectSpanBetween(since, marked, firstRead);
    LetPass(std::chrono::milliseconds(20));
    // Kept to show that SecondsSince leaves the mark alone while Lap moves it.
    const TimerMark before = mark;
    const Bracket read = Around([&] { since = timer.SecondsSince(mark); });
    ExpectSpanBetween(since, marked, read);
    EXPECT_GE(since, 0.02f);
    EXPECT_EQ(before, mark);
    float lap = 0.0f;
    const Bracket lapped = Around([&] { lap = timer.Lap(mark); });
    ExpectSpanBetween(lap, marked, lapped);
    EXPECT_GT(mark, before);
    // Lap has moved the mark, so this span starts at the lap rather than at the first Mark.
    const Bracket again = Around([&] { since = timer.SecondsSince(mark); });
    ExpectSpanBetween(since, lapped, again);
}

TEST(Timer, ADrivenCounterIsWhatEveryReadingMeasures) {
    Timer timer;
    const int64_t second = Platform::PerformanceFrequency();
    int64_t counter = Platform::PerformanceCounter();
    // The source captures the variable by reference, so each later addition to counter moves the
    // timer's clock.
    timer.SetCounterSource([&counter] { return counter; });
    timer.Start();
    TimerMark mark = 0;
    timer.Mark(mark);
    EXPECT_EQ(counter, mark);
    counter += second / 4;
    EXPECT_FLOAT_EQ(0.25f, timer.SecondsSince(mark));
    timer.Tick();
    EXPECT_DOUBLE_EQ(0.25, timer.GetFrameTime());
    counter += second / 2;
    timer.Tick();
    EXPECT_DOUBLE_EQ(0.5, timer.GetFrameTime());
    EXPECT_DOUBLE_EQ(0.75, timer.GetTimeSinceStart());
    // The clock stands still until it is driven.
    timer.Tick();
    EXPECT_EQ(0.0, timer.GetFrameTime());
    // Ticks do not move the mark, so the lap covers both advances: 0.25 + 0.5.
    EXPECT_FLOAT_EQ(0.75f, timer.Lap(mark));
    EXPECT_EQ(counter, mark);
    // Without a source the performance counter counts again.
    timer.SetCounterSource({});
    const int64_t before = Platform::PerformanceCounter();
    timer.Mark(mark);
    EXPECT_LE(before, mark);
    EXPECT_LE(mark, Platform::PerformanceCounter());
}

}  // namespace
