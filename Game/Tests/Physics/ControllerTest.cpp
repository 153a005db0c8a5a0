#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestScene.h"
#include "Platform/Physics/Controller.h"
#include "Support/TestSupport.h"
#include "Utility/Singleton.h"

namespace {

constexpr float SPEED = 450.0f;
const Vector3 PLAYER_EXTENTS(20.0f, 50.0f, 20.0f);
// One tick of walking along +x at the standing speed.
const Vector3 STEP_X(SPEED* PhysicsSceneTest::TICK, 0.0f, 0.0f);

class ControllerTest : public PhysicsSceneTest {
protected:
    // A floor at 0 with whatever the test adds, and a player standing at the origin.
    void Build(TestLevel level) {
        level.AddFloor(2000.0f, 0.0f);
        Cook(level);
        physics->CreateController(player, Vector3(0.0f, 51.0f, 0.0f), PLAYER_EXTENTS, 1.0f, true, true, true);
        ASSERT_NE(nullptr, player.GetController());
        Walk(player, Vector3(), 30);
    }

    uint32_t MoveOnce(const Vector3& displacement) {
        uint32_t flags = 0;
        player.GetController()->Move(displacement, 1, 0.001f, flags);
        return flags;
    }

    TestObject player;
};

TEST_F(ControllerTest, StandsOnTheFloorAndWalksAlongIt) {
    Build(TestLevel());
    EXPECT_NEAR(50.0f, player.GetControllerPosition().y, 0.1f);
    EXPECT_TRUE(player.IsGrounded());
    Walk(player, STEP_X, 60);
    const Vector3 position = player.GetControllerPosition();
    EXPECT_NEAR(60 * STEP_X.x, position.x, 0.5f);
    EXPECT_NEAR(0.0f, position.z, 0.01f);
    EXPECT_NEAR(50.0f, position.y, 0.1f);
    EXPECT_TRUE(player.IsGrounded());
    // The controller's actor follows it.
    EXPECT_NEAR(position.x, player.GetPosition().x, 1e-3f);
}

TEST_F(ControllerTest, TouchesBelowOnlyWhileStanding) {
    Build(TestLevel());
    player.SetControllerPosition(Vector3(0.0f, 400.0f, 0.0f));
    player.SetGrounded(false);
    int airborneTicks = 0;
    for (int tick = 0; tick < 240 && !player.IsGrounded(); ++tick) {
        Walk(player, Vector3(), 1);
        ++airborneTicks;
    }
    // The fall rule drops 196 t^2 units in t seconds: 350 units take about 1.34 s, 160 ticks.
    EXPECT_GT(airborneTicks, 150);
    EXPECT_LT(airborneTicks, 170);
    EXPECT_TRUE(player.IsGrounded());
    EXPECT_NEAR(50.0f, player.GetControllerPosition().y, 0.1f);
    // High above the floor a move down gives no touch below; a move that reaches it does.
    player.SetControllerPosition(Vector3(0.0f, 300.0f, 0.0f));
    EXPECT_EQ(0u, MoveOnce(Vector3(0.0f, -5.0f, 0.0f)) & Platform::CONTROLLER_COLLISION_DOWN);
    EXPECT_NE(0u, MoveOnce(Vector3(0.0f, -500.0f, 0.0f)) & Platform::CONTROLLER_COLLISION_DOWN);
    EXPECT_NEAR(50.0f, player.GetControllerPosition().y, 0.1f);
    // Standing still with no vertical speed is not being grounded.
    player.SetVerticalSpeed(0.0f);
    player.MoveController(Vector3(), TICK);
    EXPECT_FALSE(player.IsGrounded());
}

struct LedgeCase {
    const char* what;
    float height;
    bool climbs;
};

void PrintTo(const LedgeCase& c, std::ostream* out) {
    *out << c.what;
}

const LedgeCase LEDGE_CASES[] = {
    {"lower than the step offset", 15.0f, true},
    {"higher than the step offset", 30.0f, false},
};

class ControllerLedge : public ControllerTest, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(ControllerLedge, IsClimbedOnlyWhenLowerThanTheStepOffset) {
    TestLevel level;
    level.AddBox(Vector3(200.0f, 0.0f, -200.0f), Vector3(600.0f, GetParam().height, 200.0f));
    Build(level);
    Walk(player, STEP_X, 120);
    const Vector3 position = player.GetControllerPosition();
    if (GetParam().climbs) {
        EXPECT_GT(position.x, 400.0f);
        EXPECT_NEAR(50.0f + GetParam().height, position.y, 0.2f);
        EXPECT_TRUE(player.IsGrounded());
    } else {
        EXPECT_NEAR(180.0f, position.x, 0.2f);  // the box's half width short of the ledge
        EXPECT_NEAR(50.0f, position.y, 0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, ControllerLedge, ::testing::ValuesIn(LEDGE_CASES), NameCaseByWhat());

TEST_F(ControllerTest, IsStoppedByAWallAndSlidesAlongIt) {
    TestLevel level;
    level.AddBox(Vector3(200.0f, 0.0f, -400.0f), Vector3(240.0f, 300.0f, 400.0f));
    Build(level);
    Walk(player, STEP_X, 120);
    EXPECT_NEAR(180.0f, player.GetControllerPosition().x, 0.2f);
    EXPECT_NE(0u, MoveOnce(STEP_X) & Platform::CONTROLLER_COLLISION_SIDES);
    // Walking into the wall at 45 degrees keeps the part of the move along it.
    const float diagonal = STEP_X.x / std::sqrt(2.0f);
    Walk(player, Vector3(diagonal, 0.0f, diagonal), 40);
    EXPECT_NEAR(180.0f, player.GetControllerPosition().x, 0.2f);
    EXPECT_NEAR(40 * diagonal, player.GetControllerPosition().z, 1.0f);
}

// A ramp rising along +x from the floor at x = 200, at the given angle from the horizontal.
TestLevel Ramp(float degrees) {
    const float run = 300.0f;
    const float rise = run * std::tan(degrees * PI / 180.0f);
    TestLevel level;
    level.AddQuad({200.0f, 0.0f, -300.0f}, {200.0f, 0.0f, 300.0f}, {200.0f + run, rise, 300.0f},
                  {200.0f + run, rise, -300.0f});
    return level;
}

TEST_F(ControllerTest, IsStoppedByASlopeSteeperThanTheLimit) {
    Build(Ramp(60.0f));
    Walk(player, STEP_X, 120);
    const Vector3 position = player.GetControllerPosition();
    EXPECT_LT(position.x, 181.0f);
    EXPECT_NEAR(50.0f, position.y, 0.5f);
}

TEST_F(ControllerTest, WalksUpASlopeGentlerThanTheLimit) {
    Build(Ramp(30.0f));
    Walk(player, STEP_X, 120);
    const Vector3 position = player.GetControllerPosition();
    EXPECT_GT(position.x, 350.0f);
    // Standing on the slope: the box's lower front edge rests on it.
    EXPECT_NEAR(50.0f + (position.x + 20.0f - 200.0f) * std::tan(PI / 6.0f), position.y, 1.5f);
}

}  // namespace
