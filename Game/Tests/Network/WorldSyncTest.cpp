// A hosted game with the game's own client behind a relay that loses some of the server's
// datagrams: what the lost spawns and removals leave out of step is made good, and the camera
// stays on the own player.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>

#include "Network/GameObject.h"
#include "Network/PacketBody.h"
#include "Network/RelayedGame.h"
#include "Network/ServerEntityManager.h"
#include "Platform/Clock/Clock.h"

namespace {

// Long enough for the client's steady check and its answer.
constexpr double MADE_GOOD_WITHIN = Client::WORLD_CHECK_INTERVAL + 2.0;

bool IsRemovalOf(const Packet& packet, uint32_t kind) {
    RemovalBody body;
    return packet.type == PKT_REMOVE && ReadRemovalBody(packet, body) && body.kind == kind;
}

bool IsSpawnOf(const Packet& packet, uint32_t type, uint32_t kind) {
    SpawnBody body;
    return packet.type == type && ReadSpawnBody(packet, body) && body.kind == kind;
}

TEST(LostPackets, ASpawnAndARemovalLostOnTheWayToOneClientAreMadeGood) {
    RelayedGame game;
    ASSERT_TRUE(game.JoinOwnClient());
    ASSERT_TRUE(game.StepUntil([&] { return game.ListsEqual(); }, 2.0));
    bool spawnLost = false;
    bool removalLost = false;
    game.GetRelay().SetFilter([&](const Packet& packet) {
        if (!spawnLost && IsSpawnOf(packet, PKT_OBJECT_SPAWN, GameObject::KIND_PLAYER)) {
            return spawnLost = true;
        }
        if (!removalLost && IsRemovalOf(packet, GameObject::KIND_PLAYER)) {
            return removalLost = true;
        }
        return false;
    });
    const auto ownPlayers = [&game] { return game.ClientLists()[GameObject::KIND_PLAYER]; };
    // A player joins above the own one: the spawn sent straight to the others is lost.
    RelayedGame::Bot& late = game.AddBot("Late");
    ASSERT_TRUE(spawnLost);
    EXPECT_TRUE(game.StepUntil([&] { return game.ListsEqual(); }, MADE_GOOD_WITHIN)) << "the lost spawn";
    EXPECT_EQ((std::vector<std::string>{"Own", "Late"}), ownPlayers());
    // It leaves: its removal is lost.
    game.Leave(late);
    ASSERT_TRUE(game.StepUntil([&] { return game.GetServer().GetClientCount() == 1 && removalLost; }, 2.0));
    EXPECT_TRUE(game.StepUntil([&] { return game.ListsEqual(); }, MADE_GOOD_WITHIN)) << "the lost removal";
    EXPECT_EQ((std::vector<std::string>{"Own"}), ownPlayers());
    EXPECT_TRUE(game.CameraFollowsOwnPlayer());
}

TEST(LostPackets, AClientBelowADepartedPlayerFollowsItsOwnPlayerThroughALostRemoval) {
    RelayedGame game;
    RelayedGame::Bot& below = game.AddBot("Below");
    ASSERT_TRUE(game.JoinOwnClient());
    game.AddBot("Above");
    ASSERT_TRUE(game.StepUntil([&] { return game.ListsEqual(); }, 2.0));
    // The own player settles on the floor.
    game.StepFor(1.0);
    ASSERT_EQ(1, game.GetClient().GetClientId());
    ASSERT_TRUE(game.CameraFollowsOwnPlayer());

    game.GetRelay().SetFilter([](const Packet& packet) { return IsRemovalOf(packet, GameObject::KIND_PLAYER); });
    game.Leave(below);
    ASSERT_TRUE(game.StepUntil([&] { return game.GetServer().GetClientCount() == 2; }, 2.0));
    EXPECT_EQ(0, game.OwnRecord()->slot);
    // From the departure on, the camera's eye stands at the own player but for the frames a
    // tick's datagrams take to be handled.
    FollowWatch watch;
    bool namedAgain = false;
    game.StepUntil(
        [&] {
            watch.Look(game.CameraFollowsOwnPlayer());
            namedAgain = game.OwnReplicaBearsOwnName() && game.ListsEqual();
            return watch.GetFrames() > 500;
        },
        3.0);
    EXPECT_GT(game.GetRelay().GetDropped(), 0u);
    EXPECT_LE(watch.GetLongestOffFrames(), LONGEST_LAG_FRAMES) << watch.GetFramesOff() << " of " << watch.GetFrames();
    EXPECT_EQ(0, game.GetClient().GetClientId());
    EXPECT_EQ(0u, game.GetClient().GetOwnPlayerIndex());
    EXPECT_TRUE(namedAgain) << "the departed player's replica goes";
    EXPECT_EQ((std::vector<std::string>{"Own", "Above"}), game.ClientLists()[GameObject::KIND_PLAYER]);
}

// The benchmark's run, shortened: bots shooting, joining and leaving below and above the own
// client while a twentieth of the server's datagrams to it are lost.
TEST(LostPackets, AFewSecondsOfRandomLossEndInTheServersListsWithTheCameraOnTheOwnPlayer) {
    RelayedGame game;
    std::vector<RelayedGame::Bot*> below = {&game.AddBot("B0"), &game.AddBot("B1")};
    ASSERT_TRUE(game.JoinOwnClient());
    std::vector<RelayedGame::Bot*> above = {&game.AddBot("A0"), &game.AddBot("A1")};
    game.StepFor(1.0);
    std::mt19937 random(31);
    std::bernoulli_distribution lost(0.05);
    bool lossy = true;
    game.GetRelay().SetFilter([&](const Packet&) { return lossy && lost(random); });
    const int64_t start = Platform::PerformanceCounter();
    const auto elapsed = [start] {
        return static_cast<double>(Platform::PerformanceCounter() - start) /
               static_cast<double>(Platform::PerformanceFrequency());
    };
    // Now and then a shot; at 1 s and 3 s a player below leaves, at 2 s one joins above.
    const double events[] = {1.0, 2.0, 3.0};
    size_t nextEvent = 0;
    FollowWatch watch;
    int frame = 0;
    game.StepUntil(
        [&] {
            ++frame;
            if (frame % 40 == 0) {
                RelayedGame::Bot& shooter = *above[static_cast<size_t>(frame / 40) % above.size()];
                game.Turn(shooter, 160);
                game.Shoot(shooter, 1.0f);
            }
            if (nextEvent < std::size(events) && elapsed() >= events[nextEvent]) {
                if (nextEvent == 1) {
                    above.push_back(&game.AddBot("Late"));
                } else {
                    game.Leave(*below[nextEvent / 2]);
                }
                ++nextEvent;
            }
            watch.Look(game.CameraFollowsOwnPlayer());
            return false;
        },
        4.0);
    lossy = false;
    EXPECT_GT(game.GetRelay().GetDropped(), 0u);
    EXPECT_LE(watch.GetLongestOffFrames(), LONGEST_LAG_FRAMES) << watch.GetFramesOff() << " of " << watch.GetFrames();
    EXPECT_TRUE(game.StepUntil([&] { return game.ListsEqual(); }, 10.0));
    EXPECT_EQ(game.OwnRecord()->slot, game.GetClient().GetClientId());
    EXPECT_TRUE(game.OwnReplicaBearsOwnName());
}

// Half a second without a frame, as a client short of CPU goes, in a game of sixteen: what
// comes meanwhile waits in the socket, and none of it is lost where the kernel grants the buffer
// asked for.
TEST(ReceiveBuffer, AClientStalledForHalfASecondInAGameOfSixteenLosesNothing) {
    RelayedGame game;
    std::vector<RelayedGame::Bot*> bots;
    for (int i = 0; i < 8; ++i) {
        bots.push_back(&game.AddBot("B" + std::to_string(i)));
    }
    ASSERT_TRUE(game.JoinOwnClient());
    for (int i = 8; i < 15; ++i) {
        bots.push_back(&game.AddBot("B" + std::to_string(i)));
    }
    ASSERT_EQ(16, game.GetServer().GetClientCount());
    // All in one half of the atrium, where everyone sees everyone: every player's state goes to
    // every client each tick.
    const ServerEntityManager& manager = *game.GetServer().GetEntityManager();
    for (size_t i = 0; i < manager.GetPlayers().size(); ++i) {
        GameObject& player = *manager.GetPlayers()[i];
        const float x = 200.0f + 120.0f * static_cast<float>(i % 4);
        const float y = -450.0f + 300.0f * static_cast<float>(i / 4);
        // Level-file x east, y north, z up; the engine's x is west, its y up, its z south.
        player.SetControllerPosition(Vector3(-x, 60.0f, -y));
        player.SetVerticalSpeed(0.0f);
    }
    game.StepFor(0.5);
    Platform::SocketAddress own;
    ASSERT_TRUE(game.GetClient().GetMainSocketAddress(own));
    const uint16_t port = Platform::GetPort(own);
    const std::optional<uint64_t> dropsBefore = ReceiveDropsOfPort(port);
    ASSERT_TRUE(dropsBefore.has_value());

    const size_t forwardedBefore = game.GetRelay().GetForwarded();
    game.SetClientStalled(true);
    int frame = 0;
    game.StepUntil(
        [&] {
            // Every bot shoots now and then, so shots fly through the stall.
            if (++frame % 25 == 0) {
                game.Shoot(*bots[static_cast<size_t>(frame / 25) % bots.size()], 1.0f);
            }
            return false;
        },
        0.5);
    const size_t arrived = game.GetRelay().GetForwarded() - forwardedBefore;
    const uint64_t queued = ReceiveQueueOfPort(port).value_or(0);
    const uint64_t dropped = ReceiveDropsOfPort(port).value_or(0) - *dropsBefore;
    game.SetClientStalled(false);
    game.StepFor(0.2);
    const int granted = game.GetClient().GetReceiveBufferSize();
    std::printf("Stalled 0.5 s in a game of 16: %zu datagrams came, %llu bytes waited in a buffer of %d, %llu lost\n",
                arrived, static_cast<unsigned long long>(queued), granted, static_cast<unsigned long long>(dropped));
    EXPECT_GT(arrived, 1000u) << "the stall saw a game's traffic";
    // The kernel doubles what it grants; it grants less where net.core.rmem_max is lower.
    if (granted < 2 * Client::RECEIVE_BUFFER_SIZE) {
        GTEST_SKIP() << "net.core.rmem_max lets the kernel grant only " << granted << " bytes";
    }
    EXPECT_EQ(0u, dropped);
    EXPECT_TRUE(game.StepUntil([&] { return game.ListsEqual(); }, 2.0));
}

}  // namespace
