#include <gtest/gtest.h>

#include "Support/AppCore.h"
#include "System/System.h"
#include "System/SystemHandler.h"

namespace {

class CountingSystem : public ClientSystem {
public:
    void Start() override { ++starts; }
    void Update() override { ++updates; }
    void Stop() override { ++stops; }
    int starts = 0;
    int updates = 0;
    int stops = 0;
};

TEST(AppEscape, ASecondUnacknowledgedEscapeStopsEverySystemAndTheLoop) {
    ScopedAppCore app;
    CountingSystem system;
    app->GetSystemHandler()->StartAll();
    app->PressEscape();
    EXPECT_TRUE(app->IsRunning());
    app->PressEscape();
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(0u, app->GetActiveSystems());
    EXPECT_EQ(1, system.stops);
    app->Run();  // the loop ends at once
    EXPECT_EQ(0, system.updates);
}

TEST(AppEscape, AnAcknowledgedEscapeKeepsTheProgramRunning) {
    ScopedAppCore app;
    app->PressEscape();
    app->AcknowledgeEscapeRequest();
    app->PressEscape();
    EXPECT_TRUE(app->IsRunning());
    EXPECT_EQ(1, app->GetEscapeCount());
    app->PressEscape();
    EXPECT_FALSE(app->IsRunning());
}

}  // namespace
