#include <gtest/gtest.h>

#include <cmath>

#include "Graphics/Camera.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/LocalPlayerNumbers.h"
#include "Input/KeyMap.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// The length of a frame the tests let pass.
constexpr double FRAME_SECONDS = 0.005;

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-3f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app comes before the camera, because the camera's input arrives over the app's
        // message bus; TearDown lets them go in the opposite order.
        core = std::make_unique<ScopedAppCore>();
        camera = std::make_unique<Camera>();
        ViewParameters& view = camera->GetViewParameters();
        view.SetEye({0, 200, -200});
        view.SetLookAt({0, 200, 0});
        view.SetUp({0, 1, 0});
        view.SetFov(PI / 4);
        view.SetAspect(4.0f / 3.0f);
        view.SetNear(2.0f);
        view.SetFar(12000.0f);
        // The planes are worked out from the values set above, so this call comes last. The
        // culling test reads them without an Update in between.
        view.ComputeFrustumPlanes();
    }

    void TearDown() override {
        camera.reset();
        Singleton<ClientEntityManager>::Destroy();
        Singleton<KeyMap>::Destroy();
        core.reset();
        Singleton<DebugOutput>::Destroy();
    }

    void Post(const Message& message, int id) {
        std::unique_ptr<Message> copy = message.Clone();
        copy->SetId(id);
        Singleton<Application>::Get()->GetMessageBus()->Post(std::move(copy));
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
    }

    // A frame of FRAME_SECONDS, so the movements have a step to take.
    float Tick() {
        Singleton<Application>::Get()->GetTimer()->TickBy(FRAME_SECONDS);
        return static_cast<float>(Singleton<Application>::Get()->GetTimer()->GetFrameTime());
    }

    // The planes a point fails, as a bit per plane.
    int FailedPlanes(const Vector3& point) const {
        Plane planes[6];
        camera->GetViewParameters().GetFrustumPlanes(planes);
        int failed = 0;
        for (int i = 0; i < 6; ++i) {
            // A point exactly on a plane gives 0 and passes. With plane 0 being z + 200, a point
            // at z = -201 gives -1 and sets bit 0.
            if (PlaneDotCoord(planes[i], point) < 0.0f) {
                failed |= 1 << i;
            }
        }
        return failed;
    }

    ClientEntity* AddPlayer(const Vector3& position, float health) {
        auto player = std::make_unique<ClientEntity>();
        player->SetPosition(position);
        player->SetDirection({1, 0, 0});
        player->SetHealth(health);
        // Taken before the move, which leaves player empty. The manager owns the entity from then
        // on, so the pointer is good while the entity stays in it. Indices follow the order of
        // adding, starting at 0.
        ClientEntity* added = player.get();
        Singleton<ClientEntityManager>::Get()->AddPlayer(std::move(player));
        return added;
    }

    // The camera follows the client's own player.
    void FollowPlayer(uint32_t index) {
        localPlayer.clientId = static_cast<int32_t>(index);
        localPlayer.ownPlayerIndex = index;
        camera->FollowOwnPlayer();
    }

    TemporaryWorkingDirectory directory;
    LocalPlayerNumbers localPlayer;
    std::unique_ptr<ScopedAppCore> core;
    std::unique_ptr<Camera> camera;
};

TEST_F(CameraTest, EachCullingPlaneKeepsItsSideOfTheView) {
    // Bit 1 is the far plane, so 0x3D, binary 111101, is every plane but that one. In the last row
    // the point is 300 ahead, where the drawn view reaches 300 x tan(22.5 degrees) x 4/3, about
    // 166, to the side; x = 300 is beyond that and still passes.
    const struct {
        Vector3 point;
        int failed;
    } cases[] = {
        {{0, 200, 100}, 0},            // straight ahead
        {{0, 200, -201}, 0x3D},        // behind the eye: the near plane and the four sides
        {{0, 200, 12000}, 1 << 1},     // past the far distance from the eye
        {{-1000, 200, -150}, 1 << 2},  // far to the left
        {{1000, 200, -150}, 1 << 3},   // far to the right
        {{0, 1000, -150}, 1 << 4},     // high above
        {{0, -600, -150}, 1 << 5},     // far below
        {{300, 200, 100}, 0},          // 45 degrees right: outside the drawn view, inside the culling
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.failed, FailedPlanes(row.point)) << row.point.x << "," << row.point.y << "," << row.point.z;
    }
    Plane planes[6];
    camera->GetViewParameters().GetFrustumPlanes(planes);
    // The plane reads z + 200 >= 0, which starts at the eye's z of -200. Moved out by the near
    // distance of 2, d would be 198.
    EXPECT_NEAR(1.0f, planes[0].c, 1e-6f);
    EXPECT_NEAR(200.0f, planes[0].d, 1e-3f);  // through the eye, not the near distance
}

