// The intro level hosted with its real physics: the way through it from the cell to the Boss's
// arena, the boulders that roll down their run across the boulder hall into its chasm and are
// removed, what falls out of the level, and the level hosted for many minutes with the game's
// own client connected, so that its spawner lets boulders loose all the while.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Ai/WaypointGraph.h"
#include "Gameplay/GameplayFixture.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "Network/Client.h"
#include "System/Application.h"
#include "System/Event/MessageBus.h"
#include "Utility/Singleton.h"

namespace {

// The boulder hall lies between these level-file lines: the run's mouth in its south wall and
// the edge of the chasm, where its floor ends.
constexpr float HALL_SOUTH_WALL = -7168.0f;
constexpr float CHASM_EDGE = -6592.0f;

// The level-file point of an engine-space position.
Vector3 ToLevelFile(const Vector3& p) {
    return {-p.x, -p.z, p.y};
}

GameObject* FindByIdentity(const std::vector<std::unique_ptr<GameObject>>& list, uint64_t identity) {
    for (const std::unique_ptr<GameObject>& object : list) {
        if (object->GetIdentity() == identity) {
            return object.get();
        }
    }
    return nullptr;
}

class IntroLevel : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        // Under another name: the intro's own would wait for the picture screen.
        InstallLevel("quelmarvik.qmp", "intro.qmp");
        Host("intro.qmp");
        Join(watcher, "Watcher");
    }

    const std::vector<std::unique_ptr<GameObject>>& ListOfKind(int32_t kind) const {
        switch (kind) {
            case GameObject::KIND_PLAYER:
                return Manager().GetPlayers();
            case GameObject::KIND_ENEMY:
                return Manager().GetEnemies();
            case GameObject::KIND_PROJECTILE:
                return Manager().GetProjectiles();
            default:
                return Manager().GetMapObjects();
        }
    }

    // The removals the watcher received, as (kind, index).
    std::vector<std::pair<uint32_t, uint32_t>> Removals() const {
        std::vector<std::pair<uint32_t, uint32_t>> removals;
        for (const Packet& packet : OfType(watcher, PKT_REMOVE)) {
            RemovalBody body;
            EXPECT_TRUE(ReadRemovalBody(packet, body));
            removals.emplace_back(body.kind, body.index);
        }
        return removals;
    }

    // Puts the object there, at rest.
    static void PutAt(GameObject& object, const Vector3& position) {
        if (object.GetController() != nullptr) {
            object.SetControllerPosition(position);
        } else {
            object.SetPosition(position);
            object.SetLinearVelocity(Vector3());
        }
    }

    Player watcher;
};

// The player walks the way through the level, facing each stop in turn and holding the forward
// key: over the boulder hall's steps and through its two clefts, on to the Boss's arena. The
// stops are waypoints of the level (level-file points), and one more past the spiky wall's north
// side, which kills at a touch.
TEST_F(IntroLevel, TheWayFromTheCellRunsThroughTheBoulderHallToTheBossesArena) {
    struct Stop {
        const char* name;
        float x, y;
    };
    const Stop route[] = {
        {"the cell", -1024, -8192},           {"the passage", -1024, -7552},       {"the lava hall", -1024, -7040},
        {"its east walkway", -448, -7040},    {"its north-east", -448, -6656},     {"the spike run", -324, -6432},
        {"past the wall", 256, -6456},        {"the first cleft", 656, -6808},     {"the boulder hall", 1152, -6832},
        {"the second cleft", 1728, -6808},    {"the cave passage", 1728, -5760},   {"the caves", 1728, -5248},
        {"the south-east cave", 1536, -5184}, {"the east cave", 1536, -4864},      {"the north-east cave", 1536, -4544},
        {"the north cave", 1024, -4544},      {"the north-west cave", 512, -4544}, {"the west cave", 512, -4864},
        {"the arena passage", -128, -4736},   {"the Boss's arena", -1280, -4736},
    };
    GameObject& player = PlayerObject(watcher);
    Place(watcher, FromLevelFile(route[0].x, route[0].y, 1100.0f), {0.0f, 0.0f, -1.0f});
    Send(watcher, BuildPacket(PKT_FORWARD_DOWN, 0));
    for (const Stop& stop : route) {
        const Vector3 target = FromLevelFile(stop.x, stop.y, 0.0f);
        float nearest = std::numeric_limits<float>::max();
        int sinceCloser = 0;
        for (;;) {
            Vector3 toTarget = target - player.GetPosition();
            toTarget.y = 0.0f;
            const float distance = Vec3Length(toTarget);
            if (distance < 24.0f) {
                break;
            }
            if (distance < nearest - 1.0f) {
                nearest = distance;
                sinceCloser = 0;
            }
            const Vector3 at = ToLevelFile(player.GetPosition());
            // Stuck against rock, or fallen where the way does not lead.
            ASSERT_LT(++sinceCloser, 240)
                << "on the way to " << stop.name << ", at " << at.x << " " << at.y << " " << at.z;
            player.SetDirection(toTarget / distance);
            // The Banshees of the caves strike at the walker; it goes on regardless.
            player.SetHealth(GameObject::DEFAULT_HEALTH);
            Tick();
            ASSERT_FALSE(player.HasState(GameObject::STATE_DEAD)) << "on the way to " << stop.name;
        }
    }
}

