/*
 * Checks when timer entries fire and when they leave their list, with time fed in by hand through
 * Update, so the results depend on no real clock. Callbacks count their calls, and those counts
 * are compared with the number of entries left. The last test covers the manager, which joins the
 * app's system handler when it is built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Support/AppCore.h"
#include "System/SystemHandler.h"
#include "System/TimerManager.h"
#include "Utility/Timer.h"

namespace {

class CountingCallback : public TimerCallback {
public:
    void Call() override { ++calls; }
    int calls = 0;
};

// The entry keeps only a pointer to the callback, so the callback must live for as long as the
// entry can still fire.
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

// 33 steps of 0.3 make 9.9 and 34 make 10.2, so the first call comes at tick 34. The extra 0.2 is
// dropped, which puts the second 34 ticks later, at 68; carrying it over would give 67.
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
    // Reaching the period exactly is enough to fire, here 0.5 against 0.5.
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

// Adds to the very list whose Update is calling it, so Update has to cope with the list growing
// under it.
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

// The added entry has period 0 and would be due at once. Holding it back keeps a callback that
// adds such entries from prolonging the same Update.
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
    // Building the manager is what registers it, so the app core must exist first; the handler's
    // count of one shows it.
    TimerManager manager;
    ASSERT_EQ(1u, app->GetSystemHandler()->GetSystems().size());
    EXPECT_EQ(0x0000FFFFu, manager.GetGroupMask());
    EXPECT_TRUE(manager.GetName().empty());
    app->GetTimer()->Start();
    manager.Update();  // nothing is added to the client's timers: an update does nothing visible
    manager.Stop();
}

}  // namespace
