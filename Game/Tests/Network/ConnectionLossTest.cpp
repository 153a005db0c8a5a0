// A client whose server falls silent gives it up: after 15 seconds without a datagram from it
// the client leaves the game as the player's "Leave Game" leaves it, says so on the console and
// tells the menus. A long frame of its own (a level load, the intro's slides) is not the
// server's silence, and the loading screen's wait keeps the client's own keep-alive going.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Graphics/LoadingScreenWait.h"
#include "Network/ClientSideFixture.h"
#include "Network/PacketBody.h"
#include "Platform/Clock/Clock.h"

namespace {

constexpr int32_t CLIENT_ID = 2;

class ConnectionLoss : public ClientSideFixture {
protected:
    void SetUp() override {
        ClientSideFixture::SetUp();
        lost.ListenTo(MSG_CONNECTION_LOST, MSG_CONNECTION_LOST);
    }

    TimerMark SecondsAgo(double seconds) const {
        return Platform::PerformanceCounter() -
               static_cast<TimerMark>(seconds * static_cast<double>(client->GetCounterFrequency()));
    }

    // In a game of the scripted server, with two players, as a welcome leaves the client.
    void JoinScriptedServer() {
        ServerInfo info;
        info.name = "Scripted";
        info.address = scriptedServer.Address();
        client->SetServerInfo(info);
        Connect(CLIENT_ID, 2);
    }

    size_t CountLines(const std::string& line) const {
        size_t count = 0;
        for (const std::string& shown : console.GetLines()) {
            count += shown == line ? 1 : 0;
        }
        return count;
    }

    AppRecordingListener lost;
};

TEST_F(ConnectionLoss, AServerSilentForFifteenSecondsIsLeftWithALineAndTheMenusHearOfIt) {
    struct Case {
        const char* name;
        double heardAgo;  // when the server was last heard from
        double frameAgo;  // when the last frame looked for its datagrams
        bool serverSends;
        bool lost;
    };
    const Case cases[] = {
        {"silent for the limit", Client::SERVER_SILENCE_LIMIT, 0.0, false, true},
        {"silent a second less", Client::SERVER_SILENCE_LIMIT - 1.0, 0.0, false, false},
        {"heard in this frame after a long silence", 2.0 * Client::SERVER_SILENCE_LIMIT, 0.0, true, false},
        {"a frame of its own of 20 s", 20.0, 20.0, false, false},
        {"the silence before a long frame counts, and that frame's first second", 20.0 + 14.2, 20.0, false, true},
    };
    for (const Case& c : cases) {
        JoinScriptedServer();
        Received();
        const size_t linesBefore = CountLines(Client::CONNECTION_LOST_LINE);
        const size_t messagesBefore = lost.Take().size();
        if (c.serverSends) {
            scriptedServer.Send(BuildPacket(PKT_PING_REPLY, CLIENT_ID), clientAddress);
        }
        client->SetServerHeardMark(SecondsAgo(c.heardAgo));
        client->SetServerLookMark(SecondsAgo(c.frameAgo));
        const std::vector<Packet> sent = FrameAndReceive();
        app->GetMessageBus()->Dispatch();

        EXPECT_EQ(!c.lost, client->IsConnected()) << c.name;
        EXPECT_EQ(c.lost ? 1u : 0u, CountLines(Client::CONNECTION_LOST_LINE) - linesBefore) << c.name;
        EXPECT_EQ(c.lost ? 1u : 0u, lost.Take().size() - messagesBefore) << c.name;
        size_t leaves = 0;
        for (const Packet& packet : sent) {
            if (packet.type == PKT_SERVER_CLOSED) {
                EXPECT_EQ(Bytes(BuildPacket(PKT_SERVER_CLOSED, CLIENT_ID)), Bytes(packet)) << c.name;
                ++leaves;
            }
        }
        // The server hears of the leave, in case only its own datagrams went astray.
        EXPECT_EQ(c.lost ? 1u : 0u, leaves) << c.name;
        if (c.lost) {
            // The game is forgotten as a leave forgets it: no server, no replicas.
            EXPECT_EQ(0, client->GetClientId()) << c.name;
            EXPECT_TRUE(Platform::IsAnyAddress(client->GetServerAddress())) << c.name;
            EXPECT_EQ(0u, entities->GetCount(ClientEntity::KIND_PLAYER)) << c.name;
            // It is said once: the next frames have no game to lose.
            Frame();
            EXPECT_EQ(1u, CountLines(Client::CONNECTION_LOST_LINE) - linesBefore) << c.name;
        } else {
            client->ForgetGame();
            entities->ClearAll();
        }
    }
}

TEST_F(ConnectionLoss, AJoinedGameWhoseServerClosesEndsAtOnceAndTheMenusHearOfIt) {
    JoinScriptedServer();
    Received();
    scriptedServer.Send(BuildPacket(PKT_SERVER_CLOSED, CLIENT_ID), clientAddress);
    ASSERT_TRUE(RunUntil([this] { Frame(); }, [this] { return !client->IsConnected(); }, 1000));
    app->GetMessageBus()->Dispatch();
    EXPECT_EQ(1u, CountLines(Client::SERVER_CLOSED_LINE));
    EXPECT_EQ(0u, CountLines(Client::CONNECTION_LOST_LINE));
    EXPECT_EQ(1u, lost.Take().size());
    EXPECT_TRUE(Platform::IsAnyAddress(client->GetServerAddress()));
    EXPECT_EQ(0u, entities->GetCount(ClientEntity::KIND_PLAYER));
    // The closing of a game this program hosts is its own doing: its client stays put.
    network->SetHosting(true);
    JoinScriptedServer();
    scriptedServer.Send(BuildPacket(PKT_SERVER_CLOSED, CLIENT_ID), clientAddress);
    ASSERT_TRUE(RunUntil([this] { Frame(); }, [this] { return client->GetClientId() == 0; }, 1000));
    app->GetMessageBus()->Dispatch();
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(1u, CountLines(Client::SERVER_CLOSED_LINE));
    EXPECT_EQ(1u, lost.Take().size());
    network->SetHosting(false);
}

TEST_F(ConnectionLoss, BecomingConnectedStartsTheSilenceAfresh) {
    client->SetServerHeardMark(SecondsAgo(10.0 * Client::SERVER_SILENCE_LIMIT));
    client->SetServerLookMark(SecondsAgo(0.0));
    JoinScriptedServer();
    Frame();
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(0u, CountLines(Client::CONNECTION_LOST_LINE));
}

TEST_F(ConnectionLoss, TheLoadingScreensWaitSendsTheKeepAliveWhenItIsDue) {
    // The client is what the loader's wait reaches.
    ASSERT_EQ(static_cast<LoadingScreenWait*>(client), Singleton<LoadingScreenWait>::Find());
    client->SetKeepAliveMark(SecondsAgo(Client::KEEP_ALIVE_INTERVAL));
    client->WhileLoadingScreenWaits();
    EXPECT_TRUE(Received().empty());  // not connected: nobody to keep

    JoinScriptedServer();
    client->SetKeepAliveMark(SecondsAgo(Client::KEEP_ALIVE_INTERVAL));
    client->WhileLoadingScreenWaits();
    client->WhileLoadingScreenWaits();
    std::vector<Packet> sent;
    ASSERT_TRUE(RunUntil([] {},
                         [&] {
                             for (const Packet& packet : Received()) {
                                 sent.push_back(packet);
                             }
                             return !sent.empty();
                         },
                         1000));
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(Bytes(BuildPacket(PKT_PING, CLIENT_ID)), Bytes(sent[0]));
}

}  // namespace
