/*
 * Checks game objects on their own, without a server or a physics world: which of them a raycast
 * filter passes over, what a reported touch leaves on an object, and when its controller may touch
 * others. The filters judge an object by its kind, its health and the type word of its AI record,
 * so the first test builds one object for each combination that matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Network/GameObject.h"
#include "Network/GameObjectFilters.h"
#include "Physics/Raycast.h"

namespace {

// Carries nothing but a type word, which is enough for a filter to tell a lava marker from a
// spawner.
class Record : public AiRecord {
public:
    explicit Record(uint32_t word) : word(word) {}
    uint32_t GetTypeWord() const override { return word; }

private:
    uint32_t word;
};

TEST(GameObjectFilters, IgnoreWhatTheirQueriesDoNotCountAsBlocking) {
    GameObject livePlayer;
    GameObject deadPlayer;
    // A new object counts as a live player, so only the health has to change here.
    deadPlayer.SetHealth(0.0f);
    GameObject enemy;
    enemy.SetKind(GameObject::KIND_ENEMY);
    GameObject lava;
    lava.SetKind(GameObject::KIND_LEVEL_OBJECT);
    lava.SetAiRecord(std::make_unique<Record>(LavaMarkerRecord::TYPE_WORD));
    GameObject spawner;
    spawner.SetKind(GameObject::KIND_LEVEL_OBJECT);
    spawner.SetAiRecord(std::make_unique<Record>(SpawnerRecord::TYPE_WORD));
    GameObject crate;
    crate.SetKind(GameObject::KIND_LEVEL_OBJECT);
    GameObject shot;
    shot.SetKind(GameObject::KIND_PROJECTILE);

    // Whether each filter ignores: the level, live player, dead player, enemy, lava marker,
    // spawner, crate, shot.
    PhysicsObject* const objects[] = {nullptr, &livePlayer, &deadPlayer, &enemy, &lava, &spawner, &crate, &shot};
    // True means ignored. The first filter stops only at the live player and the second only at
    // the lava marker. The path filter stops at the level, the enemy and all three level objects,
    // and lets players, dead or alive, and shots through. A null object stands for the level.
    const struct {
        const char* name;
        RaycastFilter filter;
        bool ignores[8];
    } cases[] = {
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

TEST(GameObjectTouches, TheLevelGivesState9AndAnObjectState10AndThePartner) {
    GameObject object;
    GameObject earlier;
    GameObject other;
    object.SetContactPartner(&earlier);
    object.OnTouchLevel();
    EXPECT_EQ(std::vector<int>{GameObject::STATE_TOUCHED_LEVEL}, object.GetStates());
    EXPECT_EQ(&earlier, object.GetContactPartner());  // a touch of the level keeps the partner
    object.OnTouchObject(other);
    EXPECT_EQ(&other, object.GetContactPartner());
    // Each state is held once however often it is reported; the partner is the last one.
    object.OnTouchLevel();
    object.OnTouchObject(earlier);
    EXPECT_EQ((std::vector<int>{GameObject::STATE_TOUCHED_LEVEL, GameObject::STATE_TOUCHED_OBJECT}),
              object.GetStates());
    EXPECT_EQ(&earlier, object.GetContactPartner());
    // A touch is recorded only on the object it is reported to; the partner's own states stay
    // empty.
    EXPECT_TRUE(other.GetStates().empty());
}

TEST(GameObjectTouches, OnlyAnObjectWithHealthLeftTouchesWithItsController) {
    GameObject player;
    EXPECT_TRUE(player.MakesControllerTouches());
    // Any health above zero is enough, even half a point; zero itself already counts as dead.
    player.SetHealth(0.5f);
    EXPECT_TRUE(player.MakesControllerTouches());
    player.SetHealth(0.0f);
    EXPECT_FALSE(player.MakesControllerTouches());
    player.SetHealth(-20.0f);
    EXPECT_FALSE(player.MakesControllerTouches());
}

}  // namespace
