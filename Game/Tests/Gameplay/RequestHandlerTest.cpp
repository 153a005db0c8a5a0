// "Server Functors": the client requests as scripted clients send them to a running server.

#include <cmath>

#include "Gameplay/GameplayFixture.h"
#include "Network/ClientRecord.h"
#include "Network/ServerFunctors.h"
#include "System/TimerManager.h"
#include "Utility/Singleton.h"

namespace {

// Every test begins with a hosted level and one joined client, whose player object on the server
// is kept in player. A test sends packets through Request and then looks either at the server's
// own objects or at the packets the client received.
class RequestHandler : public GameplayTest {
protected:
    // The order matters: the level must be installed before it is hosted, and the player object
    // can only be looked up once the client has joined.
    void SetUp() override {
        GameplayTest::SetUp();
        InstallLevel("vask2.qmp", "vask2.qmp");
        Host("vask2.qmp");
        Join(client, "Asker");
        player = &PlayerObject(client);
    }

    // Sends the request and ticks until the server has handled it.
    void Request(const Packet& packet) {
        Send(client, packet);
        Ticks(2);
    }

    Player client;
    GameObject* player = nullptr;
};

// Mouse values count 1440 to the half turn, so an angle in degrees is value / 1440 * 180. The
// three parts cover turning, tilting near the limit, and a facing that is exactly vertical.
TEST_F(RequestHandler, TurnsAndLooksByAFourteenHundredFortiethOfHalfATurn) {
    Request(BuildValuePacket(PKT_MOUSE_X, 0, 720));
    // A quarter turn from +z.
    EXPECT_NEAR(1.0f, std::fabs(player->GetDirection().x), 1e-5f);
    // 720 / 1440 * 180 is 90 degrees, which takes all of z into x. The check above accepts either
    // sign of x.
    EXPECT_NEAR(0.0f, player->GetDirection().z, 1e-5f);
    // The opposite turn brings the facing back to +z, the level start the tilt below needs.
    Request(BuildValuePacket(PKT_MOUSE_X, 0, -720));
    EXPECT_NEAR(1.0f, player->GetDirection().z, 1e-5f);
    // Looking tilts the facing about the axis up x facing (a positive value looks down), never
    // renormalised, and never past 0.99 of vertical: a request that would go further is refused
    // whole.
    Request(BuildValuePacket(PKT_MOUSE_Y, 0, 240));
    // 240 / 1440 * 180 is 30 degrees down, and sin 30 is 0.5.
    EXPECT_NEAR(-0.5f, player->GetDirection().y, 1e-5f);
    EXPECT_NEAR(1.0f, Vec3Length(player->GetDirection()), 1e-5f);
    for (const float up : {1.0f, -1.0f}) {
        // 0.995 and 0.0999 make a vector of almost exactly unit length that already lies beyond
        // the 0.99 limit, about 84.3 degrees from level.
        const Vector3 steep{0.0f, 0.995f * up, 0.0999f};
        player->SetDirection(steep);
        // Ten units are 1.25 degrees, here towards the vertical. A refused request must leave the
        // vector untouched, hence the exact comparison.
        Request(BuildValuePacket(PKT_MOUSE_Y, 0, up > 0.0f ? -10 : 10));
        EXPECT_EQ(steep, player->GetDirection()) << up;
        // The same 1.25 degrees back towards level gives y of about 0.9926. That is still above
        // 0.99, yet the request must be accepted, or a facing this steep could not be brought down
        // in small steps.
        Request(BuildValuePacket(PKT_MOUSE_Y, 0, up > 0.0f ? 10 : -10));
        EXPECT_LT(std::fabs(player->GetDirection().y), 0.995f) << up;
    }
    // Straight up has no axis to tilt about: the facing stays as it is.
    player->SetDirection({0.0f, 1.0f, 0.0f});
    // The cross product of up and a vertical facing is zero and cannot be normalised, so the exact
    // comparison also catches a NaN.
    Request(BuildValuePacket(PKT_MOUSE_Y, 0, 10));
    EXPECT_EQ(Vector3(0.0f, 1.0f, 0.0f), player->GetDirection());
}

TEST_F(RequestHandler, MovementRequestsSetAndClearTheMoveStates) {
    struct Step {
        uint32_t type;
        std::vector<int> states;
    };
    // The lists hold the states in the order they were added, not by number: after forward, left
    // and back they read 1, 3, 2. A release takes out its own state and keeps the order of the
    // rest, and opposite directions may be held together.
    const Step steps[] = {
        {PKT_FORWARD_DOWN, {1}},     {PKT_LEFT_DOWN, {1, 3}},
        {PKT_BACK_DOWN, {1, 3, 2}},  {PKT_RIGHT_DOWN, {1, 3, 2, 4}},
        {PKT_FORWARD_UP, {3, 2, 4}}, {PKT_LEFT_UP, {2, 4}},
        {PKT_BACK_UP, {4}},          {PKT_RIGHT_UP, {}},
    };
    // Hold the player still in the air so only the requests change its states.
    Singleton<Server>::Get()->SetNoClip(true);
    // States left from joining would otherwise show up in the first comparison.
    player->ClearStates();
    for (const Step& step : steps) {
        Request(BuildPacket(step.type, 0));
        std::vector<int> moves;
        for (const int state : player->GetStates()) {
            // The player may carry states other than the four moves, and these are left out of the
            // comparison.
            if (state >= 1 && state <= 4) {
                moves.push_back(state);
            }
        }
        EXPECT_EQ(step.states, moves) << step.type;
    }
    Singleton<Server>::Get()->SetNoClip(false);
}

TEST_F(RequestHandler, AJumpWhileAirborneDoesNothing) {
    // Starting from the ground leaves the airborne state added below as the reason for the jump to
    // fail.
    ASSERT_TRUE(TickUntil([this] { return player->IsGrounded(); }));
    // Still in the air, after a step off a ledge: no push upwards.
    player->AddState(GameObject::STATE_AIRBORNE);
    const float height = player->GetPosition().y;
    Request(BuildPacket(PKT_JUMP, 0));
    // Falling is allowed, so speed and height have only upper bounds.
    EXPECT_LE(player->GetVerticalSpeed(), 0.0f);
    EXPECT_LE(player->GetPosition().y, height + 0.01f);
}

TEST_F(RequestHandler, ChatGoesToEveryClientTheSenderToo) {
    Player other;
    Join(other, "Listener");
    const Packet chat = BuildTextPacket(PKT_CHAT, 0, "hello there").value();
    // Dropping what arrived during the joins lets the test demand exactly one relay for each
    // client.
    client.received.clear();
    other.received.clear();
    Request(chat);
    for (const Player* receiver : {&client, &other}) {
        const std::vector<Packet> relayed = OfType(*receiver, PKT_CHAT_RELAY);
        ASSERT_EQ(1u, relayed.size());
        // The relay carries the receiver's slot, not the sender's, so the two copies differ in
        // their id while the text stays the same.
        Packet expected = BuildTextPacket(PKT_CHAT_RELAY, receiver->slot, "hello there").value();
        EXPECT_EQ(Bytes(expected), Bytes(relayed[0]));
    }
}

TEST_F(RequestHandler, AnInformationRequestIsAnsweredToWhoeverAsked) {
    server->SetName("Host");
    Peer stranger;
    // The stranger never joins, so it has no slot and asks with id -1, which the reply repeats.
    stranger.Send(BuildPacket(PKT_INFO_REQUEST, -1), server->GetAddress());
    std::optional<Packet> reply;
    // The predicate stores the packet it takes, so reply is filled once the wait succeeds.
    ASSERT_TRUE(TickUntil([&] { return (reply = stranger.TakeWaiting()).has_value(); }));
    EXPECT_EQ(PKT_INFO_REPLY, reply->type);
    EXPECT_EQ(-1, reply->id);
    ServerInfoBody body;
    ASSERT_TRUE(ReadServerInfoBody(*reply, body));
    EXPECT_EQ("Host-vask2.qmp", body.text);
    // Asking does not count as joining: only the fixture's client is counted.
    EXPECT_EQ(1u, body.clientCount);
    EXPECT_EQ(8u, body.maxClients);
}

TEST_F(RequestHandler, EachJoinStartsATimeOutNoticeThatPrintsOutsideALocalGame) {
    ServerTimerManager* timers = Singleton<ServerTimerManager>::Get();
    ASSERT_EQ(1u, timers->GetCount());
    server->SetTickStep(10.0f);
    timers->Update();
    EXPECT_TRUE(ConsoleHas("Client 1 Timed Out!!!"));
    server->SetMode(Server::MODE_LOCAL);
    console.Print("marker");
    timers->Update();
    EXPECT_EQ("marker", console.GetLines().back());
    server->SetTickStep(0.0f);
    // The notice of a slot is the handler of its number.
    ASSERT_NE(nullptr, Singleton<ServerFunctors>::Get()->GetTimeoutHandler(7));
    EXPECT_EQ(8, Singleton<ServerFunctors>::Get()->GetTimeoutHandler(7)->GetNumber());
    EXPECT_EQ(nullptr, Singleton<ServerFunctors>::Get()->GetTimeoutHandler(8));
}

TEST_F(RequestHandler, AClientSilentForTooLongLeavesWithItsTimeOutLineAndOneThatPingsStays) {
    Player pinger;
    Join(pinger, "Pinger");
    const double now = server->GetTimer()->GetTimeSinceStart();
    // Both clients are put at the silence limit, so only the ping sent next can keep the second
    // one in.
    for (int slot = 0; slot < 2; ++slot) {
        server->GetClient(slot)->lastHeardTime = now - Server::CLIENT_SILENCE_LIMIT;
    }
    Send(pinger, BuildPacket(PKT_PING, pinger.slot));
    ASSERT_TRUE(TickUntil([this] { return server->GetClientCount() == 1; }));
    EXPECT_TRUE(ConsoleHas("Client 1 Timed Out!!!"));
    // The remaining client moves down from slot 1 to slot 0, in the client records and in the
    // player list alike.
    EXPECT_EQ("Pinger", server->GetClient(0)->name);
    ASSERT_EQ(1, Manager().GetPlayerCount());
    EXPECT_EQ("Pinger", Manager().GetPlayer(0)->GetName());
    // The others hear of it as of a leave.
    Tick();
    const std::vector<Packet> removals = OfType(pinger, PKT_REMOVE);
    ASSERT_EQ(1u, removals.size());
    EXPECT_EQ(Bytes(BuildRemovalPacket(0, RemovalBody{GameObject::KIND_PLAYER, 0})), Bytes(removals[0]));

    // In a local game the one client is the program's own and never times out.
    server->SetMode(Server::MODE_LOCAL);
    server->GetClient(0)->lastHeardTime = server->GetTimer()->GetTimeSinceStart() - 2 * Server::CLIENT_SILENCE_LIMIT;
    Ticks(2);
    EXPECT_EQ(1, server->GetClientCount());
}

// The server's own stall (its program busy for a minute in one frame) is nobody's silence; the
// program's own client could not even have sent anything meanwhile.
TEST_F(RequestHandler, OfALongTickOnlyASecondCountsAsSilence) {
    Player other;
    Join(other, "Other");
    serverClock.Advance(Server::CLIENT_SILENCE_LIMIT + 10.0);
    Ticks(2);
    EXPECT_EQ(2, server->GetClientCount());

    // The silence before the stall counts, and the stall's first second.
    const double now = server->GetTimer()->GetTimeSinceStart();
    server->GetClient(0)->lastHeardTime = now - (Server::CLIENT_SILENCE_LIMIT - 0.5);
    serverClock.Advance(Server::CLIENT_SILENCE_LIMIT + 10.0);
    ASSERT_TRUE(TickUntil([this] { return server->GetClientCount() == 1; }, 3));
    EXPECT_EQ("Other", server->GetClient(0)->name);
}

TEST_F(RequestHandler, ABoulderRequestRollsABoulderIn) {
    // Spawn packets from the join must not be counted below.
    client.received.clear();
    const size_t objects = Manager().GetMapObjects().size();
    Request(BuildPacket(PKT_SPAWN_BOULDER, 0));
    ASSERT_EQ(objects + 1, Manager().GetMapObjects().size());
    GameObject& boulder = *Manager().GetMapObjects().back();
    EXPECT_EQ("Boulder", boulder.GetName());
    EXPECT_GE(boulder.GetPitch(), 0.0f);
    EXPECT_LT(boulder.GetPitch(), 1.0f);
    const std::vector<Packet> spawns = OfType(client, PKT_SPAWN);
    ASSERT_EQ(1u, spawns.size());
    SpawnBody body;
    ASSERT_TRUE(ReadSpawnBody(spawns[0], body));
    EXPECT_EQ("Boulder", body.name);
    EXPECT_EQ(2u, body.kind);
    EXPECT_NEAR(-1245.0f, body.position.x, 0.5f);
}

TEST_F(RequestHandler, ALongNameIsCutToTheRecordsCapacity) {
    Player longName;
    Join(longName, std::string(400, 'n'));
    // The cut applies to the client record and to the player object, which must agree on the name.
    EXPECT_EQ(ClientRecord::NAME_CAPACITY, server->GetClient(longName.slot)->name.size());
    EXPECT_EQ(server->GetClient(longName.slot)->name, PlayerObject(longName).GetName());
}

}  // namespace
