// The server's two send paths, the one-thread path with a call per datagram and the sending
// threads with segmented runs, bring every client the same datagrams in the same order, tick
// after tick while clients join, get their world and leave.

#include <string>
#include <vector>

#include "Gameplay/GameplayFixture.h"
#include "Network/ClientRecord.h"
#include "Network/ServerPacketRouter.h"
#include "Platform/Net/BatchSender.h"

namespace {

using Datagrams = std::vector<std::vector<uint8_t>>;

const Platform::BatchSender::Settings ONE_THREAD_PATH{1, false};
const Platform::BatchSender::Settings THREADED_PATH{4, true};

// Closes each flush of the comparison: every client's last datagram of it.
const char* const END_OF_FLUSH = "end of flush";

class SendPath : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        InstallLevel("vask2.qmp", "vask2.qmp");
        Host("vask2.qmp");
    }

    // Every client's datagrams of one flush of the world's states between a sound and the
    // closing chat line, sent by the path.
    std::vector<Datagrams> FlushWorld(const Platform::BatchSender::Settings& path) {
        server->SetSendSettings(path);
        QueueForAllClients(BuildTextPacket(PKT_PLAY_SOUND, -1, "Hit").value());
        Manager().BroadcastStates();
        QueueForAllClients(BuildTextPacket(PKT_CHAT_RELAY, -1, END_OF_FLUSH).value());
        server->GetPacketRouter()->FlushOutgoing();
        std::vector<Datagrams> received;
        for (int slot = 0; slot < server->GetClientCount(); ++slot) {
            received.push_back(ReceiveUntilEnd(PeerOfSlot(slot)));
        }
        return received;
    }

    Platform::UdpSocket& PeerOfSlot(int slot) {
        for (Player* player : players) {
            if (Platform::SameEndpoint(player->peer.Address(), server->GetClient(slot)->address)) {
                return player->peer.socket;
            }
        }
        ADD_FAILURE() << "no player of slot " << slot;
        return players.front()->peer.socket;
    }

    static Datagrams ReceiveUntilEnd(Platform::UdpSocket& socket) {
        Datagrams datagrams;
        RunUntil([] {},
                 [&] {
                     uint8_t buffer[2048];
                     Platform::SocketAddress from;
                     for (;;) {
                         const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), from);
                         if (result.status != Platform::ReceiveStatus::DATAGRAM) {
                             return false;
                         }
                         datagrams.emplace_back(buffer, buffer + result.length);
                         const std::unique_ptr<Packet> packet = PacketRouter::DecodeDatagram(datagrams.back());
                         std::string text;
                         if (packet != nullptr && packet->type == PKT_CHAT_RELAY &&
                             ReadTextBody(*packet, text, PACKET_NAME_CAPACITY) && text == END_OF_FLUSH) {
                             return true;
                         }
                     }
                 });
        return datagrams;
    }

    // Both paths send the same world; each client gets the same datagrams from both, its states
    // among them once it is ready, each a whole packet with the client's slot.
    void ExpectBothPathsAlike(const std::string& step) {
        Ticks(2);
        for (Player* player : players) {
            Collect(*player);
        }
        const std::vector<Datagrams> oneThread = FlushWorld(ONE_THREAD_PATH);
        const std::vector<Datagrams> threaded = FlushWorld(THREADED_PATH);
        ASSERT_EQ(static_cast<size_t>(server->GetClientCount()), oneThread.size()) << step;
        for (size_t slot = 0; slot < oneThread.size(); ++slot) {
            EXPECT_EQ(oneThread[slot], threaded[slot]) << step << ", slot " << slot;
            size_t states = 0;
            for (const std::vector<uint8_t>& datagram : threaded[slot]) {
                const std::unique_ptr<Packet> packet = PacketRouter::DecodeDatagram(datagram);
                ASSERT_NE(nullptr, packet) << step;
                EXPECT_EQ(static_cast<int32_t>(slot), packet->id) << step;
                states += packet->type == PKT_STATE ? 1 : 0;
            }
            // A client waiting for its world takes no states.
            if (server->GetClient(static_cast<int>(slot))->ready) {
                EXPECT_GT(states, 1u) << step << ", slot " << slot;
            } else {
                EXPECT_EQ(0u, states) << step << ", slot " << slot;
            }
        }
    }

    void Ready(Player& player) { Send(player, BuildPacket(PKT_CLIENT_READY, player.slot)); }

    void Leave(Player& player) {
        Send(player, BuildPacket(PKT_SERVER_CLOSED, player.slot));
        std::erase(players, &player);
    }
};

TEST_F(SendPath, BothPathsBringEveryClientTheSameDatagramsAsClientsComeAndGo) {
    Player a;
    Player b;
    Player c;
    Player d;
    Join(a, "A");
    ExpectBothPathsAlike("A in the world");
    JoinWithoutReady(b, "B");
    ExpectBothPathsAlike("B waits for its world");
    Ready(b);
    JoinWithoutReady(c, "C");
    ExpectBothPathsAlike("B in the world, C waits");
    Leave(a);
    ExpectBothPathsAlike("A left");
    Ready(c);
    JoinWithoutReady(d, "D");
    Leave(b);
    ExpectBothPathsAlike("B left, D joined");
    Ready(d);
    ExpectBothPathsAlike("D in the world");
}

}  // namespace
