// The server entity manager: its lists and indices, the removal pass, the behaviour table and
// the object packets, on a running server with a physics scene and no level.

#include <algorithm>
#include <memory>
#include <vector>

#include "Gameplay/GameplayFixture.h"
#include "Network/ClientRecord.h"
#include "Network/PlayerStates.h"
#include "Network/ProjectileBehaviours.h"
#include "Network/ServerPacketRouter.h"
#include "Physics/Physics.h"
#include "Utility/Singleton.h"

namespace {

class EntityManager : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        Host("");
    }

    // A level object with a small dynamic box, floating where it is put.
    GameObject& AddLevelObject(const std::string& name, const Vector3& position) {
        auto object = std::make_unique<GameObject>();
        object->SetKind(GameObject::KIND_LEVEL_OBJECT);
        object->SetName(name);
        Singleton<Physics>::Get()->CreateBox(*object, position, Vector3(40.0f, 40.0f, 40.0f), 1.0f, false, true, true);
        // Good only while the manager holds the object: a removal or Clear deletes it, and the
        // reference with it.
        GameObject& added = *object;
        added.SetIndex(Manager().AddMapObject(std::move(object)));
        return added;
    }

    // The removals (kind, index) and the spawn names the player has received, in order.
    static std::vector<std::string> Traffic(const Player& player) {
        // Spawn entries carry the packet type, so the two spawn packets stay apart. Packets of
        // other types, or with a body that cannot be read, are left out.
        std::vector<std::string> traffic;
        for (const Packet& packet : player.received) {
            RemovalBody removal;
            SpawnBody spawn;
            if (packet.type == PKT_REMOVE && ReadRemovalBody(packet, removal)) {
                traffic.push_back("remove " + std::to_string(removal.kind) + " " + std::to_string(removal.index));
            } else if ((packet.type == PKT_OBJECT_SPAWN || packet.type == PKT_SPAWN) && ReadSpawnBody(packet, spawn)) {
                traffic.push_back("spawn " + std::to_string(packet.type) + " " + spawn.name);
            }
        }
        return traffic;
    }
};

TEST_F(EntityManager, AnObjectQueuedTwiceGoesOnceAndTheNewObjectOfThePassStays) {
    Player watcher;
    Join(watcher, "Watcher");
    GameObject& crate = AddLevelObject("Crate", {0, 100, 0});
    GameObject& vase = AddLevelObject("Vase1", {200, 100, 0});
    // Copied now, because the vase no longer exists when the identities are compared.
    const uint64_t vaseIdentity = vase.GetIdentity();
    ASSERT_EQ(1, vase.GetIndex());
    // Drops what the join and the two new objects sent, so that only the removal pass is left to
    // compare.
    watcher.received.clear();
    Manager().QueueRemoval(crate);
    Manager().QueueRemoval(vase);
    Manager().QueueRemoval(crate);
    Manager().QueueRemoval(vase);
    // Called directly and not through a tick, so no physics step moves the pack before its
    // position is checked.
    Manager().ProcessRemovals();
    EXPECT_EQ(0u, Manager().GetRemovalQueueLength());
    // The health pack the vase leaves may take a freed address; the vase's second entry names
    // the vase, not whatever lives there now.
    ASSERT_EQ(1u, Manager().GetMapObjects().size());
    GameObject& pack = *Manager().GetMapObjects()[0];
    EXPECT_EQ("HealthPack", pack.GetName());
    EXPECT_NE(vaseIdentity, pack.GetIdentity());
    EXPECT_EQ(0, pack.GetIndex());
    // The pack appears 30 above where the vase was: 100 + 30.
    EXPECT_NEAR(130.0f, pack.GetPosition().y, 0.01f);
    Tick();
    // The crate at 0, then the vase at 0 (the crate's removal moved it down), then the pack.
    const std::vector<std::string> expected = {"remove 2 0", "remove 2 0", "spawn 42 HealthPack"};
    EXPECT_EQ(expected, Traffic(watcher));
}