TEST_F(IntroLevel, ABoulderRollsDownItsRunAcrossTheHallIntoTheChasmAndIsRemovedOnce) {
    const size_t before = Manager().GetMapObjects().size();
    Send(watcher, BuildPacket(PKT_SPAWN_BOULDER, watcher.slot));
    ASSERT_TRUE(TickUntil([&] { return Manager().GetMapObjects().size() == before + 1; }));
    GameObject& boulder = *Manager().GetMapObjects().back();
    ASSERT_EQ("Boulder", boulder.GetName());
    const uint64_t identity = boulder.GetIdentity();
    // The fixed start lies in the top of the run, just over its floor: the boulder does not fall
    // from there, it rolls.
    EXPECT_EQ(Vector3(-1245.0f, 1287.0f, 7740.0f), boulder.GetPosition());
    watcher.received.clear();

    int ticks = 0;
    bool crossedTheHall = false;
    float lowestSpeedInTheHall = std::numeric_limits<float>::max();
    int32_t lastIndex = -1;
    while (GameObject* rolling = FindByIdentity(Manager().GetMapObjects(), identity)) {
        ASSERT_LT(++ticks, 10 * 120) << "still rolling after 10 s";
        const Vector3 at = ToLevelFile(rolling->GetPosition());
        if (at.y > HALL_SOUTH_WALL + 100.0f && at.y < CHASM_EDGE) {
            crossedTheHall = true;
            lowestSpeedInTheHall = std::min(lowestSpeedInTheHall, Vec3Length(rolling->GetLinearVelocity()));
        }
        lastIndex = rolling->GetIndex();
        Tick();
    }
    EXPECT_TRUE(crossedTheHall);
    // It comes at whoever stands in the hall, faster than it set out.
    EXPECT_GT(lowestSpeedInTheHall, 100.0f);
    EXPECT_EQ(before, Manager().GetMapObjects().size());
    Ticks(2);
    const std::vector<std::pair<uint32_t, uint32_t>> removal = {
        {GameObject::KIND_LEVEL_OBJECT, static_cast<uint32_t>(lastIndex)}};
    EXPECT_EQ(removal, Removals());
}

