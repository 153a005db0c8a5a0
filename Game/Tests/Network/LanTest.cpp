#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Network/ClientFixture.h"
#include "Network/NetworkConfig.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Support/DrivenClock.h"
#include "Support/TestNamespace.h"

// Every test here multicasts: they run only inside the test suite's network namespace, where
// the group is routed through the interface that holds this machine's own address.
namespace {

class LanTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (!InTestNamespace()) {
            GTEST_SKIP() << OUTSIDE_TEST_NAMESPACE;
        }
        group = ProcessLanGroup(255, 0);
        lanPort = FreePort();
        WriteNetworkIni(0, group, lanPort);
        Singleton<Client>::Get()->GetNetworkConfig().Load();
        server = Singleton<Server>::Get();
        ownAddress = Platform::ResolveOwnAddress();
    }

    // On this machine's own address, as the Network Manager hosts a LAN game: its announcements
    // go out through the interface that holds it.
    void StartServer(int mode) {
        server->SetMode(mode);
        server->Start(ownAddress.c_str(), 0);
        ASSERT_TRUE(server->IsRunning()) << ownAddress;
    }

    std::string ownAddress;
    std::string group;
    uint16_t lanPort = 0;
    Server* server = nullptr;
};

TEST_F(LanTest, ALanGameAnnouncesItselfEveryThirtiethOfASecond) {
    // Joined before the server starts, so the first announcement cannot be missed.
    GroupListener listener(group, lanPort);
    StartServer(Server::MODE_LAN);
    std::vector<double> sentAt;
    std::optional<Packet> first;
    RunFor(
        [&] {
            server->Tick();
            while (std::optional<Packet> announcement = listener.TakeWaiting()) {
                // Arrival is read from the server's own timer directly after its tick, so it is
                // close to the time of sending.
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
    // 220 ms hold 6.6 intervals of a thirtieth of a second, so seven is the ceiling. The floor of
    // three leaves room for a slow machine.
    EXPECT_GE(sentAt.size(), 3u);
    EXPECT_LE(sentAt.size(), 7u);
    for (size_t i = 1; i < sentAt.size(); ++i) {
        // Late ticks must not be made up for by a burst: neighbouring announcements stay a full
        // interval apart, less a millisecond for rounding.
        EXPECT_GE(sentAt[i] - sentAt[i - 1], Server::ANNOUNCEMENT_INTERVAL - 0.001);
    }
}

TEST_F(LanTest, ALanGameWithoutALanPortIsRefusedWithOneLine) {
    WriteNetworkIni(0, group, 0);
    Singleton<Client>::Get()->GetNetworkConfig().Load();
    const size_t before = console.GetLines().size();
    server->SetMode(Server::MODE_LAN);
    server->Start("127.0.0.1", 0);
    EXPECT_FALSE(server->IsRunning());
    ASSERT_EQ(before + 1, console.GetLines().size());
    EXPECT_EQ("-Server- No LAN port in network.ini: the LAN game is not started", console.GetLines().back());
    // The same server starts a local game on that configuration.
    StartServer(Server::MODE_LOCAL);
}

TEST_F(LanTest, OnlyALanGameAnnouncesItselfAndALocalOneNever) {
    const struct {
        int mode;
        size_t announcements;
    } cases[] = {{Server::MODE_LAN, 5}, {Server::MODE_LOCAL, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        GroupListener listener(group, lanPort);
        StartServer(c.mode);
        // Five ticks, each longer than the time between announcements.
        DrivenClock clock;
        clock.Drive(*server->GetTimer());
        for (int tick = 0; tick < 5; ++tick) {
            clock.Advance(2 * Server::ANNOUNCEMENT_INTERVAL);
            server->Tick();
        }
        // Whatever the ticks sent reaches the group before a datagram sent after them.
        SendToGroupFromOwnAddress(BuildPacket(PKT_ENTER_GAME, -1), listener.group);
        size_t announcements = 0;
        EXPECT_TRUE(RunUntil([] {},
                             [&] {
                                 const std::optional<Packet> heard = listener.TakeWaiting();
                                 announcements += heard && heard->type == PKT_LAN_ANNOUNCE ? 1 : 0;
                                 return heard && heard->type == PKT_ENTER_GAME;
                             }));
        EXPECT_EQ(c.announcements, announcements);
        server->Stop();
    }
}

TEST_F(LanTest, EveryProgramListeningOnTheLanPortHearsTheAnnouncement) {
    GroupListener first(group, lanPort);
    GroupListener second(group, lanPort);
    StartServer(Server::MODE_LAN);
    // Each flag stays set once true, since the two sockets may hear their first announcement in
    // different ticks.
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
    // A server packet sent to the group reaches the LAN socket, which only takes announcements:
    // of it and the announcement that comes after it, only the announcement is taken.
    Platform::SocketAddress groupAddress;
    ASSERT_TRUE(Platform::ParseSocketAddress(group, lanPort, groupAddress));
    SendToGroupFromOwnAddress(BuildPacket(PKT_ENTER_GAME, -1), groupAddress);
    StartServer(Server::MODE_LAN);
    EXPECT_TRUE(RunUntil(
        [&] {
            server->Tick();
            client->ReceivePending();
        },
        [&] { return client->GetPacketRouter()->GetIncomingCount() > 0; }));
    EXPECT_EQ(1u, client->GetPacketRouter()->GetIncomingCount());
    Frame();  // the router handles and frees what came
    EXPECT_EQ(0u, client->GetPacketRouter()->GetIncomingCount());
    EXPECT_FALSE(client->IsInGame());
}

}  // namespace
