#include <gtest/gtest.h>

#include <string>

#include "Network/ClientFixture.h"
#include "Network/NetworkConfig.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"

// Every test here multicasts: they run only inside the test suite's network namespace, where
// the group is routed through loopback.
namespace {

// A socket that listens to the group at the LAN port, as game programs' LAN sockets do.
class GroupListener {
public:
    GroupListener(const std::string& group, uint16_t port) {
        EXPECT_TRUE(Platform::ParseSocketAddress(group, port, this->group));
        EXPECT_TRUE(socket.Open());
        EXPECT_TRUE(socket.SetReuseAddress(true));
        EXPECT_TRUE(socket.SetNonBlocking(true));
        EXPECT_TRUE(socket.Bind(Platform::AnyAddress(port)));
        EXPECT_TRUE(socket.JoinMulticastGroup(this->group, Platform::AnyAddress(0)));
    }
    std::optional<Packet> TakeWaiting() {
        uint8_t buffer[2048];
        const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), sender);
        if (result.status != Platform::ReceiveStatus::DATAGRAM) {
            return std::nullopt;
        }
        const std::unique_ptr<Packet> packet =
            PacketRouter::DecodeDatagram(std::span<const uint8_t>(buffer, result.length));
        return packet ? std::optional<Packet>(*packet) : std::nullopt;
    }
    Platform::UdpSocket socket;
    Platform::SocketAddress group;
    Platform::SocketAddress sender;
};

class LanTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        group = ProcessLanGroup(255, 0);
        lanPort = FreePort();
        WriteNetworkIni(0, group, lanPort);
        NetworkConfig::Load();
        server = Singleton<Server>::Get();
    }

    void StartServer(int mode) {
        server->SetMode(mode);
        server->Start("127.0.0.1", 0);
        ASSERT_TRUE(server->IsRunning());
    }

    std::string group;
    uint16_t lanPort = 0;
    Server* server = nullptr;
};

TEST_F(LanTest, ALanGameAnnouncesItselfEveryThirtiethOfASecond) {
    GroupListener listener(group, lanPort);
    StartServer(Server::MODE_LAN);
    std::vector<double> sentAt;
    std::optional<Packet> first;
    RunFor(
        [&] {
            server->Tick();
            while (std::optional<Packet> announcement = listener.TakeWaiting()) {
                sentAt.push_back(server->GetTimer()->GetTimeSinceStart());
                if (!first) {
                    first = announcement;
                    EXPECT_TRUE(Platform::SameEndpoint(server->GetAddress(), listener.sender));
                }
            }
        },
        220);
    ASSERT_TRUE(first.has_value());
    const ServerInfoBody body{"Default Quelmarvik Server-vask2", server->GetAddress(), 0, 8};
    EXPECT_EQ(Bytes(BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, body).value()), Bytes(*first));
    EXPECT_GE(sentAt.front(), Server::ANNOUNCEMENT_INTERVAL);
    EXPECT_GE(sentAt.size(), 3u);
    EXPECT_LE(sentAt.size(), 7u);
    for (size_t i = 1; i < sentAt.size(); ++i) {
        EXPECT_GE(sentAt[i] - sentAt[i - 1], Server::ANNOUNCEMENT_INTERVAL - 0.001);
    }
}

TEST_F(LanTest, ALanGameWithoutALanPortIsRefusedWithOneLine) {
    WriteNetworkIni(0, group, 0);
    NetworkConfig::Load();
    const size_t before = console.GetLines().size();
    server->SetMode(Server::MODE_LAN);
    server->Start("127.0.0.1", 0);
    EXPECT_FALSE(server->IsRunning());
    ASSERT_EQ(before + 1, console.GetLines().size());
    EXPECT_EQ("-Server- No LAN port in network.ini: the LAN game is not started", console.GetLines().back());
    // The same server starts a local game on that configuration.
    StartServer(Server::MODE_LOCAL);
}

TEST_F(LanTest, ALocalGameNeverAnnouncesItself) {
    GroupListener listener(group, lanPort);
    StartServer(Server::MODE_LOCAL);
    RunFor([this] { server->Tick(); }, 120);
    EXPECT_FALSE(listener.TakeWaiting().has_value());
}

TEST_F(LanTest, EveryProgramListeningOnTheLanPortHearsTheAnnouncement) {
    GroupListener first(group, lanPort);
    GroupListener second(group, lanPort);
    StartServer(Server::MODE_LAN);
    bool firstHeard = false;
    bool secondHeard = false;
    EXPECT_TRUE(RunUntil(
        [&] {
            server->Tick();
            firstHeard = firstHeard || first.TakeWaiting().has_value();
            secondHeard = secondHeard || second.TakeWaiting().has_value();
        },
        [&] { return firstHeard && secondHeard; }));
}

TEST_F(LanTest, TheClientsLanSocketTakesAnnouncementsAndNothingElse) {
    StartClient();
    // A server packet sent to the group reaches the LAN socket, which only takes announcements.
    Peer intruder;
    ASSERT_TRUE(intruder.socket.SetMulticastInterface(Loopback(0)));
    ASSERT_TRUE(intruder.socket.SetMulticastTimeToLive(1));
    Platform::SocketAddress groupAddress;
    ASSERT_TRUE(Platform::ParseSocketAddress(group, lanPort, groupAddress));
    intruder.Send(BuildPacket(PKT_ENTER_GAME, -1), groupAddress);
    Platform::SleepMilliseconds(20);
    client->ReceivePending();
    EXPECT_EQ(0u, client->GetPacketRouter()->GetIncomingCount());

    StartServer(Server::MODE_LAN);
    EXPECT_TRUE(RunUntil(
        [&] {
            server->Tick();
            client->ReceivePending();
        },
        [&] { return client->GetPacketRouter()->GetIncomingCount() > 0; }));
    Frame();  // the router handles and frees what came
    EXPECT_EQ(0u, client->GetPacketRouter()->GetIncomingCount());
    EXPECT_FALSE(client->IsInGame());
}

}  // namespace