TEST_F(CameraTest, YawTurnsRightPitchTurnsDownAndASteepPitchIsRefusedWhole) {
    // One unit is 0.005 radians. The look-at point swings round the eye at its distance of 200, so
    // x becomes 200 x sin(0.5), about 95.9.
    camera->Yaw(100);  // 0.5 radians
    const Vector3 turned = *camera->GetViewParameters().GetLookAt() - *camera->GetViewParameters().GetEye();
    EXPECT_NEAR(200.0f * std::sin(0.5f), turned.x, 0.01f);
    EXPECT_NEAR(200.0f, Vec3Length(turned), 0.01f);

    camera->GetViewParameters().SetLookAt({0, 200, 0});
    camera->Pitch(100);
    const Vector3 down =
        Vec3Normalize(*camera->GetViewParameters().GetLookAt() - *camera->GetViewParameters().GetEye());
    EXPECT_NEAR(-std::sin(0.5f), down.y, 1e-4f);

    // Together these ask for 2 more radians, well past straight down. Since sin(1.3) is about
    // 0.964 and sin(1.25) about 0.949, at least 16 steps on top of the first 0.5 must be taken to
    // get below -0.96.
    for (int i = 0; i < 40; ++i) {
        camera->Pitch(10);
    }
    const float y = Vec3Normalize(*camera->GetViewParameters().GetLookAt() - *camera->GetViewParameters().GetEye()).y;
    // The limit applies to the y of the unit view direction, not to an angle.
    EXPECT_GE(y, -Camera::PITCH_LIMIT);
    EXPECT_LT(y, -0.96f);  // as far as whole steps of 0.05 radians go
    const Vector3 before = *camera->GetViewParameters().GetLookAt();
    camera->Pitch(10);
    EXPECT_EQ(before, *camera->GetViewParameters().GetLookAt());
}

TEST_F(CameraTest, MovementKeysMoveTheEyeEachUpdateAndTwoKeysOfOneActionMoveTwice) {
    KeyMap* keys = Singleton<KeyMap>::Get();
    keys->BindKey(17, 1);  // W: forward
    Post(KeyMessage(17, 'w'), MSG_KEY_DOWN);
    const float dt = Tick();
    camera->Update();
    ExpectNear({0, 200, -200 + dt * Camera::SPEED}, *camera->GetViewParameters().GetEye());
    ASSERT_EQ(1u, camera->GetActiveMovements().size());

    // A second key bound to the same action (binding moves the action, so set it by hand).
    keys->BindKey(200, 1);
    // Binding key 17 last gives it the action back, so its key-up below still ends a forward
    // movement. That takes away one of the two entries and leaves the other.
    keys->BindKey(17, 1);
    camera->StartMove(Camera::MOVE_FORWARD);
    const Vector3 eye = *camera->GetViewParameters().GetEye();
    const float dt2 = Tick();
    camera->Update();
    ExpectNear(eye + Vector3(0, 0, 2 * dt2 * Camera::SPEED), *camera->GetViewParameters().GetEye());
    Post(KeyMessage(17, 'w'), MSG_KEY_UP);
    camera->Update();
    EXPECT_EQ(1u, camera->GetActiveMovements().size());

    camera->StopMove(Camera::MOVE_FORWARD);
    keys->BindKey(32, 4);  // D: right
    Post(KeyMessage(32, 'd'), MSG_KEY_DOWN);
    // Read afresh, because the Update after the key-up ran with a forward movement still active.
    const Vector3 start = *camera->GetViewParameters().GetEye();
    const float dt3 = Tick();
    camera->Update();
    ExpectNear(start + Vector3(dt3 * Camera::SPEED, 0, 0), *camera->GetViewParameters().GetEye());
    Post(MouseMessage(-1, 0, 0, 0), MSG_MOUSE_MOVE);  // no motion, no turn
    Post(KeyMessage(33, 'f'), MSG_KEY_DOWN);          // an action that is not a movement
    camera->Update();
    EXPECT_EQ(1u, camera->GetActiveMovements().size());
}

