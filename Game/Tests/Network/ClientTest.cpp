/*
 * Runs the network client against peers that the tests script themselves, and checks what it
 * accepts, what it puts on the App's bus and what it sends. Incoming packets take one of three
 * ways in: as real datagrams that a frame picks up, straight into Receive with a chosen sender and
 * socket, or straight into the router's Translate, which skips both checks. Outgoing packets start
 * as bus messages, become requests when a frame runs, and are read back from the scripted server.
 * A test that needs network settings writes the file before it starts the client. The last two
 * tests parse packets without any client.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Network/ClientFixture.h"
#include "Network/PacketBody.h"
#include "Network/ServerPacketRouter.h"

namespace {

// Posting only queues a message: a later Frame or Dispatch has to run before the client acts on
// it, so the tests read the server's packets after that step.
class ClientTest : public ClientFixture {
protected:
    // Posts a message on the App's bus, as the console, the input or the menus do.
    template <typename MessageType>
    void Post(int id, MessageType message) {
        // The id goes onto the by-value copy before the cloning, so the posted clone carries it
        // and the caller's message stays unchanged.
        message.SetId(id);
        app->GetMessageBus()->Post(message.Clone());
    }

    // What the scripted server has received so far.
    std::vector<Packet> ServerReceived() {
        std::vector<Packet> packets;
        // The condition collects packets and then returns false on purpose, so the wait runs to
        // its limit of 20 instead of ending at the first packet. An unwanted second packet is
        // therefore seen too, and an empty result means that nothing came in that time. The step
        // is empty, so the client runs no frame meanwhile.
        RunUntil([] {},
                 [&] {
                     while (std::optional<Packet> packet = scriptedServer.TakeWaiting()) {
                         packets.push_back(*packet);
                     }
                     return false;
                 },
                 20);
        return packets;
    }
};

TEST_F(ClientTest, InitializeOpensBothSocketsOnTheConfiguredPorts) {
    const uint16_t clientPort = FreePort();
    // The file has to be there before StartClient, because the client opens its sockets on the
    // configured port while it starts.
    WriteNetworkIni(clientPort);
    StartClient();
    EXPECT_TRUE(client->AreSocketsOpen());
    EXPECT_EQ(clientPort, Platform::GetPort(clientAddress));
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->IsInGame());
    EXPECT_EQ("Morvanhollet", client->GetPlayerName());
    EXPECT_GT(client->GetCounterFrequency(), 0);
}

TEST_F(ClientTest, WithoutNetworkIniTheMainSocketTakesAPortTheSystemChooses) {
    StartClient();
    EXPECT_TRUE(client->AreSocketsOpen());
    EXPECT_NE(0, Platform::GetPort(clientAddress));
    EXPECT_EQ(0, client->GetNetworkConfig().GetMasterPort());
}

TEST_F(ClientTest, ASocketFailureLeavesTheClientWithoutRouterOrHandlers) {
    // This peer keeps its port bound for the whole test, so the client, configured for the same
    // port, cannot open its main socket.
    Peer holder;
    WriteNetworkIni(Platform::GetPort(holder.Address()));
    client = Singleton<Client>::Get();
    client->Initialize();
    EXPECT_EQ(nullptr, client->GetPacketRouter());
    EXPECT_FALSE(client->AreSocketsOpen());
    Post(MSG_PING, ValueMessage(0));
    Frame();  // nothing to run and nothing to touch
    // A ping request that reached a handler would have set this mark; zero shows that no handler
    // was registered for the posted message.
    EXPECT_EQ(0, client->GetPingSentMark());
    EXPECT_FALSE(client->Receive(PacketRouter::EncodePacket(BuildPacket(PKT_ENTER_GAME, -1)), scriptedServer.Address(),
                                 Client::Channel::MAIN_SOCKET));
}

TEST_F(ClientTest, EachPacketIsTakenOnlyFromItsSenderAndSocket) {
    // Port 0 leaves the choice of the client's port to the system. The file is still needed, since
    // without it the configured master port is 0 and the master's entry in the table could not be
    // matched.
    WriteNetworkIni(0);
    StartClient();
    Packet kindOne = BuildPacket(PKT_ENTER_GAME, -1);
    // Apart from its kind this is the same packet that a client takes from its server in other
    // tests, so a refusal can only come from the kind.
    kindOne.kind = 1;
    Platform::SocketAddress serverOtherPort = scriptedServer.Address();
    // The sum is an int and is narrowed back: 27015 gives 27016, and 65535 wraps to 0, which is
    // still a different port.
    serverOtherPort.port = static_cast<uint16_t>(serverOtherPort.port + 1);
    const Platform::SocketAddress stranger = Loopback(9);
    const ServerInfoBody info{"LAN Game-vask2", stranger, 1, 8};
    const Packet internetEntry = BuildServerInfoPacket(PKT_INTERNET_SERVER, -1, info).value();
    const Packet lanEntry = BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, info).value();
    struct Case {
        const char* what;
        Packet packet;
        Platform::SocketAddress sender;
        Client::Channel channel;
        bool accepted;
    };
    const Client::Channel MAIN = Client::Channel::MAIN_SOCKET;
    const Client::Channel LAN = Client::Channel::LAN_SOCKET;
    // Each refused row breaks one rule: wrong sender, wrong port, wrong socket, a type that only a
    // client sends, an unassigned type or a wrong kind. The LAN announcement is the one accepted
    // from a stranger, since a LAN server is not known before it announces itself.
    const Case cases[] = {
        {"a welcome from the current server", BuildValuePacket(PKT_WELCOME, 1, 1), scriptedServer.Address(), MAIN,
         true},
        {"a ping answer from the current server", BuildPacket(PKT_PING_REPLY, 0), scriptedServer.Address(), MAIN, true},
        {"a welcome from a stranger", BuildValuePacket(PKT_WELCOME, 1, 1), stranger, MAIN, false},
        {"a welcome from another port of the server's machine", BuildValuePacket(PKT_WELCOME, 1, 1), serverOtherPort,
         MAIN, false},
        {"an Internet entry from the master", internetEntry, master.Address(), MAIN, true},
        {"an Internet entry from the game server", internetEntry, scriptedServer.Address(), MAIN, false},
        {"a LAN announcement on the main socket", lanEntry, scriptedServer.Address(), MAIN, false},
        {"a LAN announcement on the LAN socket", lanEntry, stranger, LAN, true},
        {"a server packet on the LAN socket", BuildPacket(PKT_ENTER_GAME, -1), scriptedServer.Address(), LAN, false},
        {"a server packet from the master", BuildPacket(PKT_ENTER_GAME, -1), master.Address(), MAIN, false},
        {"a client request", BuildPacket(PKT_INFO_REQUEST, -1), scriptedServer.Address(), MAIN, false},
        {"an unassigned type", BuildPacket(53, -1), scriptedServer.Address(), MAIN, false},
        {"a packet of kind 1", kindOne, scriptedServer.Address(), MAIN, false},
    };
    size_t accepted = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, client->Receive(PacketRouter::EncodePacket(c.packet), c.sender, c.channel)) << c.what;
        accepted += c.accepted ? 1 : 0;
    }
    // No frame runs between the calls, so nothing empties the queue: the four accepted rows must
    // have left exactly four packets, and the refused ones none.
    EXPECT_EQ(accepted, client->GetPacketRouter()->GetIncomingCount());
    // Sender and socket are both right here, so the bytes themselves are the only ground for
    // refusing.
    const std::vector<uint8_t> notADatagram = {9, 0, 0, 0, 1};
    EXPECT_FALSE(client->Receive(notADatagram, scriptedServer.Address(), MAIN));
}

TEST_F(ClientTest, AServerBoundToEveryInterfaceAnswersFromLoopback) {
    StartClient();
    ServerInfo info;
    // A server bound to the wildcard address still answers from a concrete one, so comparing whole
    // addresses would refuse its every packet. The master's address is refused below all the same:
    // the wildcard does not admit every sender.
    info.address = Platform::AnyAddress(Platform::GetPort(scriptedServer.Address()));
    client->SetServerInfo(info);
    const std::vector<uint8_t> datagram = PacketRouter::EncodePacket(BuildPacket(PKT_ENTER_GAME, -1));
    EXPECT_TRUE(client->Receive(datagram, scriptedServer.Address(), Client::Channel::MAIN_SOCKET));
    EXPECT_FALSE(client->Receive(datagram, master.Address(), Client::Channel::MAIN_SOCKET));
}

TEST_F(ClientTest, AWelcomeSetsTheClientIdAtOnceAndIsHandledInTheNextFrame) {
    StartClient();
    const Packet welcome = BuildValuePacket(PKT_WELCOME, 2, 2);
    scriptedServer.Send(welcome, clientAddress);
    FramesUntil([this] { return client->GetClientId() == 2; });
    // The frame that took the datagram has already set the id, but the message still waits on the
    // bus; it reaches the listener only through the Dispatch below.
    EXPECT_TRUE(listener.Take().empty());
    app->GetMessageBus()->Dispatch();
    const auto& recorded = listener.Take();
    ASSERT_EQ(1u, recorded.size());
    EXPECT_EQ(MSG_NET_WELCOME, recorded[0].id);
    EXPECT_EQ(Bytes(welcome), Bytes(recorded[0].packet));
}

TEST_F(ClientTest, TheServerClosingResetsTheClientIdAndEnteringTheGameSetsTheFlag) {
    StartClient();
    // A new client already has id 0, so without another value first the reset could not be seen.
    client->SetClientId(3);
    scriptedServer.Send(BuildPacket(PKT_SERVER_CLOSED, 3), clientAddress);
    scriptedServer.Send(BuildPacket(PKT_ENTER_GAME, -1), clientAddress);
    // The closing was sent before the entry, so once the later packet has set the flag, the
    // earlier one has been handled as well.
    FramesUntil([this] { return client->IsInGame(); });
    EXPECT_EQ(0, client->GetClientId());
}

TEST_F(ClientTest, TwoDatagramsOfOneFrameAreHandledInOrder) {
    StartClient();
    SpawnBody spawn{3, {1, 2, 3}, "Projectile", 0.5f};
    StateBody state;
    state.kind = 3;
    state.animation = "Projectile";
    scriptedServer.Send(BuildSpawnPacket(PKT_SPAWN, 0, spawn).value(), clientAddress);
    scriptedServer.Send(BuildStatePacket(0, state).value(), clientAddress);
    // Gives both datagrams time to reach the socket, so that the single Update below finds them
    // together. Without the pause the second could miss that frame and the test would fail by
    // chance.
    Platform::SleepMilliseconds(20);
    client->Update();
    app->GetMessageBus()->Dispatch();
    EXPECT_EQ((std::vector<int>{MSG_NET_SPAWN, MSG_NET_STATE}), listener.TakeIds());
}

TEST_F(ClientTest, ServerPacketsBecomeTheirAppMessages) {
    StartClient();
    const SpawnBody spawn{2, {0, 0, 0}, "Vase1", 0.0f};
    StateBody state;
    state.animation = "Nothing";
    const Packet packets[] = {
        BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, spawn).value(),
        BuildPacket(PKT_RESERVED_44, -1),
        BuildRemovalPacket(0, RemovalBody{2, 0}),
        BuildStatePacket(0, state).value(),
        BuildPacket(PKT_SERVER_FULL, -1),
        BuildPacket(PKT_READY_ACK, -1),
        BuildTextPacket(PKT_CHAT_RELAY, 0, "hello").value(),
    };
    for (const Packet& packet : packets) {
        scriptedServer.Send(packet, clientAddress);
    }
    // Take leaves the recorded messages in place, which is why it can be polled here and the full
    // list still be compared afterwards.
    FramesUntil([this] { return listener.Take().size() >= 4; });
    // Seven packets were sent and four messages are expected. The two further frames give the last
    // three packets time to arrive, so a message wrongly made from one of them would show in the
    // comparison.
    Frame();
    Frame();
    const std::vector<int> expected = {MSG_NET_SPAWN, MSG_NET_PACKET_44, MSG_NET_REMOVE, MSG_NET_STATE};
    EXPECT_EQ(expected, listener.TakeIds());
}

TEST_F(ClientTest, MalformedServerPacketsAreIgnored) {
    StartClient();
    SpawnBody badSpawn{9, {0, 0, 0}, "x", 0.0f};
    Packet welcomeWithoutBody = BuildPacket(PKT_WELCOME, 4);
    Packet welcomeWithNegativeSlot = BuildValuePacket(PKT_WELCOME, -3, 0);
    Packet shortState = BuildStatePacket(0, StateBody{}).value();
    // The body was built whole and is then cut to 40 bytes, too few for the fields of a state.
    shortState.SetBodyLength(40);
    // The last packet is malformed by having too much: an entry into the game carries no body, so
    // one with a value must not set the in-game flag.
    const Packet packets[] = {
        BuildSpawnPacket(PKT_SPAWN, 0, badSpawn).value(), welcomeWithoutBody, welcomeWithNegativeSlot, shortState,
        BuildValuePacket(PKT_ENTER_GAME, -1, 1),
    };
    for (const Packet& packet : packets) {
        // Translate is called directly, so neither the sender nor the socket check can be what
        // stops these packets.
        client->GetPacketRouter()->Translate(packet);
    }
    app->GetMessageBus()->Dispatch();
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_FALSE(client->IsInGame());
}

TEST_F(ClientTest, APingRequestIsTimedByItsAnswerFromARealServer) {
    StartClient();
    Server* server = Singleton<Server>::Get();
    // Port 0 lets the system pick one, so the address given to the client further down has to be
    // read from the running server.
    server->Start("127.0.0.1", 0);
    ASSERT_TRUE(server->IsRunning());
    // The record is added by hand in place of a join, so that the server knows the client's
    // address when the ping comes in.
    auto record = std::make_unique<ClientRecord>();
    record->address = clientAddress;
    server->AddClient(std::move(record));
    ServerInfo info;
    info.address = server->GetAddress();
    client->SetServerInfo(info);

    Post(MSG_PING, ValueMessage(0));
    // Client and server share this thread, so each round runs a frame and then a tick: the
    // request, the answer and its measurement may take several rounds.
    EXPECT_TRUE(RunUntil(
        [&] {
            Frame();
            server->Tick();
        },
        [&] { return client->GetCurrentServer().ping > 0.0f; }));
    EXPECT_LT(client->GetCurrentServer().ping, 1000.0f);
    // Both marks return to zero once the time is taken, so a further answer has no start to be
    // measured from.
    EXPECT_EQ(0, client->GetPingSentMark());
    EXPECT_EQ(0, client->GetPingReceivedMark());
    const std::string line = console.GetLines().back();
    // The console shows the bare number with six decimals, such as 0.153000.
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+\\.[0-9]{6}"))) << line;
}

TEST_F(ClientTest, APingAnswerWithoutARequestMeasuresNothing) {
    StartClient();
    client->GetPacketRouter()->Translate(BuildPacket(PKT_PING_REPLY, 0));
    EXPECT_EQ(0.0f, client->GetCurrentServer().ping);
    EXPECT_TRUE(console.GetLines().empty());
}

TEST_F(ClientTest, AConnectedClientThatSentNothingForAWhilePingsAndPrintsNoAnswer) {
    StartClient();
    // Gives a mark exactly one keep-alive interval back, in counter ticks: at 1,000,000 ticks a
    // second, an interval of 5 s would go back 5,000,000 ticks. It is worked out anew at each
    // call, so the ping is due in the next frame however long the test has run.
    const auto longAgo = [this] {
        return Platform::PerformanceCounter() -
               static_cast<TimerMark>(Client::KEEP_ALIVE_INTERVAL * static_cast<double>(client->GetCounterFrequency()));
    };
    client->SetClientId(3);
    client->SetKeepAliveMark(longAgo());
    Frame();
    EXPECT_TRUE(ServerReceived().empty());  // not connected: nobody to keep

    // The overdue mark is left as it was, so being connected is the only thing that changes
    // between the silent frame and the one that pings.
    client->SetConnected(true);
    Frame();
    const std::vector<Packet> pinged = ServerReceived();
    ASSERT_EQ(1u, pinged.size());
    EXPECT_EQ(Bytes(BuildPacket(PKT_PING, 3)), Bytes(pinged[0]));
    // A keep-alive leaves the sent mark at zero, unlike a ping the player asks for. Its answer
    // therefore measures nothing and prints no line, as the check on the console below confirms.
    EXPECT_EQ(0, client->GetPingSentMark());
    scriptedServer.Send(BuildPacket(PKT_PING_REPLY, 3), clientAddress);
    RunUntil([this] { Frame(); }, [] { return false; }, 20);
    EXPECT_TRUE(console.GetLines().empty());
    EXPECT_TRUE(ServerReceived().empty());  // the next one is not due yet

    // Any request keeps the record alive as well as a ping does.
    client->SetKeepAliveMark(longAgo());
    Post(MSG_CHAT, StringMessage("still here"));
    Frame();
    const std::vector<Packet> chatted = ServerReceived();
    // The mark was overdue in this frame too, yet only the chat went out: sending it renewed the
    // mark before a ping was due.
    ASSERT_EQ(1u, chatted.size());
    EXPECT_EQ(PKT_CHAT, chatted[0].type);
}

TEST_F(ClientTest, AChatLineGoesOutAsItsRawTextEvenBeforeAWelcome) {
    StartClient();
    Post(MSG_CHAT, StringMessage("good game"));
    Frame();
    const std::vector<Packet> received = ServerReceived();
    ASSERT_EQ(1u, received.size());
    // The client id in the packet is 0, the value held before any welcome.
    EXPECT_EQ(Bytes(BuildTextPacket(PKT_CHAT, 0, "good game").value()), Bytes(received[0]));
}

TEST_F(ClientTest, MouseMotionSendsTheFirstMovementThatIsNotZeroWhileConnected) {
    StartClient();
    Post(MSG_MOUSE_MOVE, MouseMessage(-1, 4, 0, 0));
    Frame();
    EXPECT_TRUE(ServerReceived().empty());  // not connected yet

    client->SetConnected(true);
    client->SetClientId(1);
    struct Case {
        int id;
        MouseMessage motion;
        std::optional<Packet> sent;
    };
    // One message sends at most one packet, for the first value that is not zero in the order x,
    // y, wheel: (3, 5, 1) sends x 3 and drops the rest, (0, -5, 0) sends y -5, and all zeros send
    // nothing.
    const Case cases[] = {
        {MSG_MOUSE_MOVE, MouseMessage(-1, 3, 5, 1), BuildValuePacket(PKT_MOUSE_X, 1, 3)},
        {MSG_MOUSE_MOVE, MouseMessage(-1, 0, -5, 0), BuildValuePacket(PKT_MOUSE_Y, 1, -5)},
        {MSG_MOUSE_WHEEL, MouseMessage(-1, 0, 0, 120), BuildValuePacket(PKT_MOUSE_WHEEL, 1, 120)},
        {MSG_MOUSE_MOVE, MouseMessage(-1, 0, 0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        Post(c.id, c.motion);
        Frame();
        // Reading here also empties the server's socket, so each case counts only its own packets.
        const std::vector<Packet> received = ServerReceived();
        if (c.sent) {
            ASSERT_EQ(1u, received.size());
            EXPECT_EQ(Bytes(*c.sent), Bytes(received[0]));
        } else {
            EXPECT_TRUE(received.empty());
        }
    }
}

TEST_F(ClientTest, APacketWhoseCodedFormWouldNotFitIsRefusedAndLogged) {
    StartClient();
    // The letters alternate, so no two neighbours are equal and the text has no runs that coding
    // could shorten. The 2000 equal letters below are refused for their plain length instead, and
    // the log must show both reasons.
    std::string text(1000, 'a');
    for (size_t i = 0; i < text.size(); i += 2) {
        text[i] = 'b';
    }
    Post(MSG_CHAT, StringMessage(text));
    Post(MSG_CHAT, StringMessage(std::string(2000, 'c')));
    Frame();
    EXPECT_TRUE(ServerReceived().empty());
    const std::string log = ReadTextFile("Code/Debug Output/client.txt");
    EXPECT_NE(std::string::npos, log.find("type 23 not sent"));
    EXPECT_NE(std::string::npos, log.find("2000 bytes not sent"));
}

TEST_F(ClientTest, AShutdownClosesTheSocketsAndDeletesTheRouter) {
    StartClient();
    client->SetConnected(true);
    // A packet still waiting at the shutdown must be dropped with the router; were it handled in
    // the later frame, the client would count as in the game.
    client->GetPacketRouter()->QueueIncoming(BuildPacket(PKT_ENTER_GAME, -1));
    client->Shutdown();
    EXPECT_FALSE(client->AreSocketsOpen());
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(nullptr, client->GetPacketRouter());
    Frame();
    EXPECT_FALSE(client->IsInGame());
}

TEST_F(ClientTest, TheAppBusForgetsADestroyedClient) {
    StartClient();
    Singleton<Client>::Destroy();
    // The fixture's pointer would otherwise refer to the destroyed client. Post goes through the
    // App and needs no client.
    client = nullptr;
    Post(MSG_PING, ValueMessage(0));
    Post(MSG_CHAT, StringMessage("after"));
    app->GetMessageBus()->Dispatch();  // reaches no freed listener
    EXPECT_TRUE(ServerReceived().empty());
}

TEST(ParseServerInfo, TheTextSplitsAtItsFirstDash) {
    struct Case {
        std::string text;
        std::string name;
        std::string map;
    };
    // The expected lengths come from three limits: 511 characters of text, 255 of name and 259 of
    // map. With 300 + 1 + 300 characters, 511 - 301 = 210 are left for the map; with 100 + 1 +
    // 600, 410 would be left and the map's own limit of 259 decides. In the row with a zero byte
    // the explicit length of 8 keeps what follows it, yet the text ends there, before the dash.
    const Case cases[] = {
        {"Name-Map", "Name", "Map"},
        {"Name-Map-Part", "Name", "Map-Part"},
        {"NoDash", "NoDash", ""},
        {"-Map", "", "Map"},
        {"Name-", "Name", ""},
        {std::string("Ann\0-Bob", 8), "Ann", ""},
        {std::string(600, 'n'), std::string(255, 'n'), ""},
        {std::string(100, 'n') + "-" + std::string(600, 'm'), std::string(100, 'n'), std::string(259, 'm')},
        {std::string(300, 'n') + "-" + std::string(300, 'm'), std::string(255, 'n'), std::string(210, 'm')},
    };
    for (const Case& c : cases) {
        const ServerInfoBody body{c.text, Loopback(27015), 3, 8};
        const std::unique_ptr<ServerInfo> info =
            ClientPacketRouter::ParseServerInfo(BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, body).value());
        ASSERT_NE(nullptr, info) << c.text;
        EXPECT_EQ(c.name, info->name) << c.text;
        EXPECT_EQ(c.map, info->map) << c.text;
        EXPECT_TRUE(Platform::SameEndpoint(Loopback(27015), info->address));
        EXPECT_EQ(3u, info->players);
        EXPECT_EQ(8u, info->maximum);
        EXPECT_EQ(0.0f, info->ping);
    }
}

TEST(ParseServerInfo, ABodyTooShortForItsFieldsGivesNoRecord) {
    Packet packet = BuildServerInfoPacket(PKT_INTERNET_SERVER, -1, ServerInfoBody{}).value();
    // Cut to 27 bytes, the body cannot hold its fixed fields, and the result is null rather than a
    // partly filled record.
    packet.SetBodyLength(27);
    EXPECT_EQ(nullptr, ClientPacketRouter::ParseServerInfo(packet));
}

}  // namespace
