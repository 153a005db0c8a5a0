// A player character in the intro level, driven by a scripted client: walking, jumping and
// landing, crouching, death in the lava and the respawn at a spawn point.

#include <algorithm>
#include <cmath>
#include <memory>

#include "Gameplay/GameplayFixture.h"
#include "Platform/Physics/Controller.h"
#include "System/TimerManager.h"
#include "Utility/Singleton.h"

namespace {

// Keeps the tick step of every tick, as the behaviours see it.
class StepRecorder : public TimerCallback {
public:
    void Call() override { last = Singleton<Server>::Get()->GetTickStep(); }
    float last = 0.0f;
};

class PlayerCharacter : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        // The intro level under another name: its own would wait for the picture screen.
        InstallLevel("quelmarvik.qmp", "intro.qmp");
        Host("intro.qmp");
        auto entry = std::make_unique<TimerEntry>();
        entry->callback = &steps;
        entry->repeat = true;
        Singleton<ServerTimerManager>::Get()->Add(std::move(entry));
        Join(client, "Walker");
        player = &PlayerObject(client);
        ASSERT_TRUE(TickUntil([this] { return player->IsGrounded(); }));
        Tick();
    }

    StepRecorder steps;
    Player client;
    GameObject* player = nullptr;
};

TEST_F(PlayerCharacter, WalksForwardAtItsSpeedAndBackwardAtHalf) {
    // The join faces the player along +z, towards the cell's south wall.
    ASSERT_EQ(Vector3(0.0f, 0.0f, 1.0f), player->GetDirection());
    EXPECT_EQ("ZilpaRun", player->GetAnimation());
    struct Walk {
        uint32_t down;
        uint32_t up;
        int state;
        float direction;  // along +z, at this fraction of the speed
    };
    const Walk walks[] = {
        {PKT_FORWARD_DOWN, PKT_FORWARD_UP, GameObject::STATE_FORWARD, 1.0f},
        {PKT_BACK_DOWN, PKT_BACK_UP, GameObject::STATE_BACKWARD, -0.5f},
    };
    for (const Walk& walk : walks) {
        Send(client, BuildPacket(walk.down, 0));
        ASSERT_TRUE(TickUntil([&] { return player->HasState(walk.state); }));
        // Each tick moves the player by its speed times the tick's step, or not at all in a tick
        // whose touch of the floor (state 9) came before the move state in its list.
        float walked = 0.0f;
        float full = 0.0f;
        for (int i = 0; i < 8; ++i) {
            const Vector3 before = player->GetPosition();
            Tick();
            const Vector3 step = player->GetPosition() - before;
            const float expected = player->GetSpeed() * walk.direction * steps.last;
            if (std::fabs(step.z) > 0.05f) {
                EXPECT_NEAR(expected, step.z, 0.05f) << walk.state;
            }
            EXPECT_NEAR(0.0f, step.x, 0.01f) << walk.state;
            EXPECT_NEAR(0.0f, step.y, 0.05f) << walk.state;
            walked += step.z;
            full += expected;
        }
        EXPECT_GT(std::fabs(walked), std::fabs(full) * 0.7f) << walk.state;
        Send(client, BuildPacket(walk.up, 0));
        ASSERT_TRUE(TickUntil([&] { return !player->HasState(walk.state); }));
    }
}

TEST_F(PlayerCharacter, JumpsRisesAndLandsAgain) {
    const float ground = player->GetPosition().y;
    Send(client, BuildPacket(PKT_JUMP, 0));
    ASSERT_TRUE(TickUntil([this] { return player->HasState(GameObject::STATE_AIRBORNE); }));
    float peak = ground;
    bool jumpAnimation = false;
    ASSERT_TRUE(TickUntil([&] {
        peak = std::max(peak, player->GetPosition().y);
        jumpAnimation = jumpAnimation || player->GetAnimation() == "ZilpaJump";
        return !player->HasState(GameObject::STATE_AIRBORNE) && player->IsGrounded();
    }));
    // A vertical speed of 130 against the controllers' fall rule carries it about 86 units up.
    EXPECT_GT(peak, ground + 60.0f);
    EXPECT_LT(peak, ground + 100.0f);
    EXPECT_TRUE(jumpAnimation);
    EXPECT_NEAR(ground, player->GetPosition().y, 1.0f);
    Tick();
    EXPECT_EQ("ZilpaRun", player->GetAnimation());
}

