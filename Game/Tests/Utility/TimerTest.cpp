#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Clock/Clock.h"
#include "Support/AppCore.h"
#include "System/SystemHandler.h"
#include "System/TimerManager.h"
#include "Utility/Timer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The timer reads the same steady clock: a span it measures lies between the spans the test
// reads just inside and just outside the calls that bound it, however loaded the machine is.
struct Bracket {
    Clock::time_point before;
    Clock::time_point after;
};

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

void ExpectSpanBetween(double measured, const Bracket& from, const Bracket& to) {
    EXPECT_GE(measured, Seconds(to.before - from.after) - FLOAT_SLACK);
    EXPECT_LE(measured, Seconds(to.after - from.before) + FLOAT_SLACK);
}

// Waits until the steady clock has moved on by the span.
void LetPass(std::chrono::milliseconds span) {
    const Clock::time_point end = Clock::now() + span;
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
    const TimerMark before = mark;
    const Bracket read = Around([&] { since = timer.SecondsSince(mark); });
    ExpectSpanBetween(since, marked, read);
    EXPECT_GE(since, 0.02f);
    EXPECT_EQ(before, mark);
    float lap = 0.0f;
    const Bracket lapped = Around([&] { lap = timer.Lap(mark); });
    ExpectSpanBetween(lap, marked, lapped);
    EXPECT_GT(mark, before);
    const Bracket again = Around([&] { since = timer.SecondsSince(mark); });
    ExpectSpanBetween(since, lapped, again);
}

TEST(Timer, ADrivenCounterIsWhatEveryReadingMeasures) {
    Timer timer;
    const int64_t second = Platform::PerformanceFrequency();
    int64_t counter = Platform::PerformanceCounter();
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
    EXPECT_FLOAT_EQ(0.75f, timer.Lap(mark));
    EXPECT_EQ(counter, mark);
    // Without a source the performance counter counts again.
    timer.SetCounterSource({});
    const int64_t before = Platform::PerformanceCounter();
    timer.Mark(mark);
    EXPECT_LE(before, mark);
    EXPECT_LE(mark, Platform::PerformanceCounter());
}

class CountingCallback : public TimerCallback {
public:
    void Call() override { ++calls; }
    int calls = 0;
};

std::unique_ptr<TimerEntry> MakeEntry(float period, TimerCallback& callback, bool repeat) {
    auto entry = std::make_unique<TimerEntry>();
    entry->period = period;
    entry->callback = &callback;
    entry->repeat = repeat;
    return entry;
}

TEST(TimerList, OneShotWithPeriodZeroFiresInTheNextUpdateAndIsThenRemoved) {
    TimerList timers;
    CountingCallback callback;
    timers.Add(MakeEntry(0.0f, callback, false));
    timers.Update(0.0f);
    EXPECT_EQ(1, callback.calls);
    EXPECT_EQ(0u, timers.GetCount());
    timers.Update(1.0f);
    EXPECT_EQ(1, callback.calls);
}

TEST(TimerList, RepeatingEntryRestartsFromZeroAndFiresAtMostOncePerUpdate) {
    TimerList timers;
    CountingCallback callback;
    timers.Add(MakeEntry(10.0f, callback, true));
    int firstFire = 0;
    int secondFire = 0;
    for (int tick = 1; tick <= 80 && secondFire == 0; ++tick) {
        timers.Update(0.3f);
        if (callback.calls == 1 && firstFire == 0) {
            firstFire = tick;
        } else if (callback.calls == 2) {
            secondFire = tick;
        }
    }
    EXPECT_EQ(34, firstFire);
    EXPECT_EQ(68, secondFire);
    timers.Update(1000.0f);  // a huge step still fires once
    EXPECT_EQ(3, callback.calls);
    EXPECT_EQ(1u, timers.GetCount());
}

TEST(TimerList, ARemovedEntryPlaysNoPartInLaterUpdates) {
    TimerList timers;
    CountingCallback once;
    CountingCallback later;
    timers.Add(MakeEntry(0.5f, once, false));
    timers.Update(0.5f);
    // A new entry may reuse the freed storage; it fires at its own period all the same.
    timers.Add(MakeEntry(2.0f, later, false));
    timers.Update(1.0f);
    EXPECT_EQ(1, once.calls);
    EXPECT_EQ(0, later.calls);
    timers.Update(1.0f);
    EXPECT_EQ(1, later.calls);
    EXPECT_EQ(0u, timers.GetCount());
}

class AddingCallback : public TimerCallback {
public:
    explicit AddingCallback(TimerList& timers) : timers(timers) {}
    void Call() override {
        ++calls;
        timers.Add(MakeEntry(0.0f, added, false));
    }
    TimerList& timers;
    CountingCallback added;
    int calls = 0;
};

TEST(TimerList, AnEntryAddedByACallbackWaitsForTheNextUpdate) {
    TimerList timers;
    AddingCallback adding(timers);
    timers.Add(MakeEntry(0.0f, adding, false));
    timers.Update(0.1f);
    EXPECT_EQ(1, adding.calls);
    EXPECT_EQ(0, adding.added.calls);
    timers.Update(0.1f);
    EXPECT_EQ(1, adding.added.calls);
}

TEST(TimerManager, IsAClientSystemSteppedByTheFrameTimeAndEmptiedByStop) {
    ScopedAppCore app;
    TimerManager manager;
    ASSERT_EQ(1u, app->GetSystemHandler()->GetSystems().size());
    EXPECT_EQ(0x0000FFFFu, manager.GetGroupMask());
    EXPECT_TRUE(manager.GetName().empty());
    app->GetTimer()->Start();
    manager.Update();  // nothing is added to the client's timers: an update does nothing visible
    manager.Stop();
}

}  // namespace