TEST_F(CameraTest, FollowingSitsAboveTheEntityAndSinksWhenItDies) {
    ClientEntity* player = AddPlayer({100, 50, 20}, 100.0f);
    FollowPlayer(0);
    camera->Update();
    ExpectNear({100, 80, 20}, *camera->GetViewParameters().GetEye());
    ExpectNear({101, 80, 20}, *camera->GetViewParameters().GetLookAt());
    EXPECT_EQ(0, FailedPlanes({200, 80, 20}));  // the planes follow the view

    player->SetHealth(0.0f);
    Tick();
    camera->Update();
    ExpectNear({100, 50, 20}, *camera->GetViewParameters().GetEye());  // at once down to the body
    float lastY = 50.0f;
    // The count keeps the loop from running forever if the drop never completes; 200 frames of
    // 0.005 make one second.
    for (int i = 0; i < 200 && camera->GetDropProgress() < 1.0f; ++i) {
        Tick();
        camera->Update();
        const float y = camera->GetViewParameters().GetEye()->y;
        EXPECT_LE(y, lastY);
        lastY = y;
    }
    ASSERT_GE(camera->GetDropProgress(), 1.0f);
    camera->Update();
    EXPECT_LE(camera->GetViewParameters().GetEye()->y, 10.0f + 1e-3f);
    // The drop ends 40 below the body, 50 - 40 = 10, and the last step may overshoot by less than
    // half the drop, so y stays above -10.
    EXPECT_GT(camera->GetViewParameters().GetEye()->y, 10.0f - 40.0f * 0.5f);

    // Alive again at a new place, then dead again: straight to 40 below the last live spot.
    player->SetHealth(100.0f);
    player->SetPosition({0, 100, 0});
    // This Update sees the player alive at y = 100, which makes that the last live spot. The
    // finished drop is not played again, so the next death lands at 100 - 40 = 60 or lower.
    camera->Update();
    player->SetHealth(0.0f);
    camera->Update();
    EXPECT_LE(camera->GetViewParameters().GetEye()->y, 60.0f + 1e-3f);
}

TEST_F(CameraTest, AFollowedIndexWithNoEntityFreezesTheViewAndDropsInput) {
    Singleton<KeyMap>::Get()->BindKey(17, 1);
    FollowPlayer(3);
    const Vector3 eye = *camera->GetViewParameters().GetEye();
    const Vector3 lookAt = *camera->GetViewParameters().GetLookAt();
    Post(KeyMessage(17, 'w'), MSG_KEY_DOWN);
    Post(MouseMessage(-1, 50, 0, 0), MSG_MOUSE_MOVE);
    Tick();
    camera->Update();
    // Compared exactly, since a frozen view must not drift by even a rounding error.
    EXPECT_EQ(eye, *camera->GetViewParameters().GetEye());
    EXPECT_EQ(lookAt, *camera->GetViewParameters().GetLookAt());
    EXPECT_EQ(0u, camera->GetQueuedCount());
    EXPECT_TRUE(camera->GetActiveMovements().empty());

    camera->StopFollowing();
    Tick();
    camera->Update();
    EXPECT_EQ(eye, *camera->GetViewParameters().GetEye());  // nothing was kept for later
}

TEST_F(CameraTest, ThePlayerFollowedStaysTheOwnOneWhenAPlayerBelowItLeaves) {
    AddPlayer({0, 0, 0}, 100.0f);
    AddPlayer({50, 0, 0}, 100.0f);
    AddPlayer({100, 50, 20}, 100.0f);
    FollowPlayer(2);
    camera->Update();
    ExpectNear({100, 80, 20}, *camera->GetViewParameters().GetEye());
    // The first player leaves, and the client moves its numbers down with the list: the own
    // player is the second one now, and still followed.
    ClientEntityManager* entities = Singleton<ClientEntityManager>::Get();
    ASSERT_TRUE(entities->RemoveEntity(ClientEntity::KIND_PLAYER, 0));
    localPlayer.clientId = 1;
    localPlayer.ownPlayerIndex = 1;
    entities->GetPlayer(1)->SetPosition({300, 50, 20});
    camera->Update();
    ExpectNear({300, 80, 20}, *camera->GetViewParameters().GetEye());
}

}  // namespace
