/*
 * Checks the ray queries in three layers: the filters and RaycastReport on their own, the scene's
 * raw cast, and Raycast, LineOfSight and ClearPath on top of them. Most casts run along the x axis
 * through two object boxes and a level box, so the expected distances follow from the box
 * positions. A filter returns true to ignore a hit and sees the level as a null object, while a
 * report returns true to let the cast go on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Physics/Raycast.h"
#include "PhysicsTestScene.h"

namespace {

// What the tests' objects are, for their filters.
enum Tag : int { CRATE = 0, ENEMY = 1, PASSABLE = 2 };

// The cast holds only for a TestObject, and null is not allowed, so filters test for the level's
// null before calling this.
int TagOf(PhysicsObject* object) {
    return static_cast<TestObject*>(object)->tag;
}

TEST(RaycastFilters, LevelOnlyIgnoresEveryObject) {
    TestObject object;
    EXPECT_FALSE(LevelOnlyFilter(nullptr));
    EXPECT_TRUE(LevelOnlyFilter(&object));
}

TEST(RaycastReport, PassesOverHitsAtDistanceZeroAndIgnoredHits) {
    RaycastReport report(&LevelOnlyFilter);
    // True asks for the next hit; this one has no shape and leaves nothing recorded.
    EXPECT_TRUE(report.OnHit(Platform::RaycastHit{nullptr, 0.0f}));
    EXPECT_FALSE(report.HasHit());
    EXPECT_EQ(nullptr, report.GetHitObject());
}

TEST(Raycast, FindsNothingWithoutAScene) {
    TestObject sentinel;
    // Starts out non-null so that the check below proves Raycast clears it even when there is no
    // scene.
    PhysicsObject* hit = &sentinel;
    EXPECT_FALSE(Raycast(Vector3(0, 0, 0), Vector3(100, 0, 0), &LevelOnlyFilter, &hit));
    EXPECT_EQ(nullptr, hit);
    EXPECT_TRUE(LineOfSight(Vector3(0, 0, 0), Vector3(100, 0, 0)));
}

class RaycastTest : public PhysicsSceneTest {
protected:
    // Boxes on the x axis at 100, 200 and 300 (the nearest two objects, the third the level),
    // made in an order unlike their distances.
    void SetUp() override {
        // The base goes first: Cook and CreateBox need the physics system it starts.
        PhysicsSceneTest::SetUp();
        TestLevel level;
        level.AddBox(Vector3(290, -50, -50), Vector3(310, 50, 50));
        Cook(level);
        // The size is the full extent: 20 wide around x = 200 puts the near face at 190, and the
        // box at 100 has its own at 90.
        physics->CreateBox(far, Vector3(200, 0, 0), Vector3(20, 100, 100), 1.0f, true, true, false);
        physics->CreateBox(near, Vector3(100, 0, 0), Vector3(20, 100, 100), 1.0f, true, true, false);
        near.tag = ENEMY;
        far.tag = CRATE;
    }
    void TearDown() override {
        // Both boxes have to be released before the base destroys the physics system.
        physics->ReleaseObject(near);
        physics->ReleaseObject(far);
        PhysicsSceneTest::TearDown();
    }

    TestObject near;
    TestObject far;
};

bool AcceptEverything(PhysicsObject*) {
    return false;
}
bool IgnoreEnemies(PhysicsObject* object) {
    // The null check also keeps the level as an obstacle, since a null object is never ignored
    // here.
    return object != nullptr && TagOf(object) == ENEMY;
}
bool IgnorePassable(PhysicsObject* object) {
    return object != nullptr && TagOf(object) == PASSABLE;
}

TEST_F(RaycastTest, FindsTheNearestAcceptedHit) {
    PhysicsObject* hit = nullptr;
    EXPECT_TRUE(Raycast(Vector3(0, 0, 0), Vector3(400, 0, 0), &AcceptEverything, &hit));
    EXPECT_EQ(&near, hit);
    EXPECT_TRUE(Raycast(Vector3(0, 0, 0), Vector3(400, 0, 0), &IgnoreEnemies, &hit));
    EXPECT_EQ(&far, hit);
    EXPECT_TRUE(Raycast(Vector3(0, 0, 0), Vector3(400, 0, 0), &LevelOnlyFilter, &hit));
    // A true result with a null object means the level was hit; only the return value tells this
    // from a miss.
    EXPECT_EQ(nullptr, hit);
    // Shorter than the way to the level: nothing but objects.
    EXPECT_FALSE(Raycast(Vector3(0, 0, 0), Vector3(250, 0, 0), &LevelOnlyFilter, &hit));
    // From a point to itself.
    EXPECT_FALSE(Raycast(Vector3(0, 0, 0), Vector3(0, 0, 0), &AcceptEverything, &hit));
    EXPECT_EQ(nullptr, hit);
}

TEST_F(RaycastTest, HandsHitsNearestFirstUntilTheReportStops) {
    struct Recorder : Platform::RaycastCallback {
        explicit Recorder(size_t stopAfter) : stopAfter(stopAfter) {}
        bool OnHit(const Platform::RaycastHit& hit) override {
            distances.push_back(hit.distance);
            // With stopAfter 1 the first hit already returns false; with 100 the cast runs through
            // every hit.
            return distances.size() < stopAfter;
        }
        size_t stopAfter;
        std::vector<float> distances;
    };
    Platform::Scene* scene = physics->GetScene();
    Recorder all(100);
    const int handed =
        scene->RaycastAllShapes(Vector3(0, 0, 0), Vector3(1, 0, 0), all, Platform::ALL_SHAPES, 0xFFFFFFFF, 1000.0f);
    // Both faces of the level box; the near face of each object box.
    ASSERT_GE(all.distances.size(), 4u);
    // The count includes the hit at which a report stops, as the cast with a limit of one shows
    // below.
    EXPECT_EQ(static_cast<int>(all.distances.size()), handed);
    EXPECT_NEAR(90.0f, all.distances[0], 0.01f);
    EXPECT_NEAR(190.0f, all.distances[1], 0.01f);
    EXPECT_NEAR(290.0f, all.distances[2], 0.01f);
    for (size_t i = 1; i < all.distances.size(); ++i) {
        EXPECT_LE(all.distances[i - 1], all.distances[i]);
    }
    Recorder first(1);
    EXPECT_EQ(1, scene->RaycastAllShapes(Vector3(0, 0, 0), Vector3(1, 0, 0), first, Platform::ALL_SHAPES, 0xFFFFFFFF,
                                         1000.0f));
    EXPECT_EQ(1u, first.distances.size());
    Recorder staticOnly(100);
    scene->RaycastAllShapes(Vector3(0, 0, 0), Vector3(1, 0, 0), staticOnly, Platform::STATIC_SHAPES, 0xFFFFFFFF,
                            1000.0f);
    ASSERT_FALSE(staticOnly.distances.empty());
    EXPECT_NEAR(90.0f, staticOnly.distances[0], 0.01f);  // static boxes are static shapes
    Recorder otherGroups(100);
    // The mask has every bit but the lowest, and no box in the scene answers to it.
    EXPECT_EQ(0, scene->RaycastAllShapes(Vector3(0, 0, 0), Vector3(1, 0, 0), otherGroups, Platform::ALL_SHAPES,
                                         0xFFFFFFFE, 1000.0f));
}

TEST_F(RaycastTest, LineOfSightIsBlockedByTheLevelOnly) {
    EXPECT_TRUE(LineOfSight(Vector3(0, 0, 0), Vector3(250, 0, 0)));   // crates in the way
    EXPECT_FALSE(LineOfSight(Vector3(0, 0, 0), Vector3(400, 0, 0)));  // the wall in the way
    // The boxes reach up to y = 50, so a line at 200 passes over all of them.
    EXPECT_TRUE(LineOfSight(Vector3(0, 200, 0), Vector3(400, 200, 0)));
}

TEST_F(RaycastTest, ClearPathIgnoresWhatItsFilterIgnoresAndItsOwnObject) {
    TestObject asker;
    // IgnorePassable does not ignore an ENEMY, so the asker's own box, where the path starts, has
    // to be passed over by identity and not by its tag.
    asker.tag = ENEMY;
    physics->CreateBox(asker, Vector3(0, 0, 0), Vector3(20, 20, 20), 1.0f, true, true, false);
    // The enemy box at 100 and the crate at 200 block a path through them.
    EXPECT_FALSE(ClearPath(asker, Vector3(150, 0, 0), 41.0f, &IgnorePassable));
    // Filters read the tag at each hit, so a new tag counts from the next cast on without
    // rebuilding the box.
    near.tag = PASSABLE;
    EXPECT_TRUE(ClearPath(asker, Vector3(150, 0, 0), 41.0f, &IgnorePassable));
    EXPECT_FALSE(ClearPath(asker, Vector3(250, 0, 0), 41.0f, &IgnorePassable));
    far.tag = PASSABLE;
    EXPECT_TRUE(ClearPath(asker, Vector3(250, 0, 0), 41.0f, &IgnorePassable));
    EXPECT_FALSE(ClearPath(asker, Vector3(400, 0, 0), 41.0f, &IgnorePassable));  // the level
    // Beside the level box: one ray passes it, the other does not.
    EXPECT_FALSE(ClearPath(asker, Vector3(400, 0, 60), 41.0f, &IgnorePassable));
    // Where the level box begins, at x = 290, this path is already at z = 145, well outside the
    // box's 50.
    EXPECT_TRUE(ClearPath(asker, Vector3(400, 0, 200), 41.0f, &IgnorePassable));
    // The asker is a local, so its actor must go before the object leaves scope.
    physics->ReleaseObject(asker);
}

TEST_F(RaycastTest, OnlyItsOwnCastPassesOverTheIgnoredObject) {
    TestObject asker;
    asker.tag = ENEMY;
    physics->CreateBox(asker, Vector3(0, 0, 0), Vector3(20, 20, 20), 1.0f, true, true, false);
    // Hand-made hits with distances above zero, because a report passes over a hit at zero
    // whatever its filter says.
    const Platform::RaycastHit onAsker{&asker.GetActor()->GetShape(), 5.0f};
    const Platform::RaycastHit onNear{&near.GetActor()->GetShape(), 90.0f};
    RaycastReport own(&IgnorePassable, &asker);
    EXPECT_TRUE(own.OnHit(onAsker));
    EXPECT_FALSE(own.HasHit());
    EXPECT_FALSE(own.OnHit(onNear));
    EXPECT_EQ(&near, own.GetHitObject());
    // Same filter but no ignored object: the asker's box now counts and ends the cast.
    RaycastReport other(&IgnorePassable);
    EXPECT_FALSE(other.OnHit(onAsker));
    EXPECT_EQ(&asker, other.GetHitObject());
    // A path asked for before leaves nothing ignored behind for the next cast.
    EXPECT_TRUE(ClearPath(asker, Vector3(0, 0, 60), 41.0f, &IgnorePassable));
    PhysicsObject* hit = nullptr;
    // The asker's box spans -10 to 10 and the next one starts at 90, so within this ray it is the
    // only thing to hit.
    EXPECT_TRUE(Raycast(Vector3(-50, 0, 0), Vector3(50, 0, 0), &IgnorePassable, &hit));
    EXPECT_EQ(&asker, hit);
    EXPECT_FALSE(Raycast(Vector3(-50, 0, 0), Vector3(50, 0, 0), &IgnorePassable, &hit, &asker));
    // The previous cast left the asker here, so null shows that a miss clears the result.
    EXPECT_EQ(nullptr, hit);
    physics->ReleaseObject(asker);
}

}  // namespace
