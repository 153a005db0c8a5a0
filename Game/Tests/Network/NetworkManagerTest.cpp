#include <string>
#include <vector>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "Network/NetworkManagerFixture.h"
#include "Network/StandInMaster.h"
#include "System/Event/ConsoleMessages.h"

namespace {

// The Network Manager with its client, a stand-in master and a scripted game server on
// loopback, and the local server's port free for a hosted game.
class NetworkManagerTest : public NetworkManagerFixture {
protected:
    // The ports must be known before the text is built, since the client reads them when the
    // manager is started. The LAN port is 0, so the tests below fill the LAN list by direct calls
    // and not through a group.
    void SetUp() override {
        NetworkManagerFixture::SetUp();
        localPort = FreePort();
        StartNetworkManager("127.0.0.1 master\n" + std::to_string(standInMaster.GetPort()) +
                            " master port\n127.0.0.1 local server\n" + std::to_string(localPort) +
                            " local port\n0 client port\nnone group\n0 LAN port\n");
    }

    // One frame of the App as far as the network goes: the bus, then the Network Manager.
    void NetworkFrame() {
        // Dispatching comes first so that a request posted before the frame has been handled when
        // the frame ends; the tests check its effect right after a single call.
        app->GetMessageBus()->Dispatch();
        network->Update();
    }

    // A condition that is not met fails the test but does not end it, so callers assert again
    // before they index a list.
    void NetworkFramesUntil(const std::function<bool()>& condition) {
        EXPECT_TRUE(RunUntil(
            [this] {
                // Served ahead of the frame, the master answers what the previous frame sent, and
                // its answer can be read in this one.
                standInMaster.Serve();
                NetworkFrame();
            },
            condition, 2000));
    }

    // Builds an entry the lists can take over; player count and maximum stay at the type's own
    // defaults.
    static std::unique_ptr<ServerInfo> Record(const std::string& name, const std::string& address, uint16_t port,
                                              const std::string& map = "vask2.qmp") {
        auto info = std::make_unique<ServerInfo>();
        info->name = name;
        info->map = map;
        EXPECT_TRUE(Platform::ParseSocketAddress(address, port, info->address));
        return info;
    }

