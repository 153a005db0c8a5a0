#include <memory>
#include <optional>
#include <string>

#include "Network/NetworkManagerFixture.h"
#include "Support/TestNamespace.h"

// These tests multicast: they run only inside the test suite's network namespace, where the
// group is routed through the interface that holds this machine's own address.
namespace {

class LanList : public NetworkManagerFixture {
protected:
    void SetUp() override {
        NetworkManagerFixture::SetUp();
        if (!InTestNamespace()) {
            GTEST_SKIP() << OUTSIDE_TEST_NAMESPACE;
        }
        const std::string group = ProcessLanGroup(254, 7);
        const uint16_t lanPort = FreePort();
        ASSERT_TRUE(Platform::ParseSocketAddress(group, lanPort, groupAddress));
        StartNetworkManager("127.0.0.1 master\n0 master port\n127.0.0.1 local server\n" + std::to_string(FreePort()) +
                            " local port\n0 client port\n" + group + " LAN group\n" + std::to_string(lanPort) +
                            " LAN port\n");
        listener = std::make_unique<GroupListener>(group, lanPort);
    }

    // Frames until the group has carried the count of announcements more: the client's LAN
    // socket holds them too, since a group's datagram reaches all its members at once.
    void FramesUntilAnnounced(int count) {
        while (listener->TakeWaiting()) {
        }
        int heard = 0;
        EXPECT_TRUE(RunUntil([this] { Frame(); },
                             [&] {
                                 while (const std::optional<Packet> packet = listener->TakeWaiting()) {
                                     heard += packet->type == PKT_LAN_ANNOUNCE ? 1 : 0;
                                 }
                                 return heard >= count;
                             }));
    }

    // A frame of the App with a LAN game of this process that the Network Manager does not
    // host: the server ticks by itself.
    void Frame() {
        // Once the manager hosts, the server is left to it; ticking here as well would advance the
        // game twice per frame.
        if (!network->IsHosting() && server->IsRunning()) {
            server->Tick();
        }
        app->GetMessageBus()->Dispatch();
        network->Update();
    }

    Platform::SocketAddress groupAddress;
    // Hears the group as the client's LAN socket does.
    std::unique_ptr<GroupListener> listener;
};

TEST_F(LanList, AnAnnouncedGameEntersTheListOnceAndIsJoinedFromIt) {
    // On this machine's own address, as the Network Manager hosts a LAN game.
    server->SetMode(Server::MODE_LAN);
    server->SetMapName("vask2.qmp");
    server->Start(Platform::ResolveOwnAddress().c_str(), 0);
    ASSERT_TRUE(server->IsRunning()) << Platform::ResolveOwnAddress();
    ServerRecordingListener joins;
    joins.ListenTo(MSG_SV_JOIN, MSG_SV_JOIN);
    EXPECT_TRUE(RunUntil([this] { Frame(); }, [this] { return !network->GetLanServers().empty(); }));
    FramesUntilAnnounced(3);
    // Another game announced after them: once it is listed, the three have been read.
    Platform::SocketAddress other;
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.2", 27960, other));
    SendToGroupFromOwnAddress(BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, {"Other-vask2.qmp", other, 0, 8}).value(),
                              groupAddress);
    EXPECT_TRUE(RunUntil([this] { Frame(); }, [this] { return network->GetLanServers().size() == 2; }));
    ASSERT_EQ(2u, network->GetLanServers().size());
    const ServerInfo& entry = *network->GetLanServers()[0];
    EXPECT_EQ("Default Quelmarvik Server", entry.name);
    EXPECT_EQ("vask2.qmp", entry.map);
    EXPECT_EQ(8u, entry.maximum);
    EXPECT_TRUE(Platform::SameEndpoint(server->GetAddress(), entry.address));
    EXPECT_EQ("Other", network->GetLanServers()[1]->name);
    // One change for each game, none for a game heard again.
    app->GetMessageBus()->Dispatch();
    EXPECT_EQ(2u, changes.Take().size());

    client->SetPlayerName("Wren");
    Post(ValueMessage(0), MSG_JOIN_LAN_SERVER);
    EXPECT_TRUE(RunUntil([this] { Frame(); }, [&] { return !joins.Take().empty(); }));
    EXPECT_TRUE(Platform::SameEndpoint(server->GetAddress(), client->GetServerAddress()));
}

TEST_F(LanList, HostingALanGameReadsItsTextAndHearsNotItsOwnAnnouncements) {
    if (!OwnAddressIsBindable()) {
        GTEST_SKIP() << "this machine's own address " << Platform::ResolveOwnAddress()
                     << " cannot be bound here, so no LAN game can be hosted";
    }
    const struct {
        const char* text;
        const char* name;
        const char* map;
        int maximum;
    } hosts[] = {
        {"lan_start Arena vask2.qmp 4", "Arena", "vask2.qmp", 4},
        {"lan_start Crowd vask2.qmp 99", "Crowd", "vask2.qmp", 32},
        {"vask2.qmp", "Default Name", "vask2.qmp", 8},
    };
    for (const auto& host : hosts) {
        Post(StringMessage(host.text), MSG_HOST_LAN);
        Frame();
        ASSERT_TRUE(server->IsRunning()) << host.text;
        EXPECT_TRUE(network->IsHosting());
        EXPECT_EQ(Server::MODE_LAN, server->GetMode());
        EXPECT_EQ(host.name, server->GetName()) << host.text;
        EXPECT_EQ(host.map, server->GetMapName()) << host.text;
        EXPECT_EQ(host.maximum, server->GetMaxClients()) << host.text;
        EXPECT_EQ(Platform::ResolveOwnAddress(), Platform::FormatAddress(server->GetAddress()));
        // The game's own announcements reach the client, which lists none of them.
        FramesUntilAnnounced(2);
        Frame();
        EXPECT_TRUE(network->GetLanServers().empty()) << host.text;
        Post(ValueMessage(0), MSG_CLOSE_GAME);
        Frame();
        EXPECT_FALSE(server->IsRunning());
    }
}

TEST_F(LanList, AHostileMaximumIsReadAsADecimalHeldToTheRange) {
    if (!OwnAddressIsBindable()) {
        GTEST_SKIP() << "this machine's own address " << Platform::ResolveOwnAddress()
                     << " cannot be bound here, so no LAN game can be hosted";
    }
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits; it must give 32. "010" is ten, not
    // octal eight. "0x1F" stops after its 0, which is raised to 1, and "7players" stops after the
    // 7.
    const struct {
        const char* text;
        int maximum;
    } hosts[] = {
        {"lan_start Wide vask2.qmp 4294967297", 32},
        {"lan_start Wide vask2.qmp 99999999999999999999999", 32},
        {"lan_start Wide vask2.qmp -4294967295", 1},
        {"lan_start Wide vask2.qmp 010", 10},
        {"lan_start Wide vask2.qmp 0x1F", 1},
        {"lan_start Wide vask2.qmp 7players", 7},
        // No number: the server's maximum stays.
        {"lan_start Wide vask2.qmp many", 8},
        {"lan_start Wide vask2.qmp -", 8},
    };
    for (const auto& host : hosts) {
        Post(StringMessage(host.text), MSG_HOST_LAN);
        Frame();
        ASSERT_TRUE(server->IsRunning()) << host.text;
        EXPECT_EQ("Wide", server->GetName()) << host.text;
        EXPECT_EQ(host.maximum, server->GetMaxClients()) << host.text;
        Post(ValueMessage(0), MSG_CLOSE_GAME);
        Frame();
        EXPECT_FALSE(server->IsRunning());
    }
}

}  // namespace
