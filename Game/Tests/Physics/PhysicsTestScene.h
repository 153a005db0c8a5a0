#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Physics/Physics.h"
#include "Physics/PhysicsObject.h"
#include "Platform/Math/Math.h"
#include "Platform/Physics/PhysicsSdk.h"
#include "System/ServerHost.h"

// Level geometry as the level hands it to the cooking: vertex positions and index triples.
struct TestLevel {
    std::vector<Vector3> vertices;
    std::vector<int> indices;

    // Two triangles (a, b, c) and (a, c, d).
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
    // The six faces of an axis-aligned box.
    void AddBox(const Vector3& minimum, const Vector3& maximum);
    // A square floor at height y, from -halfSize to +halfSize in x and z.
    void AddFloor(float halfSize, float y);
};

// Keeps every touch event the scene reports, in order.
class RecordingContactReport : public Platform::ContactCallback {
public:
    struct Event {
        Platform::Actor* first;
        Platform::Actor* second;
        uint32_t events;
    };
    void OnContactNotify(Platform::ContactPair& pair, uint32_t events) override {
        this->events.push_back({pair.actors[0], pair.actors[1], events});
    }
    // Events of the given kind between the two actors, in either order.
    int Count(uint32_t kind, const Platform::Actor* a, const Platform::Actor* b) const;
    // Whether any event names the actor.
    bool Mentions(const Platform::Actor* actor) const;

    std::vector<Event> events;
};

// The height at which a ray straight down from 1000 units up first meets a shape; -1 when it
// meets none.
float HeightBelow(float x, float z);

// The level's holder of the static actor, as the Map is.
class TestLevelObject : public PhysicsObject {};

// An object of the test scenes: a tag the tests' ray filters read, and every touch it is told
// of, in order (null for the level).
class TestObject : public PhysicsObject {
public:
    void OnTouchLevel() override { touches.push_back(nullptr); }
    void OnTouchObject(PhysicsObject& other) override { touches.push_back(&other); }
    bool MakesControllerTouches() const override { return makesControllerTouches; }

    // How many of the touches were of the given object (null: the level).
    int CountTouches(const PhysicsObject* other) const;

    int tag = 0;
    bool makesControllerTouches = true;
    std::vector<const PhysicsObject*> touches;
};

// A started Physics system beside a bare server host (no game server), whose tick step is
// 1/120 s and no-clip off; the level is cooked by the test.
class PhysicsSceneTest : public ::testing::Test {
public:
    static constexpr float TICK = 1.0f / 120.0f;

protected:
    void SetUp() override;
    void TearDown() override;

    void Cook(const TestLevel& level);
    // Runs the physics system's update this many times.
    void Tick(int count);
    // Applies the controller gravity and moves by the displacement, as a walking player does.
    void Walk(PhysicsObject& object, const Vector3& displacement, int ticks);

    ServerHost* server = nullptr;
    Physics* physics = nullptr;
    TestLevelObject levelObject;
};
