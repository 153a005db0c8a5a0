/*
 * Runs a real server inside the test process and plays its clients from the same thread. SetUp
 * must come first, then Host, then the joins, since each relies on the server the step before
 * prepared. Waiting is done by ticking: Tick moves the clock, runs the server and drains each
 * listed player's socket into its received packets, which the conditions given to TickUntil then
 * search.
 */
#include "Gameplay/GameplayFixture.h"

#include <algorithm>

#include "Ai/EnemyThink.h"
#include "Ai/WaypointGraph.h"
#include "Graphics/Map.h"
#include "Network/ClientRecord.h"
#include "Support/HostedServer.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

// Turns the level file's z-up axes into y-up ones and negates the other two: (400, -400, 50)
// becomes (-400, 50, 400).
Vector3 FromLevelFile(float x, float y, float z) {
    return {-x, z, -y};
}

void GameplayTest::SetUp() {
    // What the program makes for every game it hosts: the enemies' rules and the waypoints.
    Singleton<EnemyRules>::Create();
    Singleton<WaypointGraph>::Create();
    server = SetUpHostedServer();
}

void GameplayTest::TearDown() {
    TearDownHostedServer();
}

void GameplayTest::InstallLevel(const std::string& shipped, const std::string& name) {
    InstallShippedLevel(shipped, name);
}

void GameplayTest::Host(const std::string& level, int mode) {
    server->SetMode(mode);
    server->SetMapName(level);
    // Port 0 leaves the choice of a free port to the system, so peers ask the server for its
    // address.
    server->Start("127.0.0.1", 0);
    ASSERT_TRUE(server->IsRunning());
    serverClock.Drive(*server->GetTimer());
    if (!level.empty()) {
        ASSERT_TRUE(Singleton<Map>::Get()->IsLoaded()) << level;
    }
}

void GameplayTest::Tick() {
    serverClock.Advance(Server::TICK_INTERVAL);
    server->Tick();
    for (Player* player : players) {
        Collect(*player);
    }
}

void GameplayTest::Ticks(int count) {
    for (int i = 0; i < count; ++i) {
        Tick();
    }
}

bool GameplayTest::TickUntil(const std::function<bool()>& condition, int count) {
    return RepeatUntil([this] { Tick(); }, condition, count);
}

bool GameplayTest::RepeatUntil(const std::function<void()>& step, const std::function<bool()>& condition, int count) {
    // The condition is checked before each step and once after the last, so one that already holds
    // runs no step.
    for (int i = 0; i < count; ++i) {
        if (condition()) {
            return true;
        }
        step();
    }
    return condition();
}

void GameplayTest::Join(Player& player, const std::string& name) {
    JoinWithoutReady(player, name);
    Send(player, BuildPacket(PKT_CLIENT_READY, player.slot));
    ASSERT_TRUE(TickUntil([&player] { return !OfType(player, PKT_ENTER_GAME).empty(); }, 100)) << name;
}

void GameplayTest::JoinWithoutReady(Player& player, const std::string& name) {
    // Listed before the first tick, or the welcome would never be collected. The list keeps a bare
    // pointer, so the player must outlive every later Tick.
    players.push_back(&player);
    player.peer.Send(BuildTextPacket(PKT_JOIN, -1, name).value(), server->GetAddress());
    ASSERT_TRUE(TickUntil([&player] { return !OfType(player, PKT_WELCOME).empty(); }, 100)) << name;
    player.slot = OfType(player, PKT_WELCOME).front().id;
}

void GameplayTest::Send(Player& player, const Packet& packet) {
    Packet request = packet;
    // Overwrites whatever id the caller built the packet with: a ready packet built with 0 leaves
    // slot 1 as 1.
    request.id = player.slot;
    player.peer.Send(request, server->GetAddress());
}

void GameplayTest::Collect(Player& player) {
    while (std::optional<Packet> packet = player.peer.TakeWaiting()) {
        player.received.push_back(*packet);
    }
}

// Searches everything since received was last cleared, so clear it before waiting for a repeat of
// a type.
std::vector<Packet> GameplayTest::OfType(const Player& player, uint32_t type) {
    std::vector<Packet> found;
    std::copy_if(player.received.begin(), player.received.end(), std::back_inserter(found),
                 [type](const Packet& packet) { return packet.type == type; });
    return found;
}

GameObject& GameplayTest::PlayerObject(const Player& player) const {
    GameObject* object = Manager().GetPlayer(server->GetClient(player.slot)->playerIndex);
    EXPECT_NE(nullptr, object);
    return *object;
}

void GameplayTest::Place(const Player& player, const Vector3& position, const Vector3& facing) {
    GameObject& object = PlayerObject(player);
    object.SetControllerPosition(position);
    object.SetDirection(facing);
    object.SetVerticalSpeed(0.0f);
    // Standing means a move has found the floor below while falling.
    ASSERT_TRUE(TickUntil([&object] { return object.IsGrounded() && !object.HasState(GameObject::STATE_AIRBORNE); }));
}

bool GameplayTest::ConsoleHas(const std::string& line) const {
    const auto& lines = console.GetLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