    // Matches part of a line, so a prefix before the sought text does not matter.
    bool ConsoleShows(const std::string& line) const {
        for (const std::string& shown : console.GetLines()) {
            if (shown.find(line) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    StandInMaster standInMaster;
    uint16_t localPort = 0;
};

// The address without the port identifies a LAN machine. The second record, on port 27999 instead
// of 27960, replaces the first in place and keeps index 0, so three additions give two entries and
// two messages.
TEST_F(NetworkManagerTest, ALanMachineKeepsOneEntryAndOnlyANewOneIsAnnouncedToTheMenu) {
    network->AddLanServer(Record("first", "10.0.0.5", 27960));
    network->AddLanServer(Record("again", "10.0.0.5", 27999));
    network->AddLanServer(Record("other", "10.0.0.6", 27960));
    const ServerList& list = network->GetLanServers();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("again", list[0]->name);
    EXPECT_EQ(27999, Platform::GetPort(list[0]->address));
    EXPECT_EQ("other", list[1]->name);
    app->GetMessageBus()->Dispatch();
    EXPECT_EQ(2u, changes.Take().size());
}

// The opposite rule to the LAN list: a second record from the same address is dropped, and even
// the first one tells the menu nothing.
TEST_F(NetworkManagerTest, AnInternetMachineKeepsItsFirstEntryAndNoMessageIsPosted) {
    network->AddInternetServer(Record("first", "10.0.0.5", 27960));
    network->AddInternetServer(Record("again", "10.0.0.5", 27999));
    ASSERT_EQ(1u, network->GetInternetServers().size());
    EXPECT_EQ("first", network->GetInternetServers()[0]->name);
    app->GetMessageBus()->Dispatch();
    EXPECT_TRUE(changes.Take().empty());
}

TEST_F(NetworkManagerTest, NeitherListGrowsBeyondItsBound) {
    for (int i = 0; i < 300; ++i) {
        const std::string address = "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        network->AddLanServer(Record("lan", address, 1));
        network->AddInternetServer(Record("internet", address, 1));
    }
    EXPECT_EQ(NetworkManager::MAX_LISTED_SERVERS, network->GetLanServers().size());
    EXPECT_EQ(NetworkManager::MAX_LISTED_SERVERS, network->GetInternetServers().size());
    // A full list still refreshes the entries it holds.
    network->AddLanServer(Record("refreshed", "10.1.0.0", 2));
    EXPECT_EQ("refreshed", network->GetLanServers()[0]->name);
}

TEST_F(NetworkManagerTest, ServerValuesSetTheNameTheMapAndTheHeldMaximum) {
    // The maximum is held to 1 through 32. A text with no number counts as 0 and becomes 1: "x"
    // follows "4" here, so a value left unchanged would show as 4. The last text is too large for
    // 64 bits and still ends at 32.
    const struct {
        const char* key;
        const char* value;
        int maximum;
    } sizes[] = {{"svMapSize", "0", 1}, {"svMapSize", "99", 32}, {"svMapSize", "-4", 1},
                 {"svMapSize", "4", 4}, {"svMapSize", "x", 1},   {"svMapSize", "99999999999999999999", 32}};
    for (const auto& size : sizes) {
        Post(ServerValueMessage(size.key, size.value), MSG_SET_SERVER_VALUE);
        NetworkFrame();
        EXPECT_EQ(size.maximum, server->GetMaxClients()) << size.value;
    }
    Post(ServerValueMessage("svName", "Quarry Night"), MSG_SET_SERVER_VALUE);
    Post(ServerValueMessage("svMap", "quelmarvik.qmp"), MSG_SET_SERVER_VALUE);
    // Posted last so that it would overwrite "Quarry Night" if this key were accepted.
    Post(ServerValueMessage("name", "ignored"), MSG_SET_SERVER_VALUE);
    NetworkFrame();
    EXPECT_EQ("Quarry Night", server->GetName());
    EXPECT_EQ("quelmarvik.qmp", server->GetMapName());
}

// The message carries an index into the LAN list. With two entries, index 3 is out of range and
// sends nothing, while index 1 picks the scripted server.
TEST_F(NetworkManagerTest, JoiningAListedServerSendsTheJoinToIt) {
    client->SetPlayerName("Wren");
    network->AddLanServer(Record("other", "10.0.0.6", 27960));
    auto scripted = std::make_unique<ServerInfo>();
    scripted->name = "Scripted LAN";
    scripted->map = "vask2.qmp";
    scripted->address = scriptedServer.Address();
    network->AddLanServer(std::move(scripted));
    Post(ValueMessage(3), MSG_JOIN_LAN_SERVER);
    NetworkFrame();
    EXPECT_FALSE(scriptedServer.TakeWaiting().has_value());
    Post(ValueMessage(1), MSG_JOIN_LAN_SERVER);
    NetworkFrame();
    const std::optional<Packet> join = scriptedServer.TakeWaiting();
    ASSERT_TRUE(join.has_value());
    // The join carries the player's name and the id -1, as the server has not given the client an
    // id yet.
    EXPECT_EQ(Bytes(BuildTextPacket(PKT_JOIN, -1, "Wren").value()), Bytes(*join));
    EXPECT_EQ("Scripted LAN", client->GetCurrentServer().name);
    EXPECT_TRUE(Platform::SameEndpoint(scriptedServer.Address(), client->GetServerAddress()));
}

// Both ways of going to another game must first send one leave packet to the old server, drop its
// entities and change the client's server address.
TEST_F(NetworkManagerTest, GoingToAnotherGameLeavesTheGameJoinedElsewhereFirst) {
    Peer otherServer;
    auto other = std::make_unique<ServerInfo>();
    other->name = "Other LAN";
    other->map = "vask2.qmp";
    other->address = otherServer.Address();
    network->AddLanServer(std::move(other));
    const struct {
        const char* name;
        int id;
        const char* text;  // the request's text; none for a join
    } requests[] = {
        {"a join", MSG_JOIN_LAN_SERVER, nullptr},
        {"a host request", MSG_HOST_LOCAL, "vask2.qmp"},
    };
    for (const auto& request : requests) {
        // Puts the client into the scripted game by hand, with no handshake, so no join packet is
        // waiting there and the first datagram must be the leave.
        client->SetServerInfo(ServerInfo{"Scripted", scriptedServer.Address(), "vask2.qmp", 2, 8, 0.0f});
        client->SetConnected(true);
        client->SetClientId(2);
        Singleton<ClientEntityManager>::Get()->AddPlayer(
            std::make_unique<ClientEntity>(ClientEntity::KIND_PLAYER, Vector3()));
        // A join needs an index and a host request needs a map name, so the two take different
        // message types.
        if (request.text != nullptr) {
            Post(StringMessage(request.text), request.id);
        } else {
            Post(ValueMessage(0), request.id);
        }
        NetworkFrame();
        const std::optional<Packet> leave = scriptedServer.TakeWaiting();
        ASSERT_TRUE(leave.has_value()) << request.name;
        // A leaving client uses the same packet type that a closing server sends; the id 2 tells
        // the server which player goes.
        EXPECT_EQ(Bytes(BuildPacket(PKT_SERVER_CLOSED, 2)), Bytes(*leave)) << request.name;
        EXPECT_FALSE(scriptedServer.TakeWaiting().has_value()) << request.name;
        EXPECT_EQ(0u, Singleton<ClientEntityManager>::Get()->GetCount(ClientEntity::KIND_PLAYER)) << request.name;
        EXPECT_FALSE(Platform::SameEndpoint(scriptedServer.Address(), client->GetServerAddress())) << request.name;
        // Ends the game entered in this pass, so that the next pass starts without it.
        Post(ValueMessage(0), MSG_CLOSE_GAME);
        NetworkFrame();
    }
    // This join was sent in the first pass and has been waiting in the peer's socket since.
    const std::optional<Packet> join = otherServer.TakeWaiting();
    ASSERT_TRUE(join.has_value());
    EXPECT_EQ(PKT_JOIN, join->type);
}

// A map name arrives from another machine, so one that climbs directories, names a folder or a
// drive, or is empty refuses the join before anything is sent.
TEST_F(NetworkManagerTest, AServerWhoseMapIsNoPlainFileNameIsNotJoined) {
    for (const char* map : {"../../etc/passwd", "Maps/vask2.qmp", "C:\\vask2.qmp", ""}) {
        auto record = std::make_unique<ServerInfo>();
        record->name = "bad";
        record->map = map;
        record->address = scriptedServer.Address();
        network->AddInternetServer(std::move(record));
        Post(ValueMessage(0), MSG_JOIN_INTERNET_SERVER);
        NetworkFrame();
        EXPECT_FALSE(scriptedServer.TakeWaiting().has_value()) << map;
        EXPECT_NE("bad", client->GetCurrentServer().name);
        // All four records share one address, and the internet list keeps the first entry of a
        // machine. Without this, later passes would try the first map again.
        network->ClearServerLists();
    }
    EXPECT_TRUE(ConsoleShows("Join refused"));
    // Spaces, hyphens, underscores, digits and dots are all allowed in a plain name.
    EXPECT_TRUE(NetworkManager::IsPlainMapName("Old Quarry-2_b.qmp"));
}

TEST_F(NetworkManagerTest, TheInternetListComesFromTheMaster) {
    // A second server object, separate from the one the manager hosts with, so registering it does
    // not make this program a host.
    Server registered;
    registered.SetName("Registered");
    registered.SetMapName("vask2.qmp");
    registered.SetMaxClients(6);
    registered.Start("127.0.0.1", 0);
    ASSERT_TRUE(registered.IsRunning());
    network->RegisterWithMaster(registered);
    EXPECT_TRUE(
        RunUntil([this] { standInMaster.Serve(); }, [this] { return standInMaster.GetRegistrations().size() == 1; }));

    // Gives the refresh something to remove; an empty LAN list would prove nothing.
    network->AddLanServer(Record("lan", "10.0.0.6", 27960));
    Post(RefreshMessage(97), MSG_REFRESH_SERVER_LIST);
    // Runs without serving the master, so its answer cannot arrive before the check that follows.
    NetworkFrame();
    // A refresh empties both lists before the master answers.
    EXPECT_TRUE(network->GetLanServers().empty());
    NetworkFramesUntil([this] { return network->GetInternetServers().size() == 1; });
    ASSERT_EQ(1u, network->GetInternetServers().size());
    const ServerInfo& entry = *network->GetInternetServers()[0];
    EXPECT_EQ("Registered", entry.name);
    EXPECT_EQ("vask2.qmp", entry.map);
    EXPECT_EQ(6u, entry.maximum);
    EXPECT_EQ(0u, entry.players);
    EXPECT_TRUE(Platform::SameEndpoint(registered.GetAddress(), entry.address));
    EXPECT_EQ(1u, standInMaster.GetListRequestCount());
}

// Entries count only when they come from the configured master's socket; the packet's contents do
// not matter. Had the first one been accepted, it would stand at index 0 as "Fake".
TEST_F(NetworkManagerTest, TheMastersListIsTakenOnlyFromTheMaster) {
    Peer impostor;
    const std::optional<Packet> entry =
        BuildServerInfoPacket(PKT_INTERNET_SERVER, -1, ServerInfoBody{"Fake-vask2.qmp", impostor.Address(), 0, 8});
    impostor.Send(*entry, clientAddress);
    // The master's own entry, sent after it, shows once listed that the impostor's was read.
    Platform::SocketAddress listed;
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.2", 27960, listed));
    // The address inside the entry is that of the listed game, not of the sender. The text before
    // the hyphen becomes the name and the rest the map.
    standInMaster.SendEntry(ServerInfoBody{"Listed-vask2.qmp", listed, 0, 8}, clientAddress);
    NetworkFramesUntil([this] { return !network->GetInternetServers().empty(); });
    ASSERT_EQ(1u, network->GetInternetServers().size());
    EXPECT_EQ("Listed", network->GetInternetServers()[0]->name);
}

// One request does everything in a single frame: it names and starts the server on the configured
// port, with room for one player, and points the client at it. The connection itself takes further
// frames.
TEST_F(NetworkManagerTest, HostingALocalGameStartsTheServerAndJoinsItsOwnClient) {
    Post(StringMessage("vask2.qmp"), MSG_HOST_LOCAL);
    NetworkFrame();
    ASSERT_TRUE(server->IsRunning());
    EXPECT_TRUE(network->IsHosting());
    EXPECT_EQ(NetworkManager::LOCAL_SERVER_NAME, server->GetName());
    EXPECT_EQ("vask2.qmp", server->GetMapName());
    EXPECT_EQ(Server::MODE_LOCAL, server->GetMode());
    EXPECT_EQ(1, server->GetMaxClients());
    EXPECT_EQ(localPort, Platform::GetPort(server->GetAddress()));
    EXPECT_TRUE(Platform::SameEndpoint(server->GetAddress(), client->GetServerAddress()));
    EXPECT_EQ(NetworkManager::LOCAL_SERVER_NAME, client->GetCurrentServer().name);

    // The server admits the join in a tick that the Network Manager's update runs, and the
    // welcome completes it.
    NetworkFramesUntil([&] { return client->IsConnected(); });
    EXPECT_EQ(1, server->GetClientCount());
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_EQ(0u, client->GetOwnPlayerIndex());
}

TEST_F(NetworkManagerTest, AHostRequestWhileHostingClosesTheRunningGameFirst) {
    Post(StringMessage("vask2.qmp"), MSG_HOST_LOCAL);
    NetworkFrame();
    ASSERT_TRUE(server->IsRunning());
    // Marks the running game. Only a game started afresh gets the local name back, so the check
    // below tells a restart from a request that was ignored.
    server->SetName("renamed");
    Post(StringMessage("vask2.qmp"), MSG_HOST_LOCAL);
    NetworkFrame();
    EXPECT_TRUE(server->IsRunning());
    EXPECT_TRUE(network->IsHosting());
    EXPECT_EQ(NetworkManager::LOCAL_SERVER_NAME, server->GetName());
    EXPECT_EQ(localPort, Platform::GetPort(server->GetAddress()));
}

TEST_F(NetworkManagerTest, ClosingAHostedGameStopsTheServer) {
    Post(StringMessage("vask2.qmp"), MSG_HOST_LOCAL);
    NetworkFrame();
    ASSERT_TRUE(server->IsRunning());
    // Waits for a player entity as well as the connection, so that the count of 0 after closing
    // shows a removal.
    NetworkFramesUntil([this] {
        return client->IsConnected() && Singleton<ClientEntityManager>::Get()->GetCount(ClientEntity::KIND_PLAYER) > 0;
    });
    Post(ValueMessage(0), MSG_CLOSE_GAME);
    NetworkFrame();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_FALSE(network->IsHosting());
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(0u, Singleton<ClientEntityManager>::Get()->GetCount(ClientEntity::KIND_PLAYER));
    // Closing also replaces the name used while hosting.
    EXPECT_EQ("Default Name", server->GetName());
}

TEST_F(NetworkManagerTest, StoppingEmptiesTheListsShutsTheClientDownAndStopsTheHostedServer) {
    Post(StringMessage("vask2.qmp"), MSG_HOST_LOCAL);
    NetworkFrame();
    network->AddLanServer(Record("lan", "10.0.0.6", 27960));
    network->Stop();
    EXPECT_TRUE(network->GetLanServers().empty());
    EXPECT_FALSE(server->IsRunning());
    // The router no longer exists after a stop, so nothing may be called through it from here on.
    EXPECT_EQ(nullptr, client->GetPacketRouter());
    EXPECT_FALSE(client->AreSocketsOpen());
}

// Stopping must send the leave packet before it closes the sockets. The peer has a socket of its
// own, so the packet can still be read afterwards.
TEST_F(NetworkManagerTest, StoppingWhileInAGameJoinedElsewhereTellsItsServerThePlayerLeaves) {
    client->SetServerInfo(ServerInfo{"Scripted", scriptedServer.Address(), "vask2.qmp", 2, 8, 0.0f});
    client->SetConnected(true);
    client->SetClientId(3);
    network->Stop();
    const std::optional<Packet> leave = scriptedServer.TakeWaiting();
    ASSERT_TRUE(leave.has_value());
    EXPECT_EQ(Bytes(BuildPacket(PKT_SERVER_CLOSED, 3)), Bytes(*leave));
    EXPECT_FALSE(client->IsConnected());
}

// Only the hosting flag is set and no server runs. A host keeps its level when the packet comes;
// any other client unloads it.
TEST_F(NetworkManagerTest, TheServerClosingUnloadsTheLevelOnlyWhereItIsNotHosted) {
    Map* map = Singleton<Map>::Get();
    for (const bool hosting : {true, false}) {
        ASSERT_TRUE(map->LoadMap("vask2.qmp"));
        network->SetHosting(hosting);
        // The id returning to 0 is the sign that the packet was handled, so it must start at
        // another value or the wait would end at once.
        client->SetClientId(2);
        scriptedServer.Send(BuildPacket(PKT_SERVER_CLOSED, 2), clientAddress);
        FramesUntil([this] { return client->GetClientId() == 0; });
        EXPECT_EQ(hosting, map->IsLoaded()) << hosting;
    }
}

// The same bytes are handed straight to the client twice, with no socket involved, so the hosting
// flag is the only difference between refusal and acceptance.
TEST_F(NetworkManagerTest, LanAnnouncementsAreNotTakenWhileThisProgramHosts) {
    const std::optional<Packet> announcement =
        BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, ServerInfoBody{"Here-vask2.qmp", Loopback(27960), 0, 8});
    const std::vector<uint8_t> datagram = PacketRouter::EncodePacket(*announcement);
    network->SetHosting(true);
    EXPECT_FALSE(client->Receive(datagram, Loopback(27960), Client::Channel::LAN_SOCKET));
    network->SetHosting(false);
    EXPECT_TRUE(client->Receive(datagram, Loopback(27960), Client::Channel::LAN_SOCKET));
    // An accepted packet only waits in the router; this frame handles it and adds the entry. The
    // refused one left nothing behind, so there is exactly one.
    Frame();
    ASSERT_EQ(1u, network->GetLanServers().size());
    EXPECT_EQ("Here", network->GetLanServers()[0]->name);
    EXPECT_EQ("vask2.qmp", network->GetLanServers()[0]->map);
}

}  // namespace
