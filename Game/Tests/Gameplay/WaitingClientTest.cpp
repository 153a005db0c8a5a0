// A client that has joined but not yet reported ready (its program may sit in the intro's slides
// for a minute) has no world: the server sends it only what the join needs, and the world's
// traffic from the moment it is ready.

#include <string>
#include <vector>

#include "Gameplay/GameplayFixture.h"
#include "Network/ClientRecord.h"
#include "Network/ProjectileBehaviours.h"
#include "Network/ServerPacketRouter.h"

namespace {

class WaitingClient : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        InstallLevel("vask2.qmp", "vask2.qmp");
        Host("vask2.qmp");
    }

    // The received packets of the type since the mark (a count of received packets).
    static std::vector<Packet> OfTypeSince(const Player& player, size_t mark, uint32_t type) {
        std::vector<Packet> found;
        for (size_t i = mark; i < player.received.size(); ++i) {
            if (player.received[i].type == type) {
                found.push_back(player.received[i]);
            }
        }
        return found;
    }
};

TEST_F(WaitingClient, GetsOnlyWhatTheJoinNeedsUntilItIsReadyAndTheWorldsTrafficAfter) {
    Player leaver;
    Player waiting;
    Player playing;
    Join(leaver, "Leaver");
    JoinWithoutReady(waiting, "Waiting");
    Join(playing, "Playing");
    ASSERT_EQ(1, waiting.slot);
    EXPECT_FALSE(server->GetClient(waiting.slot)->ready);
    EXPECT_TRUE(server->GetClient(playing.slot)->ready);

    // A simulated second of play, with a sound of the world and a chat line.
    size_t waitingMark = waiting.received.size();
    size_t playingMark = playing.received.size();
    SendDissonanceEffect("Dissonance");
    Send(playing, BuildTextPacket(PKT_CHAT, playing.slot, "anyone there?").value());
    Ticks(120);
    EXPECT_TRUE(OfTypeSince(waiting, waitingMark, PKT_STATE).empty());
    EXPECT_TRUE(OfTypeSince(waiting, waitingMark, PKT_PLAY_SOUND).empty());
    const size_t statesToThePlayer = OfTypeSince(playing, playingMark, PKT_STATE).size();
    RecordProperty("StatesToAReadyClientInASecond", std::to_string(statesToThePlayer));
    EXPECT_GT(statesToThePlayer, 1000u);
    EXPECT_EQ(1u, OfTypeSince(playing, playingMark, PKT_PLAY_SOUND).size());
    ASSERT_EQ(1u, OfTypeSince(waiting, waitingMark, PKT_CHAT_RELAY).size());
    EXPECT_EQ(Bytes(BuildTextPacket(PKT_CHAT_RELAY, waiting.slot, "anyone there?").value()),
              Bytes(OfTypeSince(waiting, waitingMark, PKT_CHAT_RELAY)[0]));

    // Its pings are answered; a player below it leaves, and it hears of that, since its own
    // number moves down; the closing of the game reaches it.
    waitingMark = waiting.received.size();
    Send(waiting, BuildPacket(PKT_PING, waiting.slot));
    Send(leaver, BuildPacket(PKT_SERVER_CLOSED, leaver.slot));
    ASSERT_TRUE(TickUntil([this] { return server->GetClientCount() == 2; }));
    Tick();
    waiting.slot = 0;
    playing.slot = 1;
    EXPECT_EQ(1u, OfTypeSince(waiting, waitingMark, PKT_PING_REPLY).size());
    const std::vector<Packet> removals = OfTypeSince(waiting, waitingMark, PKT_REMOVE);
    ASSERT_EQ(1u, removals.size());
    EXPECT_EQ(Bytes(BuildRemovalPacket(0, RemovalBody{GameObject::KIND_PLAYER, 0})), Bytes(removals[0]));
    server->GetPacketRouter()->QueueOutgoing(BuildPacket(PKT_SERVER_CLOSED, 0));
    Tick();
    EXPECT_EQ(1u, OfTypeSince(waiting, waitingMark, PKT_SERVER_CLOSED).size());
    // Nothing else came: no states, spawns or sounds.
    for (const Packet& packet :
         std::vector<Packet>(waiting.received.begin() + static_cast<ptrdiff_t>(waitingMark), waiting.received.end())) {
        EXPECT_TRUE(packet.type == PKT_PING_REPLY || packet.type == PKT_REMOVE || packet.type == PKT_SERVER_CLOSED)
            << packet.type;
    }

    // Ready: its world, then the states of every tick.
    waitingMark = waiting.received.size();
    Send(waiting, BuildPacket(PKT_CLIENT_READY, waiting.slot));
    ASSERT_TRUE(TickUntil([&] { return !OfTypeSince(waiting, waitingMark, PKT_ENTER_GAME).empty(); }, 10));
    EXPECT_TRUE(server->GetClient(waiting.slot)->ready);
    const size_t entered = waiting.received.size();
    Ticks(120);
    EXPECT_GT(OfTypeSince(waiting, entered, PKT_STATE).size(), 1000u);
    SendDissonanceEffect("Dissonance");
    Tick();
    EXPECT_EQ(1u, OfTypeSince(waiting, entered, PKT_PLAY_SOUND).size());
}

}  // namespace