TEST_F(EntityManager, EachObjectTakenInGetsAnIdentityNoOtherSharesAndEachManagerCountsItsOwn) {
    using Add = int32_t (ServerEntityManager::*)(std::unique_ptr<GameObject>);
    // One member function pointer for each list. Two objects through each of the four give eight
    // identities, so a counter kept per list would show up as duplicates.
    const Add adds[] = {&ServerEntityManager::AddPlayer, &ServerEntityManager::AddEnemy,
                        &ServerEntityManager::AddMapObject, &ServerEntityManager::AddProjectile};
    for (const bool fresh : {false, true}) {
        // Built in both passes but used only in the second; the first takes the hosted game's
        // manager.
        ServerEntityManager own;
        ServerEntityManager& manager = fresh ? own : Manager();
        std::vector<uint64_t> identities;
        for (const Add add : adds) {
            for (int i = 0; i < 2; ++i) {
                auto object = std::make_unique<GameObject>();
                // Taken before the move; the object lives on in the manager's list.
                const GameObject& taken = *object;
                (manager.*add)(std::move(object));
                identities.push_back(taken.GetIdentity());
            }
        }
        // 0 is never given out, so it cannot be taken for an object's identity.
        EXPECT_TRUE(std::find(identities.begin(), identities.end(), 0u) == identities.end()) << fresh;
        // Sorting puts equal identities next to each other, where adjacent_find sees them, and the
        // smallest first for the check below.
        std::sort(identities.begin(), identities.end());
        EXPECT_TRUE(std::adjacent_find(identities.begin(), identities.end()) == identities.end()) << fresh;
        if (fresh) {
            // The counter is the manager's: a new one starts at 1 whatever others have given.
            EXPECT_EQ(1u, identities.front());
        }
        manager.Clear();
    }
}

TEST_F(EntityManager, ALeavingClientIsRemovedOnceAndTheOthersMoveDown) {
    Player first;
    Player second;
    Player third;
    Join(first, "First");
    Join(second, "Second");
    Join(third, "Third");
    // The objects are not moved in memory when the list closes up, so these references hold after
    // the first player is gone.
    GameObject& secondPlayer = PlayerObject(second);
    GameObject& thirdPlayer = PlayerObject(third);
    third.received.clear();
    // Sent by a client, this packet announces that it leaves.
    Send(first, BuildPacket(PKT_SERVER_CLOSED, 0));
    ASSERT_TRUE(TickUntil([this] { return Manager().GetPlayerCount() == 2; }));
    // The wait ends as soon as the count is 2. One more tick lets the removal packet arrive, and a
    // second one show up if the player were removed twice.
    Tick();
    int removals = 0;
    for (const Packet& packet : OfType(third, PKT_REMOVE)) {
        RemovalBody body;
        ASSERT_TRUE(ReadRemovalBody(packet, body));
        EXPECT_EQ(0u, body.kind);
        EXPECT_EQ(0u, body.index);
        ++removals;
    }
    EXPECT_EQ(1, removals);
    EXPECT_EQ(2, server->GetClientCount());
    EXPECT_EQ(0, secondPlayer.GetIndex());
    EXPECT_EQ(1, thirdPlayer.GetIndex());
    EXPECT_EQ("Second", server->GetClient(0)->name);
    // The list position, the record's slot and player index, and the object's link to its record
    // have to move down together. Second goes from 1 to 0, Third from 2 to 1.
    EXPECT_EQ(0, server->GetClient(0)->playerIndex);
    EXPECT_EQ(1, server->GetClient(1)->slot);
    EXPECT_EQ(server->GetClient(1), thirdPlayer.GetClientRecord());
}

TEST_F(EntityManager, ARemovedObjectIsNoLongerAnybodysContactPartner) {
    GameObject& wall = AddLevelObject("Wall", {0, 100, 0});
    GameObject& crate = AddLevelObject("Crate", {100, 100, 0});
    GameObject& other = AddLevelObject("Other", {200, 100, 0});
    // Its state 10 waits behind a state 9 until the next update, naming the wall.
    crate.AddState(GameObject::STATE_TOUCHED_LEVEL);
    crate.AddState(GameObject::STATE_TOUCHED_OBJECT);
    crate.SetContactPartner(&wall);
    other.SetContactPartner(&crate);
    // Only the flag is set; the object goes during Update. Any partner pointer to it must be
    // cleared then, or the waiting contact state would use a deleted object.
    wall.SetRemoveFlag(true);
    Manager().Update();
    EXPECT_EQ(nullptr, crate.GetContactPartner());
    // The crate is still in the list, so a pointer to it is left alone.
    EXPECT_EQ(&crate, other.GetContactPartner());
    // One contact state is used up per update: the 9 is gone and the 10 is left, now without a
    // partner. The next update has to get through it with a null partner.
    EXPECT_EQ(std::vector<int>{GameObject::STATE_TOUCHED_OBJECT}, crate.GetStates());
    Manager().Update();
    EXPECT_TRUE(crate.GetStates().empty());
}