// A level object, an enemy and a shot, each put below the level: each goes with one removal,
// and the objects after it in its list close the gap.
TEST_F(IntroLevel, WhatFallsBelowTheLevelIsRemovedWithOneRemoval) {
    Send(watcher, BuildFloatPacket(PKT_CAST, 0, 1.0f));
    ASSERT_TRUE(TickUntil([this] { return !Manager().GetProjectiles().empty(); }));
    struct Case {
        const char* what;
        int32_t kind;
        int32_t index;
    };
    const GameObject* torch = Manager().FindByName("Torch");
    ASSERT_NE(nullptr, torch);
    const Case cases[] = {
        {"a torch", GameObject::KIND_LEVEL_OBJECT, torch->GetIndex()},
        {"a Banshee", GameObject::KIND_ENEMY, 1},
        {"a shot", GameObject::KIND_PROJECTILE, 0},
    };
    const float limit = Manager().GetFallLimit();
    for (const Case& c : cases) {
        const auto& list = ListOfKind(c.kind);
        ASSERT_LT(static_cast<size_t>(c.index), list.size()) << c.what;
        GameObject& object = *list[static_cast<size_t>(c.index)];
        const uint64_t identity = object.GetIdentity();
        const size_t count = list.size();
        const GameObject* next =
            static_cast<size_t>(c.index) + 1 < count ? list[static_cast<size_t>(c.index) + 1].get() : nullptr;
        watcher.received.clear();
        PutAt(object, Vector3(object.GetPosition().x, limit - 1.0f, object.GetPosition().z));
        Ticks(3);
        EXPECT_EQ(nullptr, FindByIdentity(list, identity)) << c.what;
        EXPECT_EQ(count - 1, list.size()) << c.what;
        if (next != nullptr) {
            EXPECT_EQ(c.index, next->GetIndex()) << c.what;
        }
        const std::vector<std::pair<uint32_t, uint32_t>> removal = {
            {static_cast<uint32_t>(c.kind), static_cast<uint32_t>(c.index)}};
        EXPECT_EQ(removal, Removals()) << c.what;
    }
}

TEST_F(IntroLevel, WhatHangsAtTheFallLimitStays) {
    GameObject* torch = Manager().FindByName("Torch");
    ASSERT_NE(nullptr, torch);
    const size_t count = Manager().GetMapObjects().size();
    // A torch hangs where it is put until something touches it.
    PutAt(*torch, Vector3(torch->GetPosition().x, Manager().GetFallLimit() + 1.0f, torch->GetPosition().z));
    watcher.received.clear();
    Ticks(3);
    EXPECT_EQ(count, Manager().GetMapObjects().size());
    EXPECT_TRUE(Removals().empty());
}

// The level's lowest point is the foot of the chasm's walls, which the chasm leaves open.
TEST_F(IntroLevel, TheFallLimitLiesAMarginBelowTheLevelsLowestPoint) {
    const std::vector<Vector3>& vertices = Singleton<Map>::Get()->GetVertices();
    ASSERT_FALSE(vertices.empty());
    float lowest = vertices.front().y;
    for (const Vector3& vertex : vertices) {
        lowest = std::min(lowest, vertex.y);
    }
    EXPECT_NEAR(-80.0f, lowest, 0.001f);
    EXPECT_EQ(lowest - ServerEntityManager::FALL_MARGIN, Manager().GetFallLimit());
}

TEST_F(IntroLevel, APlayerThatFallsOutOfTheLevelDiesAndRespawnsInIt) {
    GameObject& player = PlayerObject(watcher);
    const float limit = Manager().GetFallLimit();
    player.SetControllerPosition(Vector3(player.GetPosition().x, limit - 10.0f, player.GetPosition().z));
    watcher.received.clear();
    Tick();
    EXPECT_TRUE(player.HasState(GameObject::STATE_DEAD));
    EXPECT_LE(player.GetHealth(), 0.0f);
    // It stays in the game: its client keeps its record and its player.
    EXPECT_EQ(1, server->GetClientCount());
    EXPECT_EQ(&player, &PlayerObject(watcher));
    player.SetRespawnTimer(0.01f);
    ASSERT_TRUE(TickUntil([&player] { return !player.HasState(GameObject::STATE_DEAD); }));
    EXPECT_GT(player.GetPosition().y, limit + ServerEntityManager::FALL_MARGIN);
    EXPECT_EQ(GameObject::DEFAULT_HEALTH, player.GetHealth());
    EXPECT_TRUE(Removals().empty());
}

TEST_F(IntroLevel, APlayerFlyingFreeMayGoBelowTheLevel) {
    GameObject& player = PlayerObject(watcher);
    server->SetNoClip(true);
    player.SetControllerPosition(
        Vector3(player.GetPosition().x, Manager().GetFallLimit() - 10.0f, player.GetPosition().z));
    Ticks(3);
    EXPECT_FALSE(player.HasState(GameObject::STATE_DEAD));
    EXPECT_EQ(GameObject::DEFAULT_HEALTH, player.GetHealth());
    server->SetNoClip(false);
}

