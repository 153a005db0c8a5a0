/*
 * Builds level meshes from quads, runs a physics scene around each test and answers queries about
 * what happened in it. A test fills a TestLevel and hands it to Cook, which needs the system SetUp
 * started, then advances the scene with Tick or Walk. HeightBelow casts into the same scene
 * through the singleton.
 */
#include "PhysicsTestScene.h"

#include <algorithm>

#include "Utility/Singleton.h"

int RecordingContactReport::Count(uint32_t kind, const Platform::Actor* a, const Platform::Actor* b) const {
    int count = 0;
    for (const Event& event : events) {
        const bool pair = (event.first == a && event.second == b) || (event.first == b && event.second == a);
        // Kinds are compared for equality, not as bits, so an event value that joins two kinds
        // matches neither alone.
        if (pair && event.events == kind) {
            ++count;
        }
    }
    return count;
}

bool RecordingContactReport::Mentions(const Platform::Actor* actor) const {
    for (const Event& event : events) {
        if (event.first == actor || event.second == actor) {
            return true;
        }
    }
    return false;
}

int TestObject::CountTouches(const PhysicsObject* other) const {
    return static_cast<int>(std::count(touches.begin(), touches.end(), other));
}

float HeightBelow(float x, float z) {
    struct Nearest : Platform::RaycastCallback {
        float distance = -1.0f;
        bool OnHit(const Platform::RaycastHit& result) override {
            distance = result.distance;
            // Hits come nearest first, so stopping here keeps the smallest distance.
            return false;
        }
    } nearest;
    Singleton<Physics>::Get()->GetScene()->RaycastAllShapes(Vector3(x, 1000.0f, z), Vector3(0.0f, -1.0f, 0.0f), nearest,
                                                            Platform::ALL_SHAPES, 0xFFFFFFFF, 2000.0f);
    // A floor at height 20 is hit at distance 980 and gives 20. The 2000-unit ray reaches down to
    // -1000.
    return nearest.distance < 0.0f ? -1.0f : 1000.0f - nearest.distance;
}

void TestLevel::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    // Taken before the insertion: with one quad already present it is 4, giving triangles (4, 5,
    // 6) and (4, 6, 7).
    const int first = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// On each face the corners are ordered so that (b - a) x (c - a) points into the box; keep that
// order when editing one.
void TestLevel::AddBox(const Vector3& n, const Vector3& x) {
    AddQuad({n.x, x.y, n.z}, {x.x, x.y, n.z}, {x.x, x.y, x.z}, {n.x, x.y, x.z});  // top
    AddQuad({n.x, n.y, n.z}, {n.x, n.y, x.z}, {x.x, n.y, x.z}, {x.x, n.y, n.z});  // bottom
    AddQuad({n.x, n.y, n.z}, {x.x, n.y, n.z}, {x.x, x.y, n.z}, {n.x, x.y, n.z});  // -z
    AddQuad({n.x, n.y, x.z}, {n.x, x.y, x.z}, {x.x, x.y, x.z}, {x.x, n.y, x.z});  // +z
    AddQuad({n.x, n.y, n.z}, {n.x, x.y, n.z}, {n.x, x.y, x.z}, {n.x, n.y, x.z});  // -x
    AddQuad({x.x, n.y, n.z}, {x.x, n.y, x.z}, {x.x, x.y, x.z}, {x.x, x.y, n.z});  // +x
}

void TestLevel::AddFloor(float halfSize, float y) {
    AddQuad({-halfSize, y, -halfSize}, {halfSize, y, -halfSize}, {halfSize, y, halfSize}, {-halfSize, y, halfSize});
}

void PhysicsSceneTest::SetUp() {
    Singleton<ServerHost>::Create();
    server = Singleton<ServerHost>::Find();
    server->SetTickStep(TICK);
    server->SetNoClip(false);
    physics = Singleton<Physics>::Get();
    physics->Initialize();
    ASSERT_NE(nullptr, physics->GetScene());
}

void PhysicsSceneTest::TearDown() {
    // The fixture member outlives this call, so its actor is released while the physics system
    // still exists.
    physics->ReleaseObject(levelObject);
    Singleton<Physics>::Destroy();
    Singleton<ServerHost>::Destroy();
}

void PhysicsSceneTest::Cook(const TestLevel& level) {
    physics->CookLevelMesh(levelObject, level.vertices.data(), static_cast<uint32_t>(level.vertices.size()),
                           level.indices);
    ASSERT_NE(nullptr, levelObject.GetActor());
}

void PhysicsSceneTest::Tick(int count) {
    for (int i = 0; i < count; ++i) {
        physics->Update();
    }
}

void PhysicsSceneTest::Walk(PhysicsObject& object, const Vector3& displacement, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        object.ApplyGravity(TICK);
        // The displacement is per tick: 120 ticks ask for 120 times its length within one second.
        object.MoveController(displacement, TICK);
        physics->Update();
    }
}