TEST_F(EntityManager, TheBehaviourTableHasARowOfEveryStateForEachKind) {
    struct Entry {
        int kind;
        int state;
        BehaviourFunction expected;
    };
    // The null rows cover gaps inside the table, such as state 8 of kind 0, and indices outside
    // it: kinds 4 and -1, states 12 and -1. The lookup has to check both ends of both ranges.
    const Entry entries[] = {
        {0, 0, &PlayerAirborne},
        {0, 7, &PlayerDead},
        {0, 10, &PlayerTouchedObject},
        {1, 10, &EnemyTouchedObject},
        {2, 9, &MapObjectTouchedLevel},
        {2, 11, &ShellAndSpawnerTick},
        {3, 0, &ShellAndSpawnerTick},
        {3, 1, &ProjectileTick},
        {3, 10, &ProjectileTouchedObject},
        {0, 8, nullptr},
        {0, 11, nullptr},
        {3, 11, nullptr},
        {2, 0, nullptr},
        {4, 0, nullptr},
        {-1, 1, nullptr},
        {0, 12, nullptr},
        {1, -1, nullptr},
    };
    for (const Entry& entry : entries) {
        EXPECT_EQ(entry.expected, Manager().GetBehaviour(entry.kind, entry.state)) << entry.kind << ", " << entry.state;
    }
    EXPECT_NE(nullptr, Manager().GetBehaviour(1, 8));
    // A projectile holding a state beyond the table does nothing with it.
    auto shot = std::make_unique<GameObject>();
    shot->SetKind(GameObject::KIND_PROJECTILE);
    shot->AddState(GameObject::STATE_TICK);
    shot->AddState(99);
    GameObject& added = *shot;
    Manager().AddProjectile(std::move(shot));
    Manager().Update();
    // Both states are still there: the unknown one is skipped, neither run nor taken off.
    EXPECT_EQ((std::vector<int>{GameObject::STATE_TICK, 99}), added.GetStates());

    // A reference to the manager's own table, so the registration at the end of the test would
    // show in it.
    const auto& objectTouches = Manager().GetObjectTouchTable();
    for (const char* name : {"Torch", "Stalactite1", "Stalactite2", "Vase1", "Vase2", "Boulder"}) {
        EXPECT_EQ(1u, objectTouches.count(name)) << name;
    }
    // The exact size makes the test fail when a name is added to the table but not to the list
    // above.
    EXPECT_EQ(6u, objectTouches.size());
    ASSERT_EQ(1u, Manager().GetProjectileTouchTable().size());
    EXPECT_EQ(&TorchProjectileTouch, Manager().GetProjectileTouchTable().at("Torch"));
    // A null function is not stored, so a name found in the table has something to call.
    Manager().RegisterObjectTouch("Nothing", nullptr);
    EXPECT_EQ(0u, objectTouches.count("Nothing"));
}

TEST_F(EntityManager, AnExplosionShellLivesFiveSecondsOfTicks) {
    SpawnExplosionShell({0, 100, 0}, 0.75f);
    ASSERT_EQ(1u, Manager().GetMapObjects().size());
    GameObject& shell = *Manager().GetMapObjects()[0];
    EXPECT_EQ("ExplosionShell", shell.GetName());
    EXPECT_EQ(0.75f, shell.GetPitch());
    EXPECT_EQ(std::vector<int>{GameObject::STATE_TICK}, shell.GetStates());
    EXPECT_NEAR(130.0f, shell.GetPosition().y, 0.01f);
    // With a step of one second each run of the behaviour takes one second off. Runs 1 to 4 leave
    // the shell alone, and the fifth flags it. Calling the behaviour directly keeps the physics
    // out of it.
    server->SetTickStep(1.0f);
    for (int second = 1; second < 5; ++second) {
        Manager().RunBehaviour(shell, GameObject::STATE_TICK);
        EXPECT_FALSE(shell.IsFlaggedForRemoval()) << second;
    }
    Manager().RunBehaviour(shell, GameObject::STATE_TICK);
    EXPECT_TRUE(shell.IsFlaggedForRemoval());
    server->SetTickStep(0.0f);
}

