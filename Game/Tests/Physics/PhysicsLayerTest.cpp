/*
 * Exercises the physics layer through its own interface, below the game's physics system. The free
 * tests build an SDK when they need one and follow a mesh from level data through cooking into a
 * byte stream and back into a mesh. The fixture tests share one scene with a cooked floor, put
 * actors, triggers or controllers into it and step it in pairs of Simulate and FetchResults. What
 * happened is read back from actor positions, from scene counts or from callback objects that
 * record what they are told.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Physics/Stream.h"
#include "PhysicsTestScene.h"
#include "Platform/Physics/Controller.h"
#include "Platform/Physics/Cooking.h"
#include "Platform/Physics/PhysicsSdk.h"

namespace {

using namespace Platform;

// The description only points into the level's vectors, so the level must stay alive and unchanged
// until cooking is done. Both strides are 12 bytes: three 4-byte floats for a point and three
// 4-byte indices for a triangle. The division drops an incomplete last triple, so 7 indices count
// as 2 triangles.
Platform::TriangleMeshDesc DescOf(const TestLevel& level) {
    Platform::TriangleMeshDesc desc;
    desc.numVertices = static_cast<uint32_t>(level.vertices.size());
    desc.numTriangles = static_cast<uint32_t>(level.indices.size() / 3);
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 12;
    desc.points = level.vertices.data();
    desc.triangles = level.indices.data();
    return desc;
}

// A bare SDK and scene with gravity 100 and a floor at 0, without the game's system.
class PhysicsLayerTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can use the
    // scene and the floor without checking them again.
    void SetUp() override {
        sdk = CreatePhysicsSdk(PHYSICS_SDK_VERSION);
        ASSERT_NE(nullptr, sdk);
        SceneDesc desc;
        desc.gravity = Vector3(0.0f, -100.0f, 0.0f);
        scene = sdk->CreateScene(desc);
        ASSERT_NE(nullptr, scene);
        // Only the start and the end of a touch are asked for in this group pair, so a lasting
        // contact adds no further events to the recorder.
        scene->SetActorGroupPairFlags(0, 0, NOTIFY_ON_START_TOUCH | NOTIFY_ON_END_TOUCH);
        scene->SetContactReport(&contacts);
        TestLevel level;
        level.AddFloor(1000.0f, 0.0f);
        TriangleMesh* mesh = Cook(level);
        ASSERT_NE(nullptr, mesh);
        // The floor gets no body: a triangle mesh with one is refused, as
        // RefusesActorsItCannotSimulate checks.
        ActorDesc floorDesc;
        floorDesc.shape.type = SHAPE_TRIANGLE_MESH;
        floorDesc.shape.mesh = mesh;
        floor = scene->CreateActor(floorDesc);
        ASSERT_NE(nullptr, floor);
    }

    // Takes the level the whole way through cooked bytes. Both streams end with this call while
    // the mesh is used afterwards, so the mesh must not depend on their memory. A level that
    // cannot be cooked gives null.
    TriangleMesh* Cook(const TestLevel& level) {
        MemoryWriteStream written;
        if (!sdk->CookTriangleMesh(DescOf(level), written)) {
            return nullptr;
        }
        MemoryReadStream read(written.GetData(), written.GetUsedSize());
        return sdk->CreateTriangleMesh(read);
    }

    // The body is what makes the sphere fall; the density stays at the description's default.
    Actor* Sphere(const Vector3& position, float radius, uint32_t flags = 0) {
        ActorDesc desc;
        desc.position = position;
        desc.shape.type = SHAPE_SPHERE;
        desc.shape.radius = radius;
        desc.hasBody = true;
        desc.flags = flags;
        return scene->CreateActor(desc);
    }

    // Steps are 1/60 s, so 60 of them make a second. Each Simulate is followed by its
    // FetchResults, since the events of a step are only handed out by the fetch.
    void Step(int count) {
        for (int i = 0; i < count; ++i) {
            scene->Simulate(1.0f / 60.0f);
            scene->FetchResults();
        }
    }

    // This is the only owning pointer here. The scene and the floor are borrowed from the SDK, so
    // a test that releases the scene has to clear its pointer.
    std::unique_ptr<PhysicsSdk> sdk;
    Scene* scene = nullptr;
    Actor* floor = nullptr;
    RecordingContactReport contacts;
};

// The accepted number is written out on purpose: if the layer began to accept another version,
// this test would fail while those that pass the constant still succeeded.
TEST(PhysicsSdk, IsMadeOnlyForItsOwnVersion) {
    EXPECT_EQ(nullptr, CreatePhysicsSdk(0x02010000));
    EXPECT_NE(nullptr, CreatePhysicsSdk(0x02020000));
}

TEST(PhysicsSdk, KeepsTheParametersItKnows) {
    auto sdk = CreatePhysicsSdk(PHYSICS_SDK_VERSION);
    // The value 0.5 has an exact binary form, so each parameter can be compared for equality after
    // the round trip.
    const int known[] = {2, 3, 4, 9, 37, 39, 56};
    for (const int number : known) {
        EXPECT_TRUE(sdk->SetParameter(number, 0.5f)) << number;
        EXPECT_EQ(0.5f, sdk->GetParameter(number)) << number;
    }
    // An unknown number is refused on writing and reads as 0, so a 0 from GetParameter does not
    // show whether the parameter exists.
    EXPECT_FALSE(sdk->SetParameter(999, 1.0f));
    EXPECT_EQ(0.0f, sdk->GetParameter(999));
    // A refused value must leave the earlier one in place; 9 still holds the 0.5 written in the
    // loop.
    EXPECT_FALSE(sdk->SetParameter(9, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(0.5f, sdk->GetParameter(9));
    EXPECT_EQ(nullptr, sdk->CreateScene(SceneDesc{Vector3(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f)}));
}

// Cooking filters triangles rather than failing on the first bad one. The floor brings 4 vertices
// and 2 triangles, the additions make that 7 and 5, and the mesh has to come back with 4 and 2.
TEST(Cooking, KeepsUsableTrianglesAndRecordsTheSkinWidth) {
    auto sdk = CreatePhysicsSdk(PHYSICS_SDK_VERSION);
    TestLevel level;
    level.AddFloor(100.0f, 0.0f);
    level.vertices.push_back(Vector3(5.0f, 5.0f, 5.0f));  // used by no kept triangle
    level.vertices.push_back(Vector3(6.0f, 5.0f, 5.0f));
    level.vertices.push_back(Vector3(7.0f, 5.0f, 5.0f));
    // Vertices 4, 5 and 6 lie on one line, so their triangle has no area although its indices are
    // valid and distinct. Index 99 is past the 7 vertices.
    level.indices.insert(level.indices.end(), {4, 5, 6, 0, 0, 1, 0, 1, 99});  // no area, repeated, out of range
    // InitCooking puts the default settings back, so it has to come before SetCookingParams; the
    // other way round the 2.0 would be lost.
    ASSERT_TRUE(sdk->InitCooking());
    CookingParams params = sdk->GetCookingParams();
    EXPECT_EQ(0.025f, params.skinWidth);
    params.skinWidth = 2.0f;
    sdk->SetCookingParams(params);
    MemoryWriteStream written;
    ASSERT_TRUE(sdk->CookTriangleMesh(DescOf(level), written));
    MemoryReadStream read(written.GetData(), written.GetUsedSize());
    TriangleMesh* mesh = sdk->CreateTriangleMesh(read);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(2u, mesh->GetTriangleCount());
    EXPECT_EQ(4u, mesh->GetVertexCount());
    // The skin width travels inside the cooked bytes, so the mesh reports the value in force when
    // it was cooked.
    EXPECT_EQ(2.0f, mesh->GetSkinWidth());
    // Reading must end within the bytes that cooking wrote, which shows that writer and reader
    // agree on the layout.
    EXPECT_FALSE(read.HasOverrun());
}

// The settings are the SDK's: one SDK's change reaches neither another SDK nor its own next
// cooking after InitCooking, and settings that cooking cannot take are ignored.
TEST(Cooking, EachSdkKeepsItsOwnSettingsAndInitCookingResetsThem) {
    auto changed = CreatePhysicsSdk(PHYSICS_SDK_VERSION);
    CookingParams params = changed->GetCookingParams();
    EXPECT_EQ(0.025f, params.skinWidth);
    params.skinWidth = 2.0f;
    changed->SetCookingParams(params);
    // Refused settings leave the last usable ones, so 2.0 must survive both a negative and an
    // infinite width.
    for (const float unusable : {-1.0f, std::numeric_limits<float>::infinity()}) {
        changed->SetCookingParams(CookingParams{unusable});
        EXPECT_EQ(2.0f, changed->GetCookingParams().skinWidth) << unusable;
    }
    // Made after the first SDK was changed, so settings kept in a shared global would show up here
    // as 2.0.
    auto other = CreatePhysicsSdk(PHYSICS_SDK_VERSION);
    EXPECT_EQ(0.025f, other->GetCookingParams().skinWidth);

    TestLevel level;
    level.AddFloor(100.0f, 0.0f);
    // Returns the width that really reached a mesh, not just the stored setting. A missing mesh
    // gives -1, which no usable setting can equal, so the comparison fails without a null pointer
    // being followed.
    const auto cookedSkin = [&level](PhysicsSdk& sdk) {
        MemoryWriteStream written;
        EXPECT_TRUE(sdk.CookTriangleMesh(DescOf(level), written));
        MemoryReadStream read(written.GetData(), written.GetUsedSize());
        TriangleMesh* mesh = sdk.CreateTriangleMesh(read);
        return mesh != nullptr ? mesh->GetSkinWidth() : -1.0f;
    };
    EXPECT_EQ(2.0f, cookedSkin(*changed));
    EXPECT_EQ(0.025f, cookedSkin(*other));
    EXPECT_TRUE(changed->InitCooking());
    EXPECT_EQ(0.025f, changed->GetCookingParams().skinWidth);
    EXPECT_EQ(0.025f, cookedSkin(*changed));
}

// Calls the free cooking function, which needs no SDK. A refusal must leave the stream empty, so
// that a caller cannot take a partial result for a mesh.
TEST(Cooking, RefusesUnusableDescriptionsAndWritesNothing) {
    TestLevel level;
    level.AddFloor(100.0f, 0.0f);
    TriangleMeshDesc noPoints = DescOf(level);
    noPoints.points = nullptr;
    TriangleMeshDesc shortStride = DescOf(level);
    // Eight bytes cannot hold a point of three floats, so neighbouring points would overlap.
    shortStride.pointStrideBytes = 8;
    TriangleMeshDesc allDegenerate = DescOf(level);
    // The description keeps a pointer to this array, so it has to outlive the loop below. Both
    // triples, 0 0 1 and 2 2 2, repeat a corner, which leaves nothing to cook.
    const int repeated[] = {0, 0, 1, 2, 2, 2};
    allDegenerate.triangles = repeated;
    allDegenerate.numTriangles = 2;
    for (const TriangleMeshDesc& desc : {noPoints, shortStride, allDegenerate}) {
        MemoryWriteStream written;
        EXPECT_FALSE(CookTriangleMesh(desc, CookingParams(), written));
        EXPECT_EQ(0u, written.GetUsedSize());
    }
}

// Overwrites one 4-byte field of good cooked data at a time and expects each copy to be refused.
// The offsets depend on the cooked layout, so a change of the format has to be followed here.
TEST(Cooking, DamagedCookedDataMakesNoMesh) {
    auto sdk = CreatePhysicsSdk(PHYSICS_SDK_VERSION);
    TestLevel level;
    level.AddFloor(100.0f, 0.0f);
    MemoryWriteStream written;
    ASSERT_TRUE(sdk->CookTriangleMesh(DescOf(level), written));
    const std::vector<uint8_t> good(written.GetData(), written.GetData() + written.GetUsedSize());
    // Offsets: tag 0, version 4, skin width 8, vertex count 12, triangle count 16, then the
    // points (4 x 12 bytes) and the indices.
    const size_t firstIndex = 20 + 4 * 12;
    // The counts are chosen to catch size sums done in 32 bits: 2^30 triangles of 12 bytes are 3 x
    // 2^32 bytes, which wraps to 0 and would seem to fit. Index 4 is the first one past the
    // floor's 4 vertices.
    const struct {
        const char* what;
        size_t offset;
        uint32_t value;
    } damages[] = {
        {"tag", 0, 0x12345678u},          {"version", 4, 2u},        {"vertex count", 12, 0xFFFFFFFFu},
        {"triangle count", 16, 1u << 30}, {"index", firstIndex, 4u}, {"repeated corner", firstIndex + 4, 0u},
        {"point", 20, 0x7FC00000u},  // a NaN
    };
    for (const auto& damage : damages) {
        // Starts from the good bytes each time, so a refusal can be laid to this one damage.
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + damage.offset, &damage.value, sizeof(damage.value));
        MemoryReadStream read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(nullptr, sdk->CreateTriangleMesh(read)) << damage.what;
    }
    // Forty bytes hold the 20-byte header, one whole point and 8 bytes of the second, so the data
    // ends in the middle of a point.
    MemoryReadStream truncated(good.data(), 40);
    EXPECT_EQ(nullptr, sdk->CreateTriangleMesh(truncated));
    // The untouched bytes must still load; otherwise the refusals above would prove nothing.
    MemoryReadStream whole(good.data(), static_cast<uint32_t>(good.size()));
    EXPECT_NE(nullptr, sdk->CreateTriangleMesh(whole));
}

// Collects descriptions that each carry an unusable value and expects null for all of them, with
// the scene left as it was.
TEST_F(PhysicsLayerTest, RefusesActorsItCannotSimulate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TriangleMesh* mesh = nullptr;
    {
        TestLevel level;
        level.AddFloor(10.0f, 0.0f);
        mesh = Cook(level);
    }
    // Kept at test scope so that this SDK, and the mesh it made, still exist when the foreign mesh
    // is tried in the loop.
    auto otherSdk = CreatePhysicsSdk(PHYSICS_SDK_VERSION);
    TriangleMesh* foreignMesh = nullptr;
    {
        TestLevel level;
        level.AddFloor(10.0f, 0.0f);
        MemoryWriteStream written;
        otherSdk->CookTriangleMesh(DescOf(level), written);
        MemoryReadStream read(written.GetData(), written.GetUsedSize());
        foreignMesh = otherSdk->CreateTriangleMesh(read);
    }
    auto box = [](Vector3 half) {
        ActorDesc desc;
        desc.shape.type = SHAPE_BOX;
        desc.shape.halfExtents = half;
        return desc;
    };
    std::vector<std::pair<const char*, ActorDesc>> refused;
    refused.emplace_back("flat box", box(Vector3(1, 0, 1)));
    refused.emplace_back("negative box", box(Vector3(1, -1, 1)));
    // This size is finite and positive, so it is refused for its magnitude alone.
    refused.emplace_back("huge box", box(Vector3(1, 1e7f, 1)));
    ActorDesc at = box(Vector3(1, 1, 1));
    at.position = Vector3(nan, 0, 0);
    refused.emplace_back("position", at);
    ActorDesc turned = box(Vector3(1, 1, 1));
    // A quaternion of length zero cannot be normalised and so describes no rotation.
    turned.orientation = Quaternion{0, 0, 0, 0};
    refused.emplace_back("orientation", turned);
    ActorDesc light = box(Vector3(1, 1, 1));
    light.hasBody = true;
    light.density = 0.0f;
    refused.emplace_back("density", light);
    ActorDesc ball;
    ball.shape.type = SHAPE_SPHERE;
    ball.shape.radius = -2.0f;
    refused.emplace_back("radius", ball);
    ActorDesc movingMesh;
    movingMesh.shape.type = SHAPE_TRIANGLE_MESH;
    // The mesh comes from the scene's own SDK, which leaves the body as the reason for the
    // refusal.
    movingMesh.shape.mesh = mesh;
    movingMesh.hasBody = true;
    refused.emplace_back("dynamic mesh", movingMesh);
    ActorDesc foreign;
    foreign.shape.type = SHAPE_TRIANGLE_MESH;
    foreign.shape.mesh = foreignMesh;
    refused.emplace_back("foreign mesh", foreign);
    for (const auto& [what, desc] : refused) {
        EXPECT_EQ(nullptr, scene->CreateActor(desc)) << what;
    }
    // Only the floor is counted, so no refused actor was left behind half made.
    EXPECT_EQ(1u, scene->GetActorCount());
}

TEST_F(PhysicsLayerTest, AnActorWithoutCollisionMeetsNothingButRays) {
    Actor* ghost = Sphere(Vector3(0, 50, 0), 10.0f, ACTOR_DISABLE_COLLISION);
    // Two seconds of free fall at gravity 100 cover about 200 units, which takes the ball from 50
    // to roughly -150, straight through the floor.
    Step(120);
    EXPECT_LT(ghost->GetGlobalPosition().y, -100.0f);
    EXPECT_FALSE(contacts.Mentions(ghost));
    struct First : RaycastCallback {
        Shape* shape = nullptr;
        bool OnHit(const RaycastHit& hit) override {
            shape = hit.shape;
            return false;
        }
    } first;
    const Vector3 at = ghost->GetGlobalPosition();
    // The ball is below -100 here, so a ray that starts 100 above it begins under the floor and
    // cannot meet the floor first.
    scene->RaycastAllShapes(at + Vector3(0, 100, 0), Vector3(0, -1, 0), first, ALL_SHAPES, 0xFFFFFFFF, 200.0f);
    ASSERT_NE(nullptr, first.shape);
    EXPECT_EQ(ghost, &first.shape->GetActor());
}

// Releases the actor between Simulate and FetchResults, when an event naming it is already
// waiting. Delivering that event would hand the report a released actor. The later steps check
// that no end of touch follows either.
TEST_F(PhysicsLayerTest, ReleasingAnActorDropsItsPendingEvents) {
    Actor* ball = Sphere(Vector3(0, 10.5f, 0), 10.0f);
    scene->Simulate(1.0f / 60.0f);  // the touch of the floor is now waiting for the fetch
    scene->ReleaseActor(ball);
    scene->FetchResults();
    EXPECT_TRUE(contacts.events.empty());
    Step(10);
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(PhysicsLayerTest, ATriggerReportsEnterAndLeaveOfWhatPassesThrough) {
    struct Recorder : TriggerCallback {
        void OnTrigger(Shape& trigger, Shape& other, uint32_t status) override {
            events.push_back({&trigger.GetActor(), &other.GetActor(), status});
        }
        struct Event {
            Actor* trigger;
            Actor* other;
            uint32_t status;
        };
        std::vector<Event> events;
    } recorder;
    scene->SetTriggerReport(&recorder);
    ActorDesc zone;
    // The zone spans heights 250 to 350, so the ball of radius 10 enters with its centre near 360
    // and leaves near 240.
    zone.position = Vector3(0, 300, 0);
    zone.shape.type = SHAPE_BOX;
    zone.shape.halfExtents = Vector3(100, 50, 100);
    zone.shape.flags = SHAPE_TRIGGER_ON_ENTER | SHAPE_TRIGGER_ON_LEAVE;
    Actor* trigger = scene->CreateActor(zone);
    ASSERT_NE(nullptr, trigger);
    Actor* ball = Sphere(Vector3(0, 500, 0), 10.0f);
    // Falling 490 units takes about 3.1 s, so the 4 s simulated here leave time to come to rest on
    // the floor.
    Step(240);
    EXPECT_NEAR(10.0f, ball->GetGlobalPosition().y, 0.5f);  // the trigger did not hold it up
    ASSERT_EQ(2u, recorder.events.size());
    EXPECT_EQ(trigger, recorder.events[0].trigger);
    EXPECT_EQ(ball, recorder.events[0].other);
    EXPECT_EQ(SHAPE_TRIGGER_ON_ENTER, recorder.events[0].status);
    EXPECT_EQ(SHAPE_TRIGGER_ON_LEAVE, recorder.events[1].status);
    // A trigger speaks through the trigger report alone and must not appear among the contacts.
    EXPECT_FALSE(contacts.Mentions(trigger));
}

// Drawing needs both the scale and the switch for the kind of thing drawn. The six lines are three
// per triangle, so the edge that the two triangles share is counted twice.
TEST_F(PhysicsLayerTest, SceneDrawsNothingWhileTheVisualisationScaleIsZero) {
    scene->Visualize();
    EXPECT_TRUE(scene->GetDebugRenderable().lines.empty());
    sdk->SetParameter(PARAMETER_VISUALIZATION_SCALE, 1.0f);
    sdk->SetParameter(PARAMETER_VISUALIZE_COLLISION_SHAPES, 1.0f);
    scene->Visualize();
    EXPECT_EQ(6u, scene->GetDebugRenderable().lines.size());  // the floor's two triangles
}

// Records whom a controller ran into, by shape or by controller, and asks for no special action in
// return. The pointers are borrowed and kept in the order of the calls.
class CountingHits : public ControllerHitCallback {
public:
    ControllerAction OnShapeHit(Controller&, Shape& shape) override {
        shapes.push_back(&shape);
        return CONTROLLER_ACTION_NONE;
    }
    ControllerAction OnControllerHit(Controller&, Controller& other) override {
        controllers.push_back(&other);
        return CONTROLLER_ACTION_NONE;
    }
    std::vector<Shape*> shapes;
    std::vector<Controller*> controllers;
};

// Extents are half sizes, so the standing box covers x from 80 to 120 and the mover, 20 wide to
// each side, has to stop at 80 - 20 = 60. The small downward part makes the same move touch the
// floor as well.
TEST_F(PhysicsLayerTest, ControllersBlockEachOtherAndSayWhomTheyTouched) {
    ControllerManager manager;
    CountingHits hits;
    BoxControllerDesc desc;
    desc.extents = Vector3(20, 50, 20);
    desc.callback = &hits;
    desc.position = Vector3(0, 50.01f, 0);
    Controller* mover = manager.createController(scene, desc);
    desc.position = Vector3(100, 50.01f, 0);
    Controller* standing = manager.createController(scene, desc);
    ASSERT_NE(nullptr, mover);
    ASSERT_NE(nullptr, standing);
    uint32_t flags = 0;
    ASSERT_TRUE(mover->Move(Vector3(100, -1, 0), 1, 0.001f, flags));
    EXPECT_NEAR(60.0f, mover->GetPosition().x, 0.05f);
    EXPECT_EQ(CONTROLLER_COLLISION_SIDES | CONTROLLER_COLLISION_DOWN, flags);
    ASSERT_EQ(1u, hits.controllers.size());
    EXPECT_EQ(standing, hits.controllers[0]);
    ASSERT_EQ(1u, hits.shapes.size());
    EXPECT_EQ(floor, &hits.shapes[0]->GetActor());
    // A displacement that is not finite does not move it.
    EXPECT_FALSE(mover->Move(Vector3(std::numeric_limits<float>::infinity(), 0, 0), 1, 0.001f, flags));
    // The refused move clears the flags, so the sides and down bits of the move before cannot be
    // taken for its result.
    EXPECT_EQ(0u, flags);
    EXPECT_NEAR(60.0f, mover->GetPosition().x, 0.05f);
    // A controller the manager did not make is left alone.
    ControllerManager other;
    other.releaseController(*mover);
    EXPECT_EQ(2u, manager.GetControllerCount());
    manager.releaseController(*standing);
    EXPECT_EQ(1u, manager.GetControllerCount());
    EXPECT_FALSE(manager.Owns(standing));
    // Each controller brings an actor of its own into the scene; with one released, the floor and
    // the mover's actor are left.
    EXPECT_EQ(2u, scene->GetActorCount());
}

TEST_F(PhysicsLayerTest, AControllerOutlivingItsSceneMovesNoMore) {
    // Held by pointer so that the manager can be destroyed at a chosen moment, after the scene has
    // gone.
    auto manager = std::make_unique<ControllerManager>();
    BoxControllerDesc desc;
    desc.position = Vector3(0, 100, 0);
    desc.extents = Vector3(20, 50, 20);
    Controller* controller = manager->createController(scene, desc);
    ASSERT_NE(nullptr, controller);
    Actor* actor = controller->GetActor();
    ASSERT_NE(nullptr, actor);
    // The scene does not release a controller's actor on its own.
    scene->ReleaseActor(actor);
    EXPECT_EQ(2u, scene->GetActorCount());
    sdk->ReleaseScene(scene);
    scene = nullptr;
    // The controller lets go of its actor with the scene but stays a valid object: moves fail and
    // the last position can still be read.
    EXPECT_EQ(nullptr, controller->GetActor());
    uint32_t flags = 0;
    EXPECT_FALSE(controller->Move(Vector3(10, 0, 0), 1, 0.001f, flags));
    EXPECT_EQ(Vector3(0, 100, 0), controller->GetPosition());
    // Destroying the manager now covers the clean-up of a controller whose scene no longer exists.
    manager.reset();
}

TEST_F(PhysicsLayerTest, SleepingBodiesWakeWhenAsked) {
    Actor* ball = Sphere(Vector3(0, 200, 0), 10.0f);
    ball->PutToSleep();
    Step(30);
    EXPECT_TRUE(ball->IsSleeping());
    // A sleeping body is not moved at all, so the height is compared exactly and not within a
    // tolerance.
    EXPECT_EQ(200.0f, ball->GetGlobalPosition().y);
    ball->WakeUp(0.4f);
    EXPECT_FALSE(ball->IsSleeping());
    // Half a second awake is worth about 12 units of fall at gravity 100.
    Step(30);
    EXPECT_LT(ball->GetGlobalPosition().y, 200.0f);
}

}  // namespace
