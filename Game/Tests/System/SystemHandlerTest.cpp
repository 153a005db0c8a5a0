/*
 * Checks when the system handler starts, updates and stops its systems. A client system joins the
 * app's handler as it is constructed, so the order of the local variables is the order of the
 * calls, which the recording systems write into one shared list. Two things decide whether a
 * system runs: whether it has been started, and the active mask set on the app.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Support/AppCore.h"
#include "Support/CountingSystem.h"
#include "System/System.h"
#include "System/SystemHandler.h"

namespace {

// A client system that records its calls into the test's list.
class RecordingSystem : public ClientSystem {
public:
    // The name belongs to a base class, so it is assigned in the body and not in the initialiser
    // list.
    RecordingSystem(std::string label, std::vector<std::string>& calls) : calls(calls) { name = std::move(label); }
    void Start() override { calls.push_back(name + ".Start"); }
    void Update() override {
        calls.push_back(name + ".Update");
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMilliseconds));
    }
    void Stop() override { calls.push_back(name + ".Stop"); }
    int sleepMilliseconds = 0;

private:
    // The list belongs to the test and must outlive the system.
    std::vector<std::string>& calls;
};

class SystemHandlerTest : public ::testing::Test {
protected:
    ScopedAppCore app;
    std::vector<std::string> calls;
};

TEST_F(SystemHandlerTest, ClientSystemsStartAndUpdateInConstructionOrder) {
    RecordingSystem a("a", calls);
    RecordingSystem b("b", calls);
    EXPECT_EQ(0x0000FFFFu, a.GetGroupMask());
    app->GetSystemHandler()->StartAll();
    app->GetSystemHandler()->StartAll();  // started systems are not started again
    app->GetSystemHandler()->UpdateAll();
    EXPECT_EQ((std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update"}), calls);
}

TEST_F(SystemHandlerTest, ASystemRegisteredAfterStartAllStartsJustBeforeItsFirstUpdate) {
    RecordingSystem a("a", calls);
    app->GetSystemHandler()->StartAll();
    RecordingSystem late("late", calls);
    app->GetSystemHandler()->UpdateAll();
    EXPECT_EQ((std::vector<std::string>{"a.Start", "a.Update", "late.Start", "late.Update"}), calls);
    EXPECT_TRUE(late.IsStarted());
}

TEST_F(SystemHandlerTest, EachUpdateIsTimedInMilliseconds) {
    RecordingSystem slow("slow", calls);
    slow.sleepMilliseconds = 20;
    // No StartAll is needed, as an update starts what has not been started.
    app->GetSystemHandler()->UpdateAll();
    // The lower bound leaves a millisecond for the clock's resolution. A result in seconds would
    // be about 0.02 and fail here; one in microseconds would be about 20000 and fail the next
    // check.
    EXPECT_GE(slow.GetLastUpdateDuration(), 19.0f);
    EXPECT_LT(slow.GetLastUpdateDuration(), 1000.0f);
}

TEST_F(SystemHandlerTest, MaskZeroStopsEverySystemAndAnyLaterMaskStartsThemAgain) {
    RecordingSystem a("a", calls);
    app->GetSystemHandler()->StartAll();
    app->SetActiveSystems(0x10);  // shares a bit with every client system: nothing stops
    EXPECT_EQ((std::vector<std::string>{"a.Start"}), calls);
    app->SetActiveSystems(0);
    EXPECT_FALSE(a.IsStarted());
    // While the mask is zero, neither call may bring the system back, so the list gains nothing.
    app->GetSystemHandler()->UpdateAll();
    app->GetSystemHandler()->StartAll();
    EXPECT_EQ((std::vector<std::string>{"a.Start", "a.Stop"}), calls);
    // Setting the mask starts the stopped system at once, without a call to StartAll.
    app->SetActiveSystems(4);
    EXPECT_EQ((std::vector<std::string>{"a.Start", "a.Stop", "a.Start"}), calls);
}

TEST_F(SystemHandlerTest, ServerGroupSystemsRunUnderEveryNonZeroMaskAndStopUnderAnyClientMask) {
    // A handler of its own, to which the system is registered by hand.
    SystemHandler serverHandler;
    CountingSystem physics(0xFFFF0000);
    serverHandler.Register(&physics);
    // The active mask is 0xFFFF, which shares no bit with 0xFFFF0000, and still the system starts
    // and updates: for running, the mask only has to be non-zero.
    serverHandler.UpdateAll();
    EXPECT_EQ(1, physics.starts);
    EXPECT_EQ(1, physics.updates);
    serverHandler.StopAll();  // shares no bit with 0xFFFF
    EXPECT_EQ(1, physics.stops);
    EXPECT_FALSE(physics.IsStarted());
}

}  // namespace