// The intro as the game plays it: a local game whose own client has joined, so that the
// boulder spawner asks for a boulder every 1.5 s, for ten minutes of the game's time, ticked as
// fast as the machine goes at 60 ticks a second of game time.
class IntroLevelHostedLong : public GameplayTest {
protected:
    static constexpr float TICK_STEP = 1.0f / 60.0f;
    static constexpr int MINUTES = 10;

    void SetUp() override {
        GameplayTest::SetUp();
        InstallLevel("quelmarvik.qmp", "intro.qmp");
        Host("intro.qmp", Server::MODE_LOCAL);
        Singleton<ClientEntityManager>::Get();
        client = Singleton<Client>::Get();
        client->Initialize();
        ASSERT_NE(nullptr, client->GetPacketRouter());
        client->SetPlayerName("Prisoner");
        ServerInfo info;
        info.address = server->GetAddress();
        info.map = "intro.qmp";
        client->SetServerInfo(info);
        client->Send(BuildTextPacket(PKT_JOIN, -1, client->GetPlayerName()).value(), server->GetAddress());
        ASSERT_TRUE(RepeatUntil([this] { Step(); }, [this] { return server->GetClientCount() == 1; }, 200));
    }

    void TearDown() override {
        Singleton<Client>::Destroy();
        Singleton<ClientEntityManager>::Destroy();
        GameplayTest::TearDown();
    }

    // One tick of the server and one frame of the game's client.
    void Step() {
        serverClock.Advance(TICK_STEP);
        server->Tick();
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
        client->Update();
    }

    size_t CountBoulders() const {
        return static_cast<size_t>(std::count_if(Manager().GetMapObjects().begin(), Manager().GetMapObjects().end(),
                                                 [](const auto& object) { return object->GetName() == "Boulder"; }));
    }

    Client* client = nullptr;
};

TEST_F(IntroLevelHostedLong, KeepsItsObjectCountForTenMinutesOfBoulders) {
    const size_t levelObjects = Manager().GetMapObjects().size() - CountBoulders();
    const size_t enemies = Manager().GetEnemies().size();
    // Each boulder by its identity: the tick it came, the tick it went, and whether it rolled
    // through the boulder hall on its way.
    struct Life {
        int first = 0;
        int last = 0;
        bool crossedTheHall = false;
    };
    std::map<uint64_t, Life> lives;
    size_t mostAtOnce = 0;
    const int ticks = MINUTES * 60 * 60;
    for (int tick = 0; tick < ticks; ++tick) {
        Step();
        for (const std::unique_ptr<GameObject>& object : Manager().GetMapObjects()) {
            if (object->GetName() == "Boulder") {
                Life& life = lives.try_emplace(object->GetIdentity(), Life{tick, tick, false}).first->second;
                life.last = tick;
                const float y = ToLevelFile(object->GetPosition()).y;
                life.crossedTheHall = life.crossedTheHall || (y > HALL_SOUTH_WALL + 100.0f && y < CHASM_EDGE);
            }
        }
        const size_t boulders = CountBoulders();
        mostAtOnce = std::max(mostAtOnce, boulders);
        ASSERT_EQ(levelObjects + boulders, Manager().GetMapObjects().size()) << "tick " << tick;
        ASSERT_LE(boulders, 8u) << "boulders piling up at tick " << tick;
    }
    // One boulder every 1.5 s (a tick more at this rate), every one gone within seconds but the
    // last few.
    EXPECT_GE(lives.size(), static_cast<size_t>(MINUTES * 60 / (1.5 + TICK_STEP)) - 1);
    int longest = 0;
    for (const auto& [identity, life] : lives) {
        if (life.last < ticks - 1) {
            longest = std::max(longest, life.last - life.first);
            EXPECT_TRUE(life.crossedTheHall) << "the boulder of tick " << life.first;
        }
    }
    EXPECT_LT(longest * TICK_STEP, 15.0f);
    EXPECT_LE(CountBoulders(), mostAtOnce);
    EXPECT_EQ(enemies, Manager().GetEnemies().size());
    EXPECT_EQ(1, Manager().GetPlayerCount());
    std::printf("%zu boulders in %d minutes, at most %zu at once, the longest lived %.1f s\n", lives.size(), MINUTES,
                mostAtOnce, longest * TICK_STEP);
}

}  // namespace