TEST_F(EntityManager, StatePacketsGoInListOrderWithTheRecordsScores) {
    Player client;
    Join(client, "Scorer");
    // The scores are set on the client's record, not on the player object, and the packet has to
    // carry them from there.
    server->GetClient(0)->killCount = 3;
    server->GetClient(0)->deathCount = 2;
    GameObject& player = PlayerObject(client);
    // The facing tilts upwards. The expected orientation comes from (1, 0, 0), the same facing
    // with its height dropped.
    player.SetDirection({1.0f, 0.5f, 0.0f});
    AddLevelObject("Crate", {0, 100, 0});
    const std::optional<Packet> state = BuildObjectStateMessage(player, 0);
    ASSERT_TRUE(state.has_value());
    StateBody body;
    ASSERT_TRUE(ReadStateBody(*state, body));
    EXPECT_EQ(3u, body.kills);
    EXPECT_EQ(2u, body.deaths);
    EXPECT_EQ(0u, body.kind);
    // A player's orientation is upright along its facing, whatever its actor's.
    Vector3 upright{1.0f, 0.0f, 0.0f};
    const Quaternion expected = DirectionToQuaternion(upright);
    EXPECT_NEAR(expected.y, body.orientation.y, 0.01f);
    EXPECT_NEAR(expected.w, body.orientation.w, 0.01f);

    // One state packet per object; without a level the flush withholds them all, while every
    // other packet still goes out.
    const size_t queued = server->GetPacketRouter()->GetOutgoingCount();
    Manager().BroadcastStates();
    // Two packets more: one for the player, one for the crate.
    EXPECT_EQ(queued + 2, server->GetPacketRouter()->GetOutgoingCount());
    SendDissonanceEffect("Dissonance");
    // Cleared just before the tick, so what is found afterwards came out of this flush.
    client.received.clear();
    Tick();
    EXPECT_TRUE(OfType(client, PKT_STATE).empty());
    ASSERT_EQ(1u, OfType(client, PKT_PLAY_SOUND).size());
    EXPECT_EQ(Bytes(BuildTextPacket(PKT_PLAY_SOUND, 0, "Dissonance").value()),
              Bytes(OfType(client, PKT_PLAY_SOUND)[0]));
}

TEST_F(EntityManager, ClearDeletesEveryObject) {
    Player client;
    Join(client, "Cleared");
    AddLevelObject("Crate", {0, 100, 0});
    Manager().Clear();
    EXPECT_EQ(0, Manager().GetPlayerCount());
    EXPECT_TRUE(Manager().GetMapObjects().empty());
    // An index that names nothing gives null, whether the list is empty or the index is negative.
    EXPECT_EQ(nullptr, Manager().GetPlayer(0));
    EXPECT_EQ(nullptr, Manager().GetEnemy(-1));
}

// The waypoint nearest to the players belongs to the game: the enemies of the next game, or of
// the same manager initialised again, do not hunt towards where a player of the last one was.
TEST_F(EntityManager, ThePlayersWaypointIsTheGamesOwnAndEachStartForgetsIt) {
    EXPECT_EQ(-1, Manager().GetPlayerWaypoint());
    EXPECT_FALSE(Manager().HasPlayerWaypointChanged());
    struct Step {
        int nearest;
        bool changed;
    };
    // What the players' updates of four ticks find.
    const Step steps[] = {{3, true}, {3, false}, {5, true}, {-1, true}};
    for (const Step& step : steps) {
        Manager().SetPlayerWaypoint(step.nearest);
        EXPECT_EQ(step.nearest, Manager().GetPlayerWaypoint());
        EXPECT_EQ(step.changed, Manager().HasPlayerWaypointChanged()) << step.nearest;
    }

    Manager().SetPlayerWaypoint(2);
    Manager().Initialize();
    EXPECT_EQ(-1, Manager().GetPlayerWaypoint());
    // The reset to -1 does not count as a change, unlike the -1 that was set in the loop above.
    EXPECT_FALSE(Manager().HasPlayerWaypointChanged());

    Manager().SetPlayerWaypoint(4);
    // The second way to start afresh: a whole new game after a stop, where the case above
    // initialised the same manager again.
    server->Stop();
    Host("");
    EXPECT_EQ(-1, Manager().GetPlayerWaypoint());
    EXPECT_FALSE(Manager().HasPlayerWaypointChanged());
}

TEST_F(EntityManager, ALevelWithoutSpawnPointsStartsAndRespawnsPlayersAtItsOrigin) {
    ASSERT_EQ(0u, server->GetSpawnPointCount());
    Player client;
    Join(client, "Nowhere");
    GameObject& player = PlayerObject(client);
    // Made 50 above the origin, it has fallen a little since (there is no floor).
    const Vector3 start = player.GetControllerPosition();
    EXPECT_EQ(0.0f, start.x);
    EXPECT_EQ(0.0f, start.z);
    EXPECT_LE(start.y, 50.0f);
    EXPECT_GT(start.y, 0.0f);
    player.Die();
    // With no time left on the timer, a single run of the dead state's behaviour brings the player
    // back.
    player.SetRespawnTimer(0.0f);
    Manager().RunBehaviour(player, GameObject::STATE_DEAD);
    EXPECT_FALSE(player.HasState(GameObject::STATE_DEAD));
    // An exact comparison works here, since no tick has run after the respawn and the player has
    // not begun to fall.
    EXPECT_EQ(Vector3(0.0f, 50.0f, 0.0f), player.GetControllerPosition());
}

}  // namespace