TEST_F(PlayerCharacter, CrouchesAndStandsUpAgain) {
    Send(client, BuildPacket(PKT_CROUCH_DOWN, 0));
    ASSERT_TRUE(TickUntil([this] { return player->HasState(GameObject::STATE_CROUCH_DOWN); }));
    ASSERT_TRUE(TickUntil([this] { return !player->HasState(GameObject::STATE_CROUCH_DOWN); }));
    EXPECT_EQ(225.0f, player->GetSpeed());
    EXPECT_NEAR(40.0f, player->GetController()->GetExtents().y, 0.01f);
    Tick();
    EXPECT_EQ("ZilpaCrouch", player->GetAnimation());
    Send(client, BuildPacket(PKT_CROUCH_UP, 0));
    ASSERT_TRUE(
        TickUntil([this] { return !player->HasState(GameObject::STATE_STAND_UP) && player->GetSpeed() == 450.0f; }));
    EXPECT_NEAR(50.0f, player->GetController()->GetExtents().y, 0.01f);
}

TEST_F(PlayerCharacter, DiesInTheLavaAndRespawnsAtASpawnPoint) {
    // Over the lava pit of the hall north of the cell, falling onto the lava plane.
    player->SetControllerPosition(FromLevelFile(-1024, -6656, 964));
    player->SetHealth(10.0f);
    ASSERT_TRUE(TickUntil([this] { return player->HasState(GameObject::STATE_DEAD); }, 300));
    EXPECT_EQ(std::vector<int>{GameObject::STATE_DEAD}, player->GetStates());
    EXPECT_LE(player->GetHealth(), 0.0f);
    EXPECT_GT(player->GetRespawnTimer(), 4.9f);
    EXPECT_EQ("ZilpaDeath2", player->GetAnimation());
    EXPECT_LT(player->GetController()->GetExtents().y, 1.0f);
    // Dead, the lava no longer hurts; requests to move are ignored.
    const float health = player->GetHealth();
    Send(client, BuildPacket(PKT_FORWARD_DOWN, 0));
    Ticks(5);
    EXPECT_EQ(health, player->GetHealth());
    EXPECT_FALSE(player->HasState(GameObject::STATE_FORWARD));
    const float timer = player->GetRespawnTimer();
    EXPECT_LT(timer, 5.0f - 0.04f);

    // When the timer runs out the player stands 50 units above one of the cell's spawn points.
    player->SetRespawnTimer(0.01f);
    ASSERT_TRUE(TickUntil([this] { return !player->HasState(GameObject::STATE_DEAD); }));
    const Vector3 at = player->GetControllerPosition();
    const Vector3 starts[] = {FromLevelFile(-1024, -8320, 1032), FromLevelFile(-1152, -8256, 1032)};
    const bool onStart = std::any_of(std::begin(starts), std::end(starts), [&at](const Vector3& start) {
        return Vec3Length(at - (start + Vector3(0.0f, 50.0f, 0.0f))) < 0.01f;
    });
    EXPECT_TRUE(onStart) << at.x << " " << at.y << " " << at.z;
    EXPECT_EQ(Vector3(0.0f, 0.0f, -1.0f), player->GetDirection());
    EXPECT_EQ(100.0f, player->GetHealth());
    EXPECT_EQ(0.0f, player->GetRespawnTimer());
    EXPECT_NEAR(50.0f, player->GetController()->GetExtents().y, 0.01f);
    ASSERT_TRUE(TickUntil([this] { return player->IsGrounded(); }));
    EXPECT_EQ(100.0f, player->GetHealth());
}

}  // namespace
