/*
 * Checks how App counts escape presses: a second press with none acknowledged in between stops the
 * registered systems and ends the loop, while an acknowledgement sets the count back.
 */
#include <gtest/gtest.h>

#include "Game/App.h"
#include "Support/AppCore.h"
#include "Support/CountingSystem.h"
#include "System/System.h"
#include "System/SystemHandler.h"
#include "Utility/Singleton.h"

namespace {

// The group of the client systems.
constexpr uint32_t CLIENT_GROUP = 0x0000FFFF;

// The program's App for one test: the next test begins without it.
class ProgramForTheTest {
public:
    ProgramForTheTest() { Singleton<App>::Create(); }
    ~ProgramForTheTest() { Singleton<App>::Destroy(); }
    ProgramForTheTest(const ProgramForTheTest&) = delete;
    ProgramForTheTest& operator=(const ProgramForTheTest&) = delete;

    App* operator->() const { return Singleton<App>::Find(); }
};

TEST(AppEscape, ASecondUnacknowledgedEscapeStopsEverySystemAndTheLoop) {
    // Declared before the app core, so it is destroyed after it: locals go in reverse order.
    const ProgramForTheTest program;
    ScopedAppCore app;
    CountingSystem system(CLIENT_GROUP);
    app->GetSystemHandler()->Register(&system);
    app->GetSystemHandler()->StartAll();
    app->PressEscape();
    EXPECT_TRUE(app->IsRunning());
    app->PressEscape();
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(0u, app->GetActiveSystems());
    EXPECT_EQ(1, system.stops);
    program->Run();  // the loop ends at once
    EXPECT_EQ(0, system.updates);
}

TEST(AppEscape, AnAcknowledgedEscapeKeepsTheProgramRunning) {
    ScopedAppCore app;
    app->PressEscape();
    // The count returns to 0 here, so the press after it counts as 1 and the program runs on; the
    // press after that makes 2 and stops it.
    app->AcknowledgeEscapeRequest();
    app->PressEscape();
    EXPECT_TRUE(app->IsRunning());
    EXPECT_EQ(1, app->GetEscapeCount());
    app->PressEscape();
    EXPECT_FALSE(app->IsRunning());
}

}  // namespace
