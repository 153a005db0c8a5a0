/*
 * Tests how the Network Manager lists LAN games, joins one from the list and hosts its own.
 * Requests are posted on the App's bus and take effect in Frame, which dispatches them and then
 * updates the manager. The first test runs a server that the manager does not host, so its
 * announcements count as another program's game; the others let the manager host, where its own
 * announcements must stay out of the list.
 */
#include <string>

#include "Network/NetworkManagerFixture.h"

// These tests multicast: they run only inside the test suite's network namespace, where the
// group is routed through loopback.
namespace {

class LanList : public NetworkManagerFixture {
protected:
    void SetUp() override {
        NetworkManagerFixture::SetUp();
        // The client port is 0 and the server and LAN ports are picked free, so parallel runs do
        // not collide.
        StartNetworkManager("127.0.0.1 master\n0 master port\n127.0.0.1 local server\n" + std::to_string(FreePort()) +
                            " local port\n0 client port\n" + ProcessLanGroup(254, 7) + " LAN group\n" +
                            std::to_string(FreePort()) + " LAN port\n");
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
};

TEST_F(LanList, AnAnnouncedGameEntersTheListOnceAndIsJoinedFromIt) {
    server->SetMode(Server::MODE_LAN);
    server->SetMapName("vask2.qmp");
    // Started directly rather than through MSG_HOST_LAN, so IsHosting stays false and the
    // announcement is not taken for the manager's own.
    server->Start("127.0.0.1", 0);
    ASSERT_TRUE(server->IsRunning());
    ServerRecordingListener joins;
    joins.ListenTo(MSG_SV_JOIN, MSG_SV_JOIN);
    EXPECT_TRUE(RunUntil([this] { Frame(); }, [this] { return !network->GetLanServers().empty(); }));
    RunFor([this] { Frame(); }, 150);  // several more announcements
    ASSERT_EQ(1u, network->GetLanServers().size());
    const ServerInfo& entry = *network->GetLanServers()[0];
    // The announced text "Default Quelmarvik Server-vask2.qmp" is split at its dash into name and
    // map.
    EXPECT_EQ("Default Quelmarvik Server", entry.name);
    EXPECT_EQ("vask2.qmp", entry.map);
    EXPECT_EQ(8u, entry.maximum);
    EXPECT_TRUE(Platform::SameEndpoint(server->GetAddress(), entry.address));
    // Announcements of a known address change nothing, so just the first one reports a changed
    // list.
    EXPECT_EQ(1u, changes.Take().size());

    client->SetPlayerName("Wren");
    // The value is an index into the LAN list: 0 is the entry checked above.
    Post(ValueMessage(0), MSG_JOIN_LAN_SERVER);
    EXPECT_TRUE(RunUntil([this] { Frame(); }, [&] { return !joins.Take().empty(); }));
    EXPECT_TRUE(Platform::SameEndpoint(server->GetAddress(), client->GetServerAddress()));
}

TEST_F(LanList, HostingALanGameReadsItsTextAndHearsNotItsOwnAnnouncements) {
    if (!OwnAddressIsBindable()) {
        GTEST_SKIP() << "this machine's own address " << Platform::ResolveOwnAddress()
                     << " cannot be bound here, so no LAN game can be hosted";
    }
    // A maximum of 99 is held to 32. A bare map name takes the default name and 8 places, although
    // the game before it had 32: nothing carries over from one hosted game to the next.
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
        // Long enough for about three announcements at thirty a second, so an empty list means
        // they were ignored, not that none was sent.
        RunFor([this] { Frame(); }, 120);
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
