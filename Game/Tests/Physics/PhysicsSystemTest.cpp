/*
 * Drives the game's physics system from start to shutdown on a scene made by the shared fixture.
 * Creators fill a TestObject with an actor or controller, Tick and Walk advance the world, and
 * contacts come back as touches on the objects involved. A tick takes its time from the server
 * singleton and moves the scene five times as far, so at the usual 1/120 s, 24 ticks are one
 * second of scene time. Test objects are locals and are released before they go out of scope,
 * because their actors point back to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Physics/DebugRenderer.h"
#include "PhysicsTestScene.h"
#include "Platform/Physics/Controller.h"
#include "Utility/Singleton.h"

namespace {

// The floor is not part of the set-up, so tests that count actors or need free space start from an
// empty scene.
class PhysicsSystemTest : public PhysicsSceneTest {
protected:
    void CookFloor() {
        TestLevel level;
        level.AddFloor(2000.0f, 0.0f);
        Cook(level);
    }
};

TEST(PhysicsSystem, IsTheServerSystemNamedPhysicsAndStartsWithNothing) {
    // The system is built but never started, so it has to answer with null and let Update and
    // DebugRender pass without a scene.
    Physics physics;
    EXPECT_EQ("Physics", physics.GetName());
    EXPECT_EQ(nullptr, physics.GetSdk());
    EXPECT_EQ(nullptr, physics.GetScene());
    EXPECT_FALSE(physics.IsPaused());
    // Without a scene the creators leave the object as it is.
    TestObject object;
    physics.CreateSphere(object, Vector3(), 10.0f, 1.0f, true, true, true);
    physics.CreateController(object, Vector3(), Vector3(20.0f, 50.0f, 20.0f), 1.0f, true, true, true);
    EXPECT_EQ(nullptr, object.GetActor());
    EXPECT_EQ(nullptr, object.GetController());
    physics.Update();
    physics.DebugRender();
}

TEST_F(PhysicsSystemTest, StartSetsTheSceneValues) {
    // Kept for the end of the test, where a second start must give back this very scene; a new one
    // would strand what was made in the first.
    Platform::Scene* scene = physics->GetScene();
    EXPECT_EQ(Vector3(0.0f, -100.0f, 0.0f), scene->GetGravity());
    const Platform::Material* material = scene->GetMaterialFromIndex(0);
    EXPECT_FLOAT_EQ(0.35f, material->GetRestitution());
    EXPECT_FLOAT_EQ(0.9f, material->GetStaticFriction());
    EXPECT_FLOAT_EQ(0.7f, material->GetDynamicFriction());
    EXPECT_EQ(6u, scene->GetActorGroupPairFlags(0, 0));
    Platform::PhysicsSdk* sdk = physics->GetSdk();
    // The parameters are addressed by number, and the number is printed on failure to tell which
    // one differs.
    const struct {
        int number;
        float value;
    } parameters[] = {{56, 0.5f}, {4, -2.0f}, {9, 1.0f}, {39, 1.0f}, {37, 1.0f}, {2, 10.0f}, {3, 10.0f}};
    for (const auto& parameter : parameters) {
        EXPECT_FLOAT_EQ(parameter.value, sdk->GetParameter(parameter.number)) << parameter.number;
    }
    EXPECT_NE(nullptr, physics->GetControllerManager());
    EXPECT_NE(nullptr, physics->GetRaycastReport());
    // A second start keeps what the first made.
    physics->Initialize();
    EXPECT_EQ(scene, physics->GetScene());
}

TEST_F(PhysicsSystemTest, ShutdownReleasesEverythingAndClearsPause) {
    // Paused first, so that the last check sees the flag being cleared and not merely its initial
    // value.
    physics->SetPaused(true);
    physics->Shutdown();
    EXPECT_EQ(nullptr, physics->GetSdk());
    EXPECT_EQ(nullptr, physics->GetScene());
    EXPECT_EQ(nullptr, physics->GetControllerManager());
    EXPECT_EQ(nullptr, physics->GetRaycastReport());
    EXPECT_FALSE(physics->IsPaused());
}

TEST_F(PhysicsSystemTest, SphereDroppedOnTheCookedFloorComesToRest) {
    CookFloor();
    TestObject ball;
    physics->CreateSphere(ball, Vector3(0.0f, 100.0f, 0.0f), 20.0f, 1.0f, true, true, true);
    ASSERT_NE(nullptr, ball.GetActor());
    // These ticks are 25 seconds of scene time, enough for the bouncing to die out and for the
    // body to fall asleep.
    Tick(600);
    // At rest the centre lies one radius, 20, above the floor at 0.
    EXPECT_NEAR(20.0f, ball.GetPosition().y, 0.3f);
    EXPECT_NEAR(0.0f, ball.GetPosition().x, 0.5f);
    EXPECT_LT(Vec3Length(ball.GetLinearVelocity()), 0.5f);
    EXPECT_TRUE(ball.GetActor()->IsSleeping());
    // The level's actor has no user object, so a touch of the floor is recorded as a touch of
    // null.
    EXPECT_GE(ball.CountTouches(nullptr), 1);
    physics->ReleaseObject(ball);
}

// The cap applies to the tick's time before it is multiplied: 0.1 s is cut to 1/60 and gives 5/60
// s, while 1/120 s stays under the cap and gives 5/120 s.
TEST_F(PhysicsSystemTest, ATickStepsTheSceneByFiveTimesItsTimeCappedAtOneSixtieth) {
    TestObject ball;
    physics->CreateSphere(ball, Vector3(0.0f, 1000.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    // A tick of 0.1 s advances the scene by 5/60 s: gravity 100 gives 8.33 units per second.
    server->SetTickStep(0.1f);
    Tick(1);
    EXPECT_NEAR(-100.0f * 5.0f / 60.0f, ball.GetLinearVelocity().y, 1e-3f);
    // Two ticks of 1/120 s advance it by another 5/60 s.
    server->SetTickStep(TICK);
    Tick(2);
    EXPECT_NEAR(-100.0f * 10.0f / 60.0f, ball.GetLinearVelocity().y, 1e-3f);
    // Without a server there is no step to take.
    Singleton<ServerHost>::Destroy();
    // Nothing may move without a server, so this position is compared exactly, even though the
    // ball still has its downward speed.
    const Vector3 before = ball.GetPosition();
    Tick(2);
    EXPECT_EQ(before, ball.GetPosition());
    EXPECT_NEAR(-100.0f * 10.0f / 60.0f, ball.GetLinearVelocity().y, 1e-3f);
    physics->ReleaseObject(ball);
}

TEST_F(PhysicsSystemTest, PauseStopsRigidBodiesButNotControllers) {
    CookFloor();
    TestObject ball;
    TestObject player;
    physics->CreateSphere(ball, Vector3(0.0f, 500.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    // The box is 50 high to each side of its centre, so at 51 it starts one unit clear of the
    // floor.
    physics->CreateController(player, Vector3(300.0f, 51.0f, 0.0f), Vector3(20.0f, 50.0f, 20.0f), 1.0f, true, true,
                              true);
    physics->SetPaused(true);
    EXPECT_TRUE(physics->IsPaused());
    // Twenty steps of 3.75 are 75 units, from 300 to 375, while the paused ball must stay at
    // exactly 500.
    Walk(player, Vector3(3.75f, 0.0f, 0.0f), 20);
    EXPECT_EQ(500.0f, ball.GetPosition().y);
    EXPECT_NEAR(375.0f, player.GetControllerPosition().x, 0.5f);
    physics->SetPaused(false);
    Tick(10);
    EXPECT_LT(ball.GetPosition().y, 500.0f);
    physics->ReleaseObject(ball);
    physics->ReleaseObject(player);
}

// No floor is cooked here, so nothing but gravity and the given speed can act on the crate.
TEST_F(PhysicsSystemTest, DynamicBoxWithGravityOffFloatsUntilPushed) {
    TestObject crate;
    physics->CreateBox(crate, Vector3(0.0f, 300.0f, 0.0f), Vector3(20.0f, 35.0f, 20.0f), 1.0f, false, true, true);
    EXPECT_FALSE(crate.HasGravity());
    Tick(60);
    // Without gravity or a push nothing acts on the box, so exact equality is expected.
    EXPECT_EQ(Vector3(0.0f, 300.0f, 0.0f), crate.GetPosition());
    crate.SetLinearVelocity(Vector3(12.0f, 0.0f, 0.0f));
    Tick(24);  // one second of scene time
    EXPECT_NEAR(12.0f, crate.GetPosition().x, 0.5f);
    EXPECT_NEAR(300.0f, crate.GetPosition().y, 1e-3f);
    crate.SetGravity(true);
    // One second at gravity 100 is a fall of about 50 units, well past the limit of 290.
    Tick(24);
    EXPECT_LT(crate.GetPosition().y, 290.0f);
    physics->ReleaseObject(crate);
}

TEST_F(PhysicsSystemTest, BoxSizeIsTheFullSizeWhileControllerExtentsAreHalfExtents) {
    TestObject crate;
    TestObject player;
    // A full size of (20, 35, 20) puts the top at 17.5 and the sides at 10, so the rays at 9.9 hit
    // and the one at 10.1 misses.
    physics->CreateBox(crate, Vector3(0.0f, 0.0f, 0.0f), Vector3(20.0f, 35.0f, 20.0f), 1.0f, true, true, false);
    // The same kind of vector is a half size here: the top is at 20 and the box reaches 20 along x
    // and 40 along z.
    physics->CreateController(player, Vector3(200.0f, 0.0f, 0.0f), Vector3(20.0f, 20.0f, 40.0f), 1.0f, true, true,
                              true);
    // Rays meet convex shapes to within a hundredth of a unit.
    EXPECT_NEAR(17.5f, HeightBelow(0.0f, 0.0f), 0.01f);
    EXPECT_NEAR(17.5f, HeightBelow(9.9f, 9.9f), 0.01f);
    // HeightBelow answers -1 when its ray meets nothing; with no floor in the scene, a ray beside
    // the box finds nothing else.
    EXPECT_EQ(-1.0f, HeightBelow(10.1f, 0.0f));
    EXPECT_NEAR(20.0f, HeightBelow(200.0f, 0.0f), 0.01f);
    EXPECT_NEAR(20.0f, HeightBelow(219.9f, 39.9f), 0.01f);
    EXPECT_EQ(-1.0f, HeightBelow(200.0f, 40.1f));
    EXPECT_EQ(Vector3(20.0f, 20.0f, 40.0f), player.GetExtents());
    EXPECT_EQ(0.0f, player.GetVerticalSpeed());
    EXPECT_FALSE(player.IsGrounded());
    physics->ReleaseObject(crate);
    physics->ReleaseObject(player);
}

TEST_F(PhysicsSystemTest, TheLevelActorHasNoUserObjectAndTheOthersTheirOwn) {
    CookFloor();
    TestObject ball;
    TestObject player;
    physics->CreateSphere(ball, Vector3(0.0f, 100.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    physics->CreateController(player, Vector3(100.0f, 51.0f, 0.0f), Vector3(20.0f, 50.0f, 20.0f), 1.0f, true, true,
                              true);
    // This null is how the rest of the system tells the level from game objects, and why touching
    // the floor counts as touching null.
    EXPECT_EQ(nullptr, levelObject.GetActor()->GetUserData());
    EXPECT_EQ(0, levelObject.GetActor()->GetGroup());
    EXPECT_EQ(static_cast<PhysicsObject*>(&ball), ball.GetActor()->GetUserData());
    EXPECT_EQ(static_cast<PhysicsObject*>(&player), player.GetActor()->GetUserData());
    // The object and its controller share one actor, so a release must not give that actor back
    // twice.
    EXPECT_EQ(player.GetController()->GetActor(), player.GetActor());
    physics->ReleaseObject(ball);
    physics->ReleaseObject(player);
}

TEST_F(PhysicsSystemTest, ReleaseObjectReleasesTheControllerWithItsActorOnce) {
    TestObject ball;
    TestObject player;
    physics->CreateSphere(ball, Vector3(0.0f, 100.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    physics->CreateController(player, Vector3(100.0f, 51.0f, 0.0f), Vector3(20.0f, 50.0f, 20.0f), 1.0f, true, true,
                              true);
    Platform::Scene* scene = physics->GetScene();
    // There is no level in this scene, so the two actors are the ball's and the one that came with
    // the controller.
    EXPECT_EQ(2u, scene->GetActorCount());
    physics->ReleaseObject(player);
    // Both pointers are cleared on release, which is what lets a repeated release find nothing to
    // do.
    EXPECT_EQ(nullptr, player.GetActor());
    EXPECT_EQ(nullptr, player.GetController());
    EXPECT_EQ(1u, scene->GetActorCount());
    EXPECT_EQ(0u, physics->GetControllerManager()->GetControllerCount());
    physics->ReleaseObject(ball);
    EXPECT_EQ(nullptr, ball.GetActor());
    EXPECT_EQ(0u, scene->GetActorCount());
    physics->ReleaseObject(ball);  // nothing left to release
}

// The creator has to release what the object already holds; otherwise the first sphere would stay
// in the scene with no object able to release it.
TEST_F(PhysicsSystemTest, CreatingAgainReplacesTheObjectsActor) {
    TestObject ball;
    physics->CreateSphere(ball, Vector3(0.0f, 100.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    physics->CreateSphere(ball, Vector3(0.0f, 200.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    EXPECT_EQ(1u, physics->GetScene()->GetActorCount());
    EXPECT_EQ(200.0f, ball.GetPosition().y);
    physics->ReleaseObject(ball);
}

// One object is used for all the refused calls, so each has to leave it empty for the next check
// to mean anything.
TEST_F(PhysicsSystemTest, SizesAndPositionsThatAreNotFiniteNeverReachTheScene) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    TestObject object;
    physics->CreateSphere(object, Vector3(), nan, 1.0f, true, true, true);
    EXPECT_EQ(nullptr, object.GetActor());
    // A finite radius can be refused too, when it is too large to simulate.
    physics->CreateSphere(object, Vector3(), 1.0e9f, 1.0f, true, true, true);
    EXPECT_EQ(nullptr, object.GetActor());
    physics->CreateSphere(object, Vector3(0.0f, infinity, 0.0f), 10.0f, 1.0f, true, true, true);
    EXPECT_EQ(nullptr, object.GetActor());
    physics->CreateBox(object, Vector3(), Vector3(20.0f, nan, 20.0f), 1.0f, true, true, true);
    EXPECT_EQ(nullptr, object.GetActor());
    // The fourth argument, the density, is the one that is not a number here.
    physics->CreateBox(object, Vector3(), Vector3(20.0f, 20.0f, 20.0f), nan, true, true, true);
    EXPECT_EQ(nullptr, object.GetActor());
    physics->CreateController(object, Vector3(nan, 0.0f, 0.0f), Vector3(20.0f, 50.0f, 20.0f), 1.0f, true, true, true);
    EXPECT_EQ(nullptr, object.GetController());
    // The scene is checked as well as the object, since an actor made and then forgotten would
    // show only in this count.
    EXPECT_EQ(0u, physics->GetScene()->GetActorCount());
    // A live sphere keeps its speed when given one that is not finite.
    physics->CreateSphere(object, Vector3(), 10.0f, 1.0f, false, true, true);
    // No tick runs and gravity is off, so the speed and the position can only change through the
    // setters.
    object.SetLinearVelocity(Vector3(5.0f, 0.0f, 0.0f));
    object.SetLinearVelocity(Vector3(nan, 0.0f, 0.0f));
    object.SetPosition(Vector3(infinity, 0.0f, 0.0f));
    EXPECT_EQ(Vector3(5.0f, 0.0f, 0.0f), object.GetLinearVelocity());
    EXPECT_EQ(Vector3(), object.GetPosition());
    physics->ReleaseObject(object);
}

TEST_F(PhysicsSystemTest, CookingLeavesOutUnusableTrianglesAndKeepsTheRest) {
    TestLevel level;
    level.AddFloor(500.0f, 0.0f);
    // Taken before the extra vertex is added, so this number is afterwards the index of the corner
    // that is not finite.
    const int count = static_cast<int>(level.vertices.size());
    level.vertices.push_back(Vector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
    // Repeated corners (as the last two triples of each face give), an index past the end, a
    // negative one, and a corner that is not finite.
    level.indices.insert(level.indices.end(), {0, 1, 1, 2, 2, 3, 0, 1, count + 5, -1, 0, 1, 0, 1, count});
    Cook(level);
    // The floor's own triangles must survive the bad ones, so a ray still meets it at height 0.
    EXPECT_NEAR(0.0f, HeightBelow(100.0f, 100.0f), 1e-3f);
    // Released first, so that the null checks below cannot be about the old level's actor.
    physics->ReleaseObject(levelObject);

    TestLevel nothingUsable;
    // The three points lie on one line, so even the triple 0 1 2 has no area. The other two repeat
    // a corner or name vertex 7 of 3.
    nothingUsable.vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)};
    nothingUsable.indices = {0, 1, 2, 0, 0, 1, 0, 1, 7};
    physics->CookLevelMesh(levelObject, nothingUsable.vertices.data(), 3, nothingUsable.indices);
    EXPECT_EQ(nullptr, levelObject.GetActor());
    // An empty level is accepted as input and makes no actor, just like one without a usable
    // triangle.
    physics->CookLevelMesh(levelObject, nullptr, 0, {});
    EXPECT_EQ(nullptr, levelObject.GetActor());
}

TEST_F(PhysicsSystemTest, ContactsTellBothObjectsOfEachOtherAndALoneObjectOfTheLevel) {
    CookFloor();
    TestObject a;
    TestObject b;
    physics->CreateSphere(a, Vector3(0.0f, 10.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    physics->CreateSphere(b, Vector3(0.0f, 100.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    // About 0.2 seconds pass here: the first ball already lies on the floor, while the second is
    // still far above it.
    Tick(5);
    EXPECT_GE(a.CountTouches(nullptr), 1);
    EXPECT_TRUE(b.touches.empty());
    // The upper ball has to fall 70 units, from 100 to 30, which takes about 1.2 of these 2.5
    // seconds.
    Tick(60);
    EXPECT_GE(a.CountTouches(&b), 1);
    // Each report of the pair tells both of them.
    EXPECT_EQ(a.CountTouches(&b), b.CountTouches(&a));
    physics->ReleaseObject(a);
    physics->ReleaseObject(b);
}

TEST_F(PhysicsSystemTest, TheStartAndTheEndOfATouchAreEachATouch) {
    TestObject still;
    TestObject moving;
    physics->CreateSphere(still, Vector3(0.0f, 0.0f, 0.0f), 10.0f, 1.0f, false, true, true);
    physics->CreateSphere(moving, Vector3(-100.0f, 0.0f, 0.0f), 10.0f, 1.0f, false, true, true);
    // The centres start 100 apart and meet at 20, so the touch begins after about 0.8 of the 5
    // seconds simulated, leaving time for the balls to part again.
    moving.SetLinearVelocity(Vector3(100.0f, 0.0f, 0.0f));
    Tick(120);
    // Two entries for one collision: the first for its start, the second for its end. Code that
    // reacts to a touch is therefore called twice.
    EXPECT_EQ(std::vector<const PhysicsObject*>(2, &moving), still.touches);
    EXPECT_EQ(std::vector<const PhysicsObject*>(2, &still), moving.touches);
    physics->ReleaseObject(still);
    physics->ReleaseObject(moving);
}

TEST_F(PhysicsSystemTest, ATouchStartsAndEndsOnceEach) {
    RecordingContactReport report;
    // Takes the place of the system's own report, so the raw events can be counted with their kind
    // instead of through the objects.
    physics->GetScene()->SetContactReport(&report);
    TestObject still;
    TestObject moving;
    physics->CreateSphere(still, Vector3(0.0f, 0.0f, 0.0f), 10.0f, 1.0f, false, true, true);
    physics->CreateSphere(moving, Vector3(-100.0f, 0.0f, 0.0f), 10.0f, 1.0f, false, true, true);
    moving.SetLinearVelocity(Vector3(100.0f, 0.0f, 0.0f));
    Tick(120);  // five seconds of scene time
    // Shows that the balls really parted: centres 40 apart are twice the distance at which the two
    // radii of 10 meet.
    EXPECT_GT(still.GetPosition().x, moving.GetPosition().x + 40.0f);
    EXPECT_EQ(1, report.Count(Platform::NOTIFY_ON_START_TOUCH, still.GetActor(), moving.GetActor()));
    EXPECT_EQ(1, report.Count(Platform::NOTIFY_ON_END_TOUCH, still.GetActor(), moving.GetActor()));
    // The total rules out events of any other kind and repeats while the touch lasts.
    EXPECT_EQ(2u, report.events.size());
    physics->ReleaseObject(still);
    physics->ReleaseObject(moving);
}

TEST_F(PhysicsSystemTest, ReleasingWhileTouchingLeavesNoReportForTheObject) {
    CookFloor();
    RecordingContactReport report;
    physics->GetScene()->SetContactReport(&report);
    // Held by pointer so that it can be destroyed while the scene goes on; a late report about its
    // actor would then reach a dead object.
    auto resting = std::make_unique<TestObject>();
    TestObject other;
    physics->CreateBox(*resting, Vector3(0.0f, 20.0f, 0.0f), Vector3(40.0f, 40.0f, 40.0f), 1.0f, true, true, true);
    physics->CreateSphere(other, Vector3(0.0f, 100.0f, 0.0f), 10.0f, 1.0f, true, true, true);
    // The sphere needs about one second to fall from 100 to 50 and land on the box, whose top is
    // at 40; these ticks give it 1.7.
    Tick(40);
    const Platform::Actor* released = resting->GetActor();
    ASSERT_TRUE(report.Mentions(released));
    // The box must still be touching the floor when it is released, for an ended touch would leave
    // nothing to clean up. The pointer is afterwards only compared, not followed.
    ASSERT_EQ(0, report.Count(Platform::NOTIFY_ON_END_TOUCH, released, levelObject.GetActor()));
    physics->ReleaseObject(*resting);
    resting.reset();
    // Everything recorded before the release is dropped, so a later mention of the box can only be
    // new.
    report.events.clear();
    Tick(40);
    EXPECT_FALSE(report.Mentions(released));
    // The sphere that lay on the box falls to the floor (bouncing) and goes on being reported.
    EXPECT_GE(report.Count(Platform::NOTIFY_ON_START_TOUCH, other.GetActor(), levelObject.GetActor()), 1);
    physics->ReleaseObject(other);
}

TEST_F(PhysicsSystemTest, ControllerTouchesReachBothObjectsUnlessTheMoverMakesNone) {
    CookFloor();
    TestObject player;
    TestObject crate;
    physics->CreateController(player, Vector3(0.0f, 51.0f, 0.0f), Vector3(20.0f, 50.0f, 20.0f), 1.0f, true, true, true);
    physics->CreateBox(crate, Vector3(100.0f, 50.0f, 0.0f), Vector3(40.0f, 100.0f, 40.0f), 1.0f, true, true, false);
    // Standing still first gives touches of the floor alone, as the crate is still 60 units away
    // from the player's side.
    Walk(player, Vector3(), 20);
    EXPECT_GE(player.CountTouches(nullptr), 1);
    EXPECT_EQ(0, player.CountTouches(&crate));
    // Thirty steps of 3.75 would reach 112.5, but the crate's near face is at 80 and the player is
    // 20 wide to each side, so it stops at 60.
    Walk(player, Vector3(3.75f, 0.0f, 0.0f), 30);
    EXPECT_NEAR(60.0f, player.GetControllerPosition().x, 0.2f);
    EXPECT_GE(player.CountTouches(&crate), 1);
    EXPECT_EQ(player.CountTouches(&crate), crate.CountTouches(&player));

    // The player still stands on the floor and against the crate, so with the lists emptied any
    // touch that gets through would show.
    player.touches.clear();
    crate.touches.clear();
    player.makesControllerTouches = false;
    Walk(player, Vector3(3.75f, 0.0f, 0.0f), 5);
    EXPECT_TRUE(player.touches.empty());
    EXPECT_TRUE(crate.touches.empty());
    physics->ReleaseObject(player);
    physics->ReleaseObject(crate);
}

// Keeps just the kind and the number of vertices of each call, which is all the test compares.
class RecordingDrawTarget : public DebugDrawTarget {
public:
    void DrawDebugPrimitives(DebugPrimitive primitive, const std::vector<DebugVertex>& vertices) override {
        drawn.push_back({primitive, vertices.size()});
    }
    std::vector<std::pair<DebugPrimitive, size_t>> drawn;
};

TEST_F(PhysicsSystemTest, DebugRenderHandsTheShapesToTheDrawTarget) {
    CookFloor();
    TestObject crate;
    physics->CreateBox(crate, Vector3(0.0f, 100.0f, 0.0f), Vector3(20.0f, 20.0f, 20.0f), 1.0f, true, true, true);
    RecordingDrawTarget target;
    physics->DebugRender();  // no target: nothing to draw on
    ASSERT_NE(nullptr, physics->GetDebugRenderer());
    physics->GetDebugRenderer()->SetDrawTarget(&target);
    physics->DebugRender();
    // The target is a local of this test, so the renderer must let go of it before it goes out of
    // scope.
    physics->GetDebugRenderer()->SetDrawTarget(nullptr);
    // One call is expected: the scene yields only lines here, and empty point and triangle lists
    // are not passed on.
    ASSERT_EQ(1u, target.drawn.size());
    EXPECT_EQ(DebugPrimitive::LINE_LIST, target.drawn[0].first);
    // The floor's two triangles (6 edges), the box's 12 edges and two actors' three axes.
    EXPECT_EQ(2u * (6 + 12 + 2 * 3), target.drawn[0].second);
    physics->ReleaseObject(crate);
}

TEST(DebugRenderer, TurnsPointsLinesAndTrianglesIntoVertexLists) {
    Platform::DebugRenderable data;
    data.points.push_back({Vector3(1, 2, 3), 0xFF0000FF});
    data.lines.push_back({Vector3(0, 0, 0), Vector3(1, 0, 0), 0xFF00FF00});
    data.triangles.push_back({{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, 0xFFFF0000});
    // Copies each vertex list, so the checks after RenderData do not depend on the lifetime of the
    // renderer's own lists.
    struct Target : DebugDrawTarget {
        void DrawDebugPrimitives(DebugPrimitive primitive, const std::vector<DebugVertex>& vertices) override {
            lists.push_back({primitive, vertices});
        }
        std::vector<std::pair<DebugPrimitive, std::vector<DebugVertex>>> lists;
    } target;
    DebugRenderer renderer;
    renderer.SetDrawTarget(&target);
    renderer.RenderData(data);
    // One list per kind, in the order points, lines, triangles, with 1, 2 and 3 vertices for a
    // single item of each. The item's colour is repeated on its vertices, which is why the last
    // vertex is the one checked.
    ASSERT_EQ(3u, target.lists.size());
    EXPECT_EQ(DebugPrimitive::POINT_LIST, target.lists[0].first);
    ASSERT_EQ(1u, target.lists[0].second.size());
    EXPECT_EQ(Vector3(1, 2, 3), target.lists[0].second[0].position);
    EXPECT_EQ(DebugPrimitive::LINE_LIST, target.lists[1].first);
    ASSERT_EQ(2u, target.lists[1].second.size());
    EXPECT_EQ(Vector3(1, 0, 0), target.lists[1].second[1].position);
    EXPECT_EQ(0xFF00FF00u, target.lists[1].second[1].color);
    EXPECT_EQ(DebugPrimitive::TRIANGLE_LIST, target.lists[2].first);
    ASSERT_EQ(3u, target.lists[2].second.size());
    EXPECT_EQ(0xFFFF0000u, target.lists[2].second[2].color);
}

}  // namespace
