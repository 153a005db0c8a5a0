/*
 * Covers ray queries from the bottom up: the filters that say which objects a ray passes over, the
 * report that settles on one accepted hit, and Raycast, LineOfSight and ClearPath, which answer
 * questions for the game. A filter returns true to ignore an object, and a null object stands for
 * the level. The scene hands hits over nearest first; the report returns true to go on and false
 * once it has accepted one. The fixture lines up three boxes along the x axis, so each expected
 * answer follows from their distances.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Physics/Raycast.h"
#include "PhysicsTestScene.h"

namespace {

// An AI record that reports whatever type word it is given. The filters count a level object with
// word 1 as a lava marker and one with word 0 as something else.
class LavaMarker : public AiRecord {
public:
    explicit LavaMarker(uint32_t word) : word(word) {}
    uint32_t GetTypeWord() const override { return word; }

private:
    uint32_t word;
};

TEST(RaycastFilters, IgnoreWhatTheirQueriesDoNotCountAsBlocking) {
    GameObject livePlayer;
    GameObject deadPlayer;
    // Neither of the first two objects sets a kind, so a GameObject counts as a player by default;
    // zero health is what makes this one dead.
    deadPlayer.SetHealth(0.0f);
    GameObject enemy;
    enemy.SetKind(GameObject::KIND_ENEMY);
    GameObject lava;
    lava.SetKind(GameObject::KIND_LEVEL_OBJECT);
    lava.SetAiRecord(std::make_unique<LavaMarker>(1));
    GameObject spawner;
    spawner.SetKind(GameObject::KIND_LEVEL_OBJECT);
    spawner.SetAiRecord(std::make_unique<LavaMarker>(0));
    GameObject crate;
    crate.SetKind(GameObject::KIND_LEVEL_OBJECT);
    GameObject shot;
    shot.SetKind(GameObject::KIND_PROJECTILE);

    // Whether each filter ignores: the level, live player, dead player, enemy, lava marker,
    // spawner, crate, shot.
    GameObject* const objects[] = {nullptr, &livePlayer, &deadPlayer, &enemy, &lava, &spawner, &crate, &shot};
    // Each row holds one filter's answers in the order of the objects above, where false means
    // that the object stops the ray. Paths, for example, are blocked by the level, enemies and all
    // three level objects, but not by players, dead or alive, nor by shots.
    const struct {
        const char* name;
        RaycastFilter filter;
        bool ignores[8];
    } cases[] = {
        {"level only", &LevelOnlyFilter, {false, true, true, true, true, true, true, true}},
        {"live players", &LivePlayersFilter, {true, false, true, true, true, true, true, true}},
        {"lava marker", &LavaMarkerFilter, {true, true, true, true, false, true, true, true}},
        {"path", &PathFilter, {false, true, true, false, false, false, false, true}},
    };
    for (const auto& testCase : cases) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(testCase.ignores[i], testCase.filter(objects[i])) << testCase.name << ", object " << i;
        }
    }
}

TEST(RaycastReport, PassesOverHitsAtDistanceZeroAndIgnoredHits) {
    RaycastReport report(&LevelOnlyFilter);
    // The level filter would accept a null object, so it is the distance of 0 that makes the
    // report pass this hit over and ask for more.
    EXPECT_TRUE(report.OnHit(Platform::RaycastHit{nullptr, 0.0f}));
    EXPECT_FALSE(report.HasHit());
    EXPECT_EQ(nullptr, report.GetHitObject());
}

TEST(Raycast, FindsNothingWithoutAScene) {
    GameObject sentinel;
    // Pointing at a sentinel first shows that Raycast clears the result even when it finds
    // nothing.
    GameObject* hit = &sentinel;
    EXPECT_FALSE(Raycast(Vector3(0, 0, 0), Vector3(100, 0, 0), &LevelOnlyFilter, &hit));
    EXPECT_EQ(nullptr, hit);
    // With no scene there is nothing to block the view, so the answer is true.
    EXPECT_TRUE(LineOfSight(Vector3(0, 0, 0), Vector3(100, 0, 0)));
}

class RaycastTest : public PhysicsSceneTest {
protected:
    // Boxes on the x axis at 100, 200 and 300 (the nearest two objects, the third the level),
    // made in an order unlike their distances.
    void SetUp() override {
        PhysicsSceneTest::SetUp();
        TestLevel level;
        level.AddBox(Vector3(290, -50, -50), Vector3(310, 50, 50));
        Cook(level);
        // The box is 20 thick in all, so its near face is at 190; the one made next starts at 90
        // and the level box at 290.
        physics->CreateBox(far, Vector3(200, 0, 0), Vector3(20, 100, 100), 1.0f, true, true, false);
        physics->CreateBox(near, Vector3(100, 0, 0), Vector3(20, 100, 100), 1.0f, true, true, false);
        near.SetKind(GameObject::KIND_ENEMY);
        far.SetKind(GameObject::KIND_LEVEL_OBJECT);
    }
    void TearDown() override {
        // The base destroys the physics system, so these two must be released before it runs.
        physics->ReleaseObject(near);
        physics->ReleaseObject(far);
        PhysicsSceneTest::TearDown();
    }

    GameObject near;
    GameObject far;
};

// Returning false means that nothing is ignored, the level included.
bool AcceptEverything(GameObject*) {
    return false;
}
bool IgnoreEnemies(GameObject* object) {
    // The level comes in as null, so the pointer is checked before the kind is read.
    return object != nullptr && object->GetKind() == GameObject::KIND_ENEMY;
}

TEST_F(RaycastTest, FindsTheNearestAcceptedHit) {
    GameObject* hit = nullptr;
    EXPECT_TRUE(Raycast(Vector3(0, 0, 0), Vector3(400, 0, 0), &AcceptEverything, &hit));
    EXPECT_EQ(&near, hit);
    EXPECT_TRUE(Raycast(Vector3(0, 0, 0), Vector3(400, 0, 0), &IgnoreEnemies, &hit));
    EXPECT_EQ(&far, hit);
    EXPECT_TRUE(Raycast(Vector3(0, 0, 0), Vector3(400, 0, 0), &LevelOnlyFilter, &hit));
    // A hit on the level returns true but has no object to name, so callers must go by the return
    // value and not by the pointer.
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
            // Goes on until the wanted number of hits has been taken; the limit of 100 used below
            // is more than this row of boxes yields.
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
    // The return value counts the hits handed over, including the one at which a report stops, as
    // the recorder with a limit of 1 shows.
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
    // The mask leaves out bit 0, the group these shapes belong to, so the ray passes through all
    // of them.
    EXPECT_EQ(0, scene->RaycastAllShapes(Vector3(0, 0, 0), Vector3(1, 0, 0), otherGroups, Platform::ALL_SHAPES,
                                         0xFFFFFFFE, 1000.0f));
}

TEST_F(RaycastTest, LineOfSightIsBlockedByTheLevelOnly) {
    EXPECT_TRUE(LineOfSight(Vector3(0, 0, 0), Vector3(250, 0, 0)));   // crates in the way
    EXPECT_FALSE(LineOfSight(Vector3(0, 0, 0), Vector3(400, 0, 0)));  // the wall in the way
    // The boxes reach only 50 units up, so a line at height 200 passes over them all.
    EXPECT_TRUE(LineOfSight(Vector3(0, 200, 0), Vector3(400, 200, 0)));
}

TEST_F(RaycastTest, ClearPathIgnoresPlayersShotsAndItsOwnObject) {
    GameObject asker;
    asker.SetKind(GameObject::KIND_ENEMY);
    // The asker's own box surrounds the start of its path and is of a kind that blocks paths, so
    // ClearPath has to leave it out.
    physics->CreateBox(asker, Vector3(0, 0, 0), Vector3(20, 20, 20), 1.0f, true, true, false);
    // The enemy box at 100 and the crate at 200 block a path through them.
    EXPECT_FALSE(ClearPath(asker, Vector3(150, 0, 0), 41.0f));
    // The same box stays in place; changing its kind alone is enough to open the path.
    near.SetKind(GameObject::KIND_PLAYER);
    EXPECT_TRUE(ClearPath(asker, Vector3(150, 0, 0), 41.0f));
    // The longer path gets past the first box, now a player, and is stopped by the crate at 190.
    EXPECT_FALSE(ClearPath(asker, Vector3(250, 0, 0), 41.0f));
    far.SetKind(GameObject::KIND_PROJECTILE);
    EXPECT_TRUE(ClearPath(asker, Vector3(250, 0, 0), 41.0f));
    EXPECT_FALSE(ClearPath(asker, Vector3(400, 0, 0), 41.0f));  // the level
    // Beside the level box: one ray passes it, the other does not.
    EXPECT_FALSE(ClearPath(asker, Vector3(400, 0, 60), 41.0f));
    // Where this path reaches the level box, at x = 290, it is already at z = 145, far beyond the
    // box's edge at 50 even with the width of 41 allowed for.
    EXPECT_TRUE(ClearPath(asker, Vector3(400, 0, 200), 41.0f));
    physics->ReleaseObject(asker);
}

TEST_F(RaycastTest, OnlyItsOwnCastPassesOverTheIgnoredObject) {
    GameObject asker;
    asker.SetKind(GameObject::KIND_ENEMY);
    physics->CreateBox(asker, Vector3(0, 0, 0), Vector3(20, 20, 20), 1.0f, true, true, false);
    // Hits made by hand from real shapes let the report be tried without casting a ray.
    const Platform::RaycastHit onAsker{&asker.GetActor()->GetShape(), 5.0f};
    const Platform::RaycastHit onNear{&near.GetActor()->GetShape(), 90.0f};
    RaycastReport own(&PathFilter, &asker);
    EXPECT_TRUE(own.OnHit(onAsker));
    EXPECT_FALSE(own.HasHit());
    // Ignoring one object must not affect others: the enemy box is accepted and the report stops.
    EXPECT_FALSE(own.OnHit(onNear));
    EXPECT_EQ(&near, own.GetHitObject());
    RaycastReport other(&PathFilter);
    // The same hit on the asker is accepted by a report that was given no object to ignore.
    EXPECT_FALSE(other.OnHit(onAsker));
    EXPECT_EQ(&asker, other.GetHitObject());
    // A path asked for before leaves nothing ignored behind for the next cast.
    EXPECT_TRUE(ClearPath(asker, Vector3(0, 0, 60), 41.0f));
    GameObject* hit = nullptr;
    // The asker's box spans -10 to 10 on this line and is hit again, so the ignored object belongs
    // to a single cast.
    EXPECT_TRUE(Raycast(Vector3(-50, 0, 0), Vector3(50, 0, 0), &PathFilter, &hit));
    EXPECT_EQ(&asker, hit);
    // Passing the asker explicitly leaves nothing to hit, since the next box starts at 90 and the
    // ray ends at 50.
    EXPECT_FALSE(Raycast(Vector3(-50, 0, 0), Vector3(50, 0, 0), &PathFilter, &hit, &asker));
    EXPECT_EQ(nullptr, hit);
    physics->ReleaseObject(asker);
}

}  // namespace
