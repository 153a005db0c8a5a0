/*
 * Checks what a PhysicsObject does by itself and what it passes on to its actor or controller. The
 * first tests need no scene, because vertical speed, the grounded flag and the extents live in the
 * object. The later ones use a scene with a floor, let the physics system fill the object and then
 * read each change back through the object, its actor or a ray. Those objects are locals that
 * their actors point back to, so each is released before its test returns.
 */
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "Platform/Physics/Controller.h"
#include "Utility/Singleton.h"

namespace {

// Every call must be harmless on an empty object. The grounded flag is the object's own state, so
// it is kept, and a move without a controller does not clear it.
TEST(PhysicsObject, WithoutActorOrControllerDoesNothingAndReadsZero) {
    TestObject object;
    object.SetPosition(Vector3(1, 2, 3));
    object.SetControllerPosition(Vector3(1, 2, 3));
    object.SetLinearVelocity(Vector3(1, 0, 0));
    object.SetAngularVelocity(Vector3(1, 0, 0));
    object.SetOrientation(Quaternion{0, 1, 0, 0});
    object.SetGravity(false);
    object.PutToSleep();
    object.WakeUp();
    object.ResizeController(Vector3(1, 1, 1));
    object.SetGrounded(true);
    object.MoveController(Vector3(5, 0, 0), 0.1f);
    EXPECT_TRUE(object.IsGrounded());
    EXPECT_EQ(Vector3(), object.GetPosition());
    EXPECT_EQ(Vector3(), object.GetControllerPosition());
    EXPECT_EQ(Vector3(), object.GetLinearVelocity());
    EXPECT_EQ(Vector3(), object.GetAngularVelocity());
    const Quaternion orientation = object.GetOrientation();
    // The orientation read is all zeros, not the identity, whose w would be 1.
    EXPECT_EQ(0.0f, orientation.x + orientation.y + orientation.z + orientation.w);
    EXPECT_FALSE(object.HasGravity());
}

// No server runs here, so there is no no-clip: gravity acts.
TEST(PhysicsObject, JumpActsOnlyWhenGrounded) {
    // A jump in the air leaves the speed at -3. One from the ground replaces it with 130 and
    // clears the flag, so a second jump has to wait for a landing. One tick of gravity then gives
    // 130 - 196 / 120, about 128.37.
    TestObject object;
    object.SetVerticalSpeed(-3.0f);
    object.Jump(130.0f);
    EXPECT_EQ(-3.0f, object.GetVerticalSpeed());
    EXPECT_FALSE(object.IsGrounded());
    object.SetGrounded(true);
    object.Jump(130.0f);
    EXPECT_EQ(130.0f, object.GetVerticalSpeed());
    EXPECT_FALSE(object.IsGrounded());
    const float tick = 1.0f / 120.0f;
    object.ApplyGravity(tick);
    EXPECT_FLOAT_EQ(130.0f - 196.0f * tick, object.GetVerticalSpeed());
}

TEST(PhysicsObject, GravityClearsTheSpeedOfAGroundedObjectAndDoesNothingInNoClip) {
    TestObject object;
    object.SetVerticalSpeed(-50.0f);
    object.SetGrounded(true);
    object.ApplyGravity(0.5f);
    // The old speed is dropped before gravity is added: 0 - 196 x 0.5 = -98, where keeping the -50
    // would give -148.
    EXPECT_FLOAT_EQ(-98.0f, object.GetVerticalSpeed());
    Singleton<ServerHost>::Create();
    Singleton<ServerHost>::Find()->SetNoClip(true);
    object.ApplyGravity(0.5f);
    EXPECT_FLOAT_EQ(-98.0f, object.GetVerticalSpeed());
    // The server is global to the test program, and the jump test above relies on there being
    // none.
    Singleton<ServerHost>::Destroy();
}

TEST(PhysicsObject, KeepsExtentsTargetAndBlend) {
    TestObject object;
    // The three values are only stored; setting the target leaves the current extents alone.
    object.SetExtents(Vector3(20, 50, 20));
    object.SetTargetExtents(Vector3(20, 25, 20));
    object.SetBlend(0.25f);
    EXPECT_EQ(Vector3(20, 50, 20), object.GetExtents());
    EXPECT_EQ(Vector3(20, 25, 20), object.GetTargetExtents());
    EXPECT_EQ(0.25f, object.GetBlend());
}

class PhysicsObjectTest : public PhysicsSceneTest {
protected:
    void SetUp() override {
        // The base goes first, since it sets up the system that cooks the floor.
        PhysicsSceneTest::SetUp();
        TestLevel level;
        level.AddFloor(2000.0f, 0.0f);
        Cook(level);
    }
};

TEST_F(PhysicsObjectTest, ActorOperationsReachTheActor) {
    TestObject ball;
    physics->CreateSphere(ball, Vector3(0, 300, 0), 10.0f, 1.0f, false, true, true);
    ball.SetPosition(Vector3(10, 200, -5));
    EXPECT_EQ(Vector3(10, 200, -5), ball.GetPosition());
    ball.SetLinearVelocity(Vector3(1, 2, 3));
    EXPECT_EQ(Vector3(1, 2, 3), ball.GetLinearVelocity());
    ball.SetAngularVelocity(Vector3(0, 2, 0));
    EXPECT_EQ(Vector3(0, 2, 0), ball.GetAngularVelocity());
    // A quarter turn about y has y and w both near 0.7071; the tolerance allows for rounding on
    // the way through the actor.
    const Quaternion turned = QuaternionRotationAxis(Vector3(0, 1, 0), PI / 2.0f);
    ball.SetOrientation(turned);
    const Quaternion read = ball.GetOrientation();
    EXPECT_NEAR(turned.y, read.y, 1e-6f);
    EXPECT_NEAR(turned.w, read.w, 1e-6f);
    EXPECT_FALSE(ball.HasGravity());
    ball.SetGravity(true);
    EXPECT_TRUE(ball.HasGravity());
    ball.PutToSleep();
    EXPECT_TRUE(ball.GetActor()->IsSleeping());
    // Going to sleep also drops the speed, which was (1, 2, 3) until now.
    EXPECT_EQ(Vector3(), ball.GetLinearVelocity());
    ball.WakeUp();
    EXPECT_FALSE(ball.GetActor()->IsSleeping());
    // Gravity was switched on above and the ball is awake again, so a single tick is enough to
    // give it a downward speed.
    Tick(1);
    EXPECT_LT(ball.GetLinearVelocity().y, 0.0f);
    physics->ReleaseObject(ball);
}

TEST_F(PhysicsObjectTest, AStaticActorHasGravityAndNoSpeed) {
    TestObject crate;
    // Created with gravity off and without a body. The box is 40 high with its centre at 20, so it
    // stands exactly on the floor.
    physics->CreateBox(crate, Vector3(0, 20, 0), Vector3(40, 40, 40), 1.0f, false, true, false);
    EXPECT_TRUE(crate.HasGravity());  // the flag needs a body
    crate.SetLinearVelocity(Vector3(5, 0, 0));
    EXPECT_EQ(Vector3(), crate.GetLinearVelocity());
    physics->ReleaseObject(crate);
}

TEST_F(PhysicsObjectTest, InNoClipAControllerFollowsItsDisplacementThroughEverything) {
    TestObject player;
    physics->CreateController(player, Vector3(0, 51, 0), Vector3(20, 50, 20), 1.0f, true, true, true);
    server->SetNoClip(true);
    // In no-clip this speed is neither changed by gravity nor used for the height. Ten moves of
    // (1, -20, 2) simply add up, to x 10, z 20 and a height of 51 - 200 = -149.
    player.SetVerticalSpeed(-300.0f);
    for (int tick = 0; tick < 10; ++tick) {
        player.ApplyGravity(TICK);
        player.MoveController(Vector3(1.0f, -20.0f, 2.0f), TICK);
    }
    EXPECT_EQ(-300.0f, player.GetVerticalSpeed());
    const Vector3 position = player.GetControllerPosition();
    EXPECT_NEAR(10.0f, position.x, 1e-3f);
    EXPECT_NEAR(51.0f - 200.0f, position.y, 1e-3f);  // through the floor
    EXPECT_NEAR(20.0f, position.z, 1e-3f);
    EXPECT_FALSE(player.IsGrounded());
    physics->ReleaseObject(player);
}

TEST_F(PhysicsObjectTest, AMoveTakesItsHeightFromTheVerticalSpeed) {
    TestObject player;
    physics->CreateController(player, Vector3(0, 300, 0), Vector3(20, 50, 20), 1.0f, true, true, true);
    player.SetVerticalSpeed(60.0f);
    // The -500 asked for has no part in the result; the object rises by 6 because its vertical
    // speed is upward.
    player.MoveController(Vector3(0.0f, -500.0f, 0.0f), 0.05f);
    EXPECT_NEAR(306.0f, player.GetControllerPosition().y, 1e-3f);
    EXPECT_FALSE(player.IsGrounded());
    physics->ReleaseObject(player);
}

TEST_F(PhysicsObjectTest, ResizeKeepsPositionObjectAndVerticalSpeed) {
    TestObject player;
    physics->CreateController(player, Vector3(0, 200, 0), Vector3(20, 50, 20), 1.0f, true, true, true);
    player.SetVerticalSpeed(-40.0f);
    player.ResizeController(Vector3(20, 25, 20));
    ASSERT_NE(nullptr, player.GetController());
    EXPECT_EQ(Vector3(0, 200, 0), player.GetControllerPosition());
    EXPECT_EQ(Vector3(0, 200, 0), player.GetPosition());
    EXPECT_EQ(Vector3(20, 25, 20), player.GetController()->GetExtents());
    EXPECT_EQ(Vector3(20, 50, 20), player.GetExtents());  // the caller stores the new extents
    EXPECT_EQ(-40.0f, player.GetVerticalSpeed());
    // User data carries no type, so the address compared must be that of the PhysicsObject part.
    EXPECT_EQ(static_cast<PhysicsObject*>(&player), player.GetActor()->GetUserData());
    // The old controller must be gone after a resize, not left standing in the scene beside the
    // new one.
    EXPECT_EQ(1u, physics->GetControllerManager()->GetControllerCount());
    EXPECT_EQ(1u, physics->GetScene()->GetActorCount() - 1);  // beside the level's
    // A ray down onto it meets the new, shorter box.
    EXPECT_NEAR(225.0f, HeightBelow(0.0f, 0.0f), 0.01f);
    // A dead player's box of no size still stands and falls.
    player.ResizeController(Vector3(0, 0, 0));
    ASSERT_NE(nullptr, player.GetController());
    EXPECT_EQ(Vector3(0, 200, 0), player.GetControllerPosition());
    // No displacement is asked for, so the fall comes from gravity alone. With a half height of 0
    // the centre itself ends at floor level.
    Walk(player, Vector3(), 200);
    EXPECT_NEAR(0.0f, player.GetControllerPosition().y, 0.2f);
    physics->ReleaseObject(player);
}

}  // namespace
