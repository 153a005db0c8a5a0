/*
 * Runs a real server on loopback and checks how it starts, stops, ticks, sorts incoming datagrams
 * and sends packets out. Scripted peers send datagrams to the server's address. A tick reads them,
 * and the outcome shows up either as server-bus messages in the fixture's listener or as packets
 * waiting at a peer. Most tests call StartOnLoopback first, because it fills in the address,
 * drives the server's clock and starts the listener; Admit then registers a peer directly, without
 * a join. Tests for dropped input send an accepted request after the unwanted ones and tick once
 * more, so that anything let through would have been recorded by then.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Network/Client.h"
#include "Network/NetworkConfig.h"
#include "Network/PacketBody.h"
#include "Network/ServerEntityManager.h"
#include "Network/ServerFixture.h"
#include "Network/ServerFunctors.h"
#include "Network/ServerPacketRouter.h"
#include "Physics/Physics.h"
#include "System/SystemHandler.h"
#include "System/TimerManager.h"

namespace {

class ServerTest : public ServerFixture {};

// A stop does not simply restore the fresh state. The map name and the limit of 8 clients return
// to their first values, but the name becomes "Default Name", which differs from the name of a
// fresh server. The mode and the no-clip flag keep what was set before the start.
TEST_F(ServerTest, AFreshServerHasItsDefaultsAndAStoppedOneOthers) {
    EXPECT_EQ("Default Quelmarvik Server", server->GetName());
    EXPECT_EQ("vask2", server->GetMapName());
    EXPECT_EQ(8, server->GetMaxClients());
    EXPECT_EQ(0, server->GetClientCount());
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(nullptr, server->GetSystemHandler());
    server->SetMode(Server::MODE_INTERNET);
    server->SetNoClip(true);
    server->SetMaxClients(3);
    server->SetName("Mine");
    server->SetMapName("other");
    StartOnLoopback();
    server->Stop();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ("Default Name", server->GetName());
    EXPECT_EQ("vask2", server->GetMapName());
    EXPECT_EQ(8, server->GetMaxClients());
    EXPECT_EQ(Server::MODE_INTERNET, server->GetMode());
    EXPECT_TRUE(server->IsNoClip());
}

TEST_F(ServerTest, AStartMakesEverythingAndAStopTakesItAway) {
    StartOnLoopback();
    // The start asked for port 0, so a nonzero port here shows that GetAddress reports the port
    // the system picked. The peers depend on that, since they send to this address.
    EXPECT_NE(0, Platform::GetPort(address));
    EXPECT_EQ("127.0.0.1", Platform::FormatAddress(address));
    ASSERT_NE(nullptr, server->GetSystemHandler());
    EXPECT_NE(nullptr, server->GetMessageBus());
    EXPECT_NE(nullptr, server->GetTimer());
    EXPECT_NE(nullptr, server->GetPacketRouter());
    ASSERT_NE(nullptr, server->GetEntityManager());
    EXPECT_EQ(390.0f, server->GetEntityManager()->GetInnerExplosionRadius());
    EXPECT_EQ(1000.0f, server->GetEntityManager()->GetOuterExplosionRadius());
    ASSERT_TRUE(Singleton<ServerTimerManager>::Find() != nullptr);
    // The three server systems, in the order they start and update.
    const std::vector<System*>& systems = server->GetSystemHandler()->GetSystems();
    // An assertion that ends the test, because the lines below index the first three entries.
    ASSERT_EQ(3u, systems.size());
    EXPECT_EQ(Singleton<Physics>::Get(), systems[0]);
    EXPECT_EQ(Singleton<ServerFunctors>::Get(), systems[1]);
    EXPECT_EQ(Singleton<ServerTimerManager>::Get(), systems[2]);
    EXPECT_EQ("Physics", systems[0]->GetName());
    EXPECT_EQ("Server Functors", systems[1]->GetName());
    for (const System* system : systems) {
        EXPECT_TRUE(system->IsStarted()) << system->GetName();
    }
    server->AddSpawnPoint({1, 2, 3});
    Peer peer;
    Admit(peer);

    // The systems reference above belongs to the handler, which is gone after this call, so it
    // must not be read from here on. The checks below go through the server and through Find
    // instead.
    server->Stop();
    EXPECT_EQ(nullptr, server->GetSystemHandler());
    EXPECT_EQ(nullptr, server->GetMessageBus());
    EXPECT_EQ(nullptr, server->GetTimer());
    EXPECT_EQ(nullptr, server->GetPacketRouter());
    EXPECT_EQ(nullptr, server->GetEntityManager());
    EXPECT_FALSE(Singleton<ServerTimerManager>::Find() != nullptr);
    EXPECT_FALSE(Singleton<Physics>::Find() != nullptr);
    EXPECT_FALSE(Singleton<ServerFunctors>::Find() != nullptr);
    EXPECT_EQ(0u, server->GetSpawnPointCount());
    EXPECT_EQ(0, server->GetClientCount());
    EXPECT_EQ(nullptr, server->GetClient(0));
    server->Stop();  // a second stop does nothing
    EXPECT_FALSE(server->IsRunning());
}

TEST_F(ServerTest, AStoppedServerStartsAgainWithFreshParts) {
    StartOnLoopback();
    server->Stop();
    server->Start("127.0.0.1", 0);
    ASSERT_TRUE(server->IsRunning());
    // The stop took the first timer away, so the clock has to be attached again to the timer of
    // the second start. Without this, advancing serverClock would not move the new timer.
    serverClock.Drive(*server->GetTimer());
    EXPECT_TRUE(Singleton<ServerTimerManager>::Find() != nullptr);
    EXPECT_EQ(3u, server->GetSystemHandler()->GetSystems().size());
    Peer peer;
    Admit(peer);
    // Asks the server for its address because the fixture's address still holds the endpoint of
    // the first run. Slot 0 is right because the stop emptied the client list and Admit numbers
    // from the client count.
    peer.Send(BuildPacket(PKT_PING, 0), server->GetAddress());
    EXPECT_TRUE(TickUntilReceived(peer).has_value());
}

TEST_F(ServerTest, ASocketThatCannotBeSetUpLeavesTheServerStopped) {
    Peer holder;  // keeps its port busy
    struct Case {
        const char* what;
        std::string ip;
        uint16_t port;
    };
    // Each case fails for a different reason: two texts that do not parse, a port that is taken,
    // and an address from a block reserved for documentation, which no local interface is expected
    // to have.
    const Case cases[] = {
        {"text that is no address", "not an address", 0},
        {"an empty address", "", 0},
        {"a port in use", "127.0.0.1", Platform::GetPort(holder.Address())},
        {"an address of no interface here", "192.0.2.1", 0},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so the check below demands exactly one new console line per
        // failed start and not just one line somewhere in the loop.
        const size_t lines = console.GetCount();
        server->Start(c.ip, c.port);
        EXPECT_FALSE(server->IsRunning()) << c.what;
        EXPECT_EQ(nullptr, server->GetSystemHandler()) << c.what;
        EXPECT_EQ(nullptr, Singleton<ServerTimerManager>::Find()) << c.what;
        // The player hears why no game began.
        ASSERT_EQ(lines + 1, console.GetCount()) << c.what;
        EXPECT_TRUE(console.GetLastLine().starts_with("-Server- ")) << c.what;
        EXPECT_TRUE(console.GetLastLine().ends_with(": the game is not started")) << c.what;
    }
}

// Port 0 would give a second socket a new port, so an unchanged endpoint together with the same
// handler pointer shows that the second start neither bound again nor rebuilt the systems.
TEST_F(ServerTest, AStartWhileRunningChangesNothing) {
    StartOnLoopback();
    SystemHandler* handler = server->GetSystemHandler();
    server->Start("127.0.0.1", 0);
    EXPECT_EQ(handler, server->GetSystemHandler());
    EXPECT_TRUE(Platform::SameEndpoint(address, server->GetAddress()));
}

// The first group is a well-formed address outside the multicast range and the second is no
// address at all; a LAN start must fail for both. The file is written and loaded before Start, so
// the group is in the configuration by the time the server starts.
TEST_F(ServerTest, ALanGameNeedsAMulticastGroup) {
    for (const char* group : {"127.0.0.1", "none"}) {
        WriteTextFile(NetworkConfig::FILE_NAME, std::string("127.0.0.1\n1\n127.0.0.1\n0\n0\n") + group + "\n" +
                                                    std::to_string(FreePort()) + "\n");
        Singleton<Client>::Get()->GetNetworkConfig().Load();
        server->SetMode(Server::MODE_LAN);
        server->Start("127.0.0.1", 0);
        EXPECT_FALSE(server->IsRunning()) << group;
    }
}

TEST_F(ServerTest, ASecondTickWithinTheIntervalDoesNothing) {
    StartOnLoopback();
    TickOnce();
    const double afterFirst = server->GetTimer()->GetTotalTime();
    EXPECT_GT(afterFirst, 0.0);
    // Calls Tick directly because TickOnce would first advance the clock by the interval. With the
    // clock standing still the tick is not due, and the timer's total must not change.
    server->Tick();
    EXPECT_EQ(afterFirst, server->GetTimer()->GetTotalTime());
    TickOnce();
    EXPECT_GT(server->GetTimer()->GetTotalTime(), afterFirst);
}

// A server timer callback that records the tick step it sees.
class StepRecorder : public TimerCallback {
public:
    // The step has to be read from inside a tick: outside one GetTickStep is zero, as the test
    // below checks after its tick.
    void Call() override { steps.push_back(Singleton<Server>::Get()->GetTickStep()); }
    std::vector<float> steps;
};

TEST_F(ServerTest, TheTickStepIsTheRealElapsedTimeAndZeroBetweenTicks) {
    constexpr double SLOW_FRAME_SECONDS = 0.03;
    StartOnLoopback();
    // This tick runs before the recorder is added, so the recorded step is measured from a
    // previous tick and not from the start of the server.
    TickOnce();
    StepRecorder recorder;
    auto entry = std::make_unique<TimerEntry>();
    // A zero period with repeat makes the entry due on each tick. The entry holds only a plain
    // pointer to the recorder, so no tick may run after the test body has ended and the recorder
    // is gone.
    entry->period = 0.0f;
    entry->callback = &recorder;
    entry->repeat = true;
    Singleton<ServerTimerManager>::Get()->Add(std::move(entry));
    serverClock.Advance(SLOW_FRAME_SECONDS);
    server->Tick();
    ASSERT_EQ(1u, recorder.steps.size());
    // A slow frame gives one long step: no catching up.
    EXPECT_NEAR(SLOW_FRAME_SECONDS, recorder.steps[0], 1e-6);
    // The step of 0.03 seen during the tick must be back at zero once Tick has returned.
    EXPECT_EQ(0.0f, server->GetTickStep());
}

// A server timer callback that notes each tick's step, and makes the first tick take long: the
// server's clock moves on while it runs.
class SlowFirstTick : public TimerCallback {
public:
    // Must be no shorter than the tick interval: the test calls the second Tick without advancing
    // the clock, so this time alone makes it due.
    static constexpr double FIRST_TICK_SECONDS = 0.03;

    explicit SlowFirstTick(DrivenClock& clock) : clock(clock) {}
    void Call() override {
        steps.push_back(Singleton<Server>::Get()->GetTickStep());
        // Only the first call moves the clock. The step is stored before that, so steps[0] does
        // not include the delay, and the delay can show up only in steps[1].
        if (steps.size() == 1) {
            clock.Advance(FIRST_TICK_SECONDS);
        }
    }
    std::vector<float> steps;

private:
    // Must be the clock that drives the server's timer, or advancing it would not lengthen the
    // tick.
    DrivenClock& clock;
};

TEST_F(ServerTest, TheTickStepRunsFromTheStartOfThePreviousTick) {
    StartOnLoopback();
    SlowFirstTick recorder(serverClock);
    auto entry = std::make_unique<TimerEntry>();
    entry->period = 0.0f;
    entry->callback = &recorder;
    entry->repeat = true;
    Singleton<ServerTimerManager>::Get()->Add(std::move(entry));
    TickOnce();
    ASSERT_EQ(1u, recorder.steps.size());
    // The next tick is due at once, and its step holds the whole of the slow tick, which a mark
    // taken at the end of a tick would leave out.
    server->Tick();
    ASSERT_EQ(2u, recorder.steps.size());
    // The constant is cast because the steps are floats. 0.03 rounds down to about 0.0299999993 as
    // a float, so a step of exactly that time would fail against the double.
    EXPECT_GE(recorder.steps[1], static_cast<float>(SlowFirstTick::FIRST_TICK_SECONDS));
}

TEST_F(ServerTest, APingIsAnsweredAtOnceToItsClient) {
    StartOnLoopback();
    Peer first;
    Peer second;
    Admit(first);
    // The second peer is used because its slot is 1: a reply that carried a default id of 0, or
    // that went to the first client, would be noticed.
    const int slot = Admit(second);
    second.Send(BuildPacket(PKT_PING, slot), address);
    const std::optional<Packet> reply = TickUntilReceived(second);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(Bytes(BuildPacket(PKT_PING_REPLY, 1)), Bytes(*reply));
    EXPECT_TRUE(Platform::SameEndpoint(address, second.LastSender()));
    EXPECT_FALSE(first.TakeWaiting().has_value());
    EXPECT_TRUE(listener.Take().empty());  // a ping is no server message
}

// A request of each routed type with the body its handlers read.
Packet RequestOf(uint32_t type, int32_t id) {
    // The test below builds each request twice, once to send and once to compare byte for byte, so
    // the same type and id must give the same packet. The float 0.75 is one the server accepts;
    // 1.5, -1 and NaN are dropped in a later test. Types in the default branch are sent without a
    // body.
    switch (type) {
        case PKT_MOUSE_X:
        case PKT_MOUSE_Y:
        case PKT_MOUSE_WHEEL:
            return BuildValuePacket(type, id, 12);
        case PKT_CAST:
        case PKT_GRENADE:
            return BuildFloatPacket(type, id, 0.75f);
        case PKT_CHAT:
        case PKT_JOIN:
            return BuildTextPacket(type, id, "text").value();
        default:
            return BuildPacket(type, id);
    }
}

TEST_F(ServerTest, ClientPacketsBecomeTheirServerMessages) {
    struct Route {
        uint32_t type;
        int messageId;
    };
    // Written as plain numbers, so that a change to either set of constants shows up here. Types
    // 11 and 16 share message 63, and types 21 and 22 share message 57; the message id alone
    // cannot tell these apart, so the loop below compares the packet bytes as well.
    const Route routes[] = {
        {1, 46},  {2, 47},  {3, 48},  {4, 49},  {5, 50},  {6, 51},  {7, 52},  {8, 53},  {9, 54},  {10, 55},
        {11, 63}, {12, 59}, {13, 60}, {14, 61}, {15, 62}, {16, 63}, {17, 43}, {18, 44}, {19, 45}, {20, 56},
        {21, 57}, {22, 57}, {23, 42}, {24, 38}, {26, 39}, {28, 37}, {29, 41}, {40, 40}, {55, 64},
    };
    StartOnLoopback();
    Peer peer;
    const int slot = Admit(peer);
    for (const Route& route : routes) {
        peer.Send(RequestOf(route.type, slot), address);
    }
    ASSERT_TRUE(TickUntilRecorded(std::size(routes)));
    // Take does not clear the records: TickUntilRecorded has already called it to count them. The
    // wait ends at "at least" the count, so the exact size is checked next to catch a packet that
    // gave two messages.
    const auto& recorded = listener.Take();
    ASSERT_EQ(std::size(routes), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(routes[i].messageId, recorded[i].id) << "packet type " << routes[i].type;
        EXPECT_EQ(Bytes(RequestOf(routes[i].type, slot)), Bytes(recorded[i].packet)) << routes[i].type;
        EXPECT_TRUE(Platform::SameEndpoint(peer.Address(), recorded[i].sender));
    }
}

TEST_F(ServerTest, ServerMessagesCarryTheWholeRecordOf1052Bytes) {
    StartOnLoopback();
    Peer peer;
    // The peer is not admitted, since a join is accepted from an unknown address.
    peer.Send(BuildTextPacket(PKT_JOIN, 0, "Ann").value(), address);
    ASSERT_TRUE(TickUntilRecorded(1));
    IncomingPacketRecord record{};
    record.packet = BuildTextPacket(PKT_JOIN, 0, "Ann").value();
    record.sender = peer.Address();
    const ServerPacketMessage message(record);
    EXPECT_EQ(1052u, message.GetDataSize());
    const std::unique_ptr<Message> clone = message.Clone();
    // Compares the full 1052 bytes although the join holds only three letters, so a clone that
    // copied just the used part of the packet would fail.
    EXPECT_EQ(0, std::memcmp(message.GetData(), clone->GetData(), 1052));
}

TEST_F(ServerTest, TypesTheServerDoesNotHandleAreDropped) {
    StartOnLoopback();
    Peer peer;
    const int slot = Admit(peer);
    std::vector<uint32_t> dropped = {0, 25, 27, 56, 57, 58, 59, 60, 99, 1000, 0xFFFFFFFFu};
    for (uint32_t type = 31; type <= 54; ++type) {
        // A client sends this same type to leave, so the server handles it and it does not belong
        // among the dropped ones.
        if (type != PKT_SERVER_CLOSED) {
            dropped.push_back(type);
        }
    }
    for (const uint32_t type : dropped) {
        peer.Send(BuildPacket(type, slot), address);
    }
    // Sent last from the same socket, so once its message is recorded the dropped packets have
    // been read before it. The extra tick below gives a late message the chance to show up.
    peer.Send(BuildPacket(PKT_JUMP, slot), address);
    ASSERT_TRUE(TickUntilRecorded(1));
    TickOnce();
    EXPECT_EQ(std::vector<int>{MSG_SV_JUMP}, listener.TakeIds());
}

TEST_F(ServerTest, OnlyAJoinAndAnInformationRequestComeFromStrangers) {
    StartOnLoopback();
    Peer first;
    Peer second;
    Peer stranger;
    const int firstSlot = Admit(first);
    const int secondSlot = Admit(second);
    struct Attempt {
        const char* what;
        Peer& from;
        Packet packet;
    };
    // The slots 0 and 1 are taken, so 5 names none. Each entry would be a valid request if its
    // sender were a client; the address alone is the ground for dropping it.
    const Attempt spoofed[] = {
        {"a stranger naming a connected slot", stranger, BuildPacket(PKT_FORWARD_DOWN, firstSlot)},
        {"a stranger naming no slot", stranger, BuildPacket(PKT_FORWARD_DOWN, 5)},
        {"a stranger leaving for a client", stranger, BuildPacket(PKT_SERVER_CLOSED, firstSlot)},
        {"a stranger's ping in a client's name", stranger, BuildPacket(PKT_PING, firstSlot)},
        {"a stranger's chat", stranger, BuildTextPacket(PKT_CHAT, 0, "spam").value()},
    };
    // These must go out before the stranger's join. Once that join is handled the address belongs
    // to a client, and requests are matched to clients by address, so the same packets could then
    // be accepted as its own.
    for (const Attempt& attempt : spoofed) {
        attempt.from.Send(attempt.packet, address);
    }
    // Neither id names a slot, -1 here and 77 below, which shows that these two types are taken
    // whatever id they carry.
    stranger.Send(BuildTextPacket(PKT_JOIN, -1, "Newcomer").value(), address);
    stranger.Send(BuildPacket(PKT_INFO_REQUEST, 77), address);
    first.Send(BuildPacket(PKT_FORWARD_DOWN, firstSlot), address);
    second.Send(BuildPacket(PKT_FORWARD_DOWN, secondSlot), address);
    ASSERT_TRUE(TickUntilRecorded(4));
    TickOnce();
    const auto& recorded = listener.Take();
    ASSERT_EQ(4u, recorded.size());
    EXPECT_EQ(MSG_SV_JOIN, recorded[0].id);
    EXPECT_TRUE(Platform::SameEndpoint(stranger.Address(), recorded[0].sender));
    EXPECT_EQ(MSG_SV_INFO_REQUEST, recorded[1].id);
    EXPECT_EQ(MSG_SV_FORWARD_DOWN, recorded[2].id);
    EXPECT_TRUE(Platform::SameEndpoint(first.Address(), recorded[2].sender));
    EXPECT_EQ(MSG_SV_FORWARD_DOWN, recorded[3].id);
    EXPECT_TRUE(Platform::SameEndpoint(second.Address(), recorded[3].sender));
    // The handlers answered the join and the information request, and nothing else: no spoofed
    // ping was answered and no spoofed chat relayed.
    std::vector<uint32_t> toStranger;
    while (const std::optional<Packet> packet = stranger.TakeWaiting()) {
        toStranger.push_back(packet->type);
    }
    // At least two and not exactly two: the join makes the stranger a client, so further packets
    // may follow the welcome and the information reply.
    ASSERT_GE(toStranger.size(), 2u);
    EXPECT_EQ(PKT_WELCOME, toStranger[0]);
    EXPECT_EQ(PKT_INFO_REPLY, toStranger[1]);
    // The newcomer's join may bring the first client packets of its own, so the test does not ask
    // for silence. It only rules out the two types that an accepted ping or chat would have
    // caused.
    while (const std::optional<Packet> packet = first.TakeWaiting()) {
        EXPECT_NE(PKT_PING_REPLY, packet->type);
        EXPECT_NE(PKT_CHAT_RELAY, packet->type);
    }
}

std::vector<uint8_t> Coded(const Packet& packet) {
    return PacketRouter::EncodePacket(packet);
}

// Overwrites the leading four bytes, where the coded form states its length, and leaves the rest
// as it was. The vector is taken by value, so the caller's copy is untouched; it must hold at
// least four bytes.
std::vector<uint8_t> CodedWithLength(std::vector<uint8_t> coded, uint32_t length) {
    std::memcpy(coded.data(), &length, sizeof(length));
    return coded;
}

TEST_F(ServerTest, HostileDatagramsChangeNothingAndTheServerKeepsTicking) {
    StartOnLoopback();
    Peer peer;
    const int slot = Admit(peer);
    // The two packets are ordinary requests except for their kind, so nothing else can be the
    // reason for dropping them.
    Packet kindOne = BuildPacket(PKT_FORWARD_DOWN, slot);
    kindOne.kind = 1;
    Packet kindSeven = BuildPacket(PKT_JUMP, slot);
    kindSeven.kind = 7;
    Packet pingWithBody = BuildValuePacket(PKT_PING, slot, 1);
    // The stated length is true: 4 length bytes and 5 pairs make 14. Read as runs of 255 equal
    // bytes, the pairs would grow to 1275 bytes, more than the whole 1052-byte message record, so
    // the decoder must stop on the size of the result and not only on the size of the datagram.
    std::vector<uint8_t> expansion = {14, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        expansion.push_back(255);
        expansion.push_back(1);
    }
    std::vector<uint8_t> oversized(1100, 1);
    std::vector<uint8_t> longestGarbage(1036, 3);
    // All of these come from an admitted client, so the content alone decides. The list goes from
    // broken framing (empty, three bytes, false lengths) through unknown kinds to well-coded
    // packets whose body does not suit their type: a value where none belongs, a missing value, or
    // a float outside the accepted range.
    const std::vector<std::vector<uint8_t>> datagrams = {
        {},
        {1, 2, 3},
        CodedWithLength(Coded(BuildPacket(PKT_JUMP, slot)), 17),
        CodedWithLength(Coded(BuildPacket(PKT_JUMP, slot)), 2),
        CodedWithLength(Coded(BuildPacket(PKT_JUMP, slot)), 1000),
        expansion,
        oversized,
        longestGarbage,
        Coded(kindOne),
        Coded(kindSeven),
        Coded(pingWithBody),
        Coded(BuildValuePacket(PKT_FORWARD_DOWN, slot, 0)),
        Coded(BuildPacket(PKT_MOUSE_X, slot)),
        Coded(BuildFloatPacket(PKT_CAST, slot, std::numeric_limits<float>::quiet_NaN())),
        Coded(BuildFloatPacket(PKT_CAST, slot, 1.5f)),
        Coded(BuildFloatPacket(PKT_GRENADE, slot, -1.0f)),
        Coded(BuildValuePacket(PKT_CLIENT_READY, slot, 3)),
    };
    for (const std::vector<uint8_t>& datagram : datagrams) {
        peer.SendRaw(datagram, address);
    }
    peer.Send(BuildPacket(PKT_JUMP, slot), address);
    ASSERT_TRUE(TickUntilRecorded(1));
    TickOnce();
    EXPECT_EQ(std::vector<int>{MSG_SV_JUMP}, listener.TakeIds());
    // Also covers the ping with a body: had it been accepted, a reply would be waiting here.
    EXPECT_FALSE(peer.TakeWaiting().has_value());
    peer.Send(BuildPacket(PKT_PING, slot), address);
    EXPECT_TRUE(TickUntilReceived(peer).has_value());
}

TEST_F(ServerTest, TheFlushSendsEveryQueuedPacketToEveryClientWithItsSlot) {
    StartOnLoopback();
    Peer first;
    Peer second;
    // Both have their world, so they take states too.
    for (const Peer* peer : {&first, &second}) {
        server->GetClient(Admit(*peer))->ready = true;
    }
    // The id -1 is only a placeholder. The flush writes each client's own slot into its copy, so
    // the first peer receives 0 and the second 1.
    const Packet relay = BuildTextPacket(PKT_CHAT_RELAY, -1, "gg").value();
    StateBody state;
    state.animation = "Nothing";
    const Packet statePacket = BuildStatePacket(-1, state).value();
    server->GetPacketRouter()->QueueOutgoing(relay);
    server->GetPacketRouter()->QueueOutgoing(statePacket);
    TickOnce();
    EXPECT_EQ(0u, server->GetPacketRouter()->GetOutgoingCount());
    int slot = 0;
    for (Peer* peer : {&first, &second}) {
        // The relay was queued before the state, and each peer must get them in that order.
        const std::optional<Packet> firstReceived = peer->TakeWaiting();
        const std::optional<Packet> secondReceived = peer->TakeWaiting();
        ASSERT_TRUE(firstReceived && secondReceived);
        Packet expectedRelay = relay;
        expectedRelay.id = slot;
        Packet expectedState = statePacket;
        expectedState.id = slot;
        EXPECT_EQ(Bytes(expectedRelay), Bytes(*firstReceived));
        EXPECT_EQ(Bytes(expectedState), Bytes(*secondReceived));
        ++slot;
    }
}

// The flush must empty the queue even when it has nobody to send to; otherwise the packet would
// stay and go to a client that comes later.
TEST_F(ServerTest, AQueuedPacketWithNoClientIsFreedAllTheSame) {
    StartOnLoopback();
    server->GetPacketRouter()->QueueOutgoing(BuildPacket(PKT_SERVER_CLOSED, 0));
    TickOnce();
    EXPECT_EQ(0u, server->GetPacketRouter()->GetOutgoingCount());
}

TEST_F(ServerTest, TheClosingPacketQueuedBeforeAStopReachesEveryClient) {
    StartOnLoopback();
    Peer peer;
    Admit(peer);
    server->GetPacketRouter()->QueueOutgoing(BuildPacket(PKT_SERVER_CLOSED, 55));
    // The flush has to come before the stop, because Stop takes the packet router away. The queued
    // id 55 arrives as 0, since the flush puts in the client's slot.
    server->GetPacketRouter()->FlushOutgoing();
    server->Stop();
    std::optional<Packet> closing;
    // The step is empty because the server is stopped and cannot tick; this only waits for the
    // datagram to come in.
    RunUntil([] {}, [&] { return (closing = peer.TakeWaiting()).has_value(); });
    ASSERT_TRUE(closing.has_value());
    EXPECT_EQ(Bytes(BuildPacket(PKT_SERVER_CLOSED, 0)), Bytes(*closing));
}

TEST_F(ServerTest, ARemovedClientsSuccessorsTakeItsNumbers) {
    StartOnLoopback();
    Peer a;
    Peer b;
    Peer c;
    Admit(a, "A");
    Admit(b, "B");
    Admit(c, "C");
    // The later records move down by one: B goes from 1 to 0 and C from 2 to 1, with slot and
    // playerIndex changed together. GetClient(2) is then null. The two calls below with 5 and -1
    // name no record and must leave the count at 2.
    server->RemoveClient(0);
    EXPECT_EQ(2, server->GetClientCount());
    ASSERT_NE(nullptr, server->GetClient(1));
    EXPECT_EQ("B", server->GetClient(0)->name);
    EXPECT_EQ(0, server->GetClient(0)->slot);
    EXPECT_EQ(0, server->GetClient(0)->playerIndex);
    EXPECT_EQ("C", server->GetClient(1)->name);
    EXPECT_EQ(1, server->GetClient(1)->slot);
    EXPECT_EQ(1, server->GetClient(1)->playerIndex);
    EXPECT_EQ(nullptr, server->GetClient(2));
    server->RemoveClient(5);
    server->RemoveClient(-1);
    EXPECT_EQ(2, server->GetClientCount());

    // A request is its sender's by the address it comes from, so a slot from before the
    // departure still reaches the right player.
    c.Send(BuildPacket(PKT_JUMP, 2), address);       // its old slot names no record now
    b.Send(BuildPacket(PKT_JUMP, 1), address);       // its old slot is C's now
    a.Send(BuildPacket(PKT_JUMP, 0), address);       // gone
    c.Send(BuildPacket(PKT_CROUCH_UP, 1), address);  // its new slot
    ASSERT_TRUE(TickUntilRecorded(3));
    TickOnce();
    const auto& recorded = listener.Take();
    ASSERT_EQ(3u, recorded.size());
    // Traced through the requests above: C names 2, which no longer exists, and is taken as 1; B
    // names 1, which is now C's, and is taken as 0; A's address has no record, so its jump is
    // dropped; C's crouch already names its slot. Four requests therefore give three messages.
    const struct {
        int id;
        const Peer& from;
        int32_t slot;
    } expected[] = {{MSG_SV_JUMP, c, 1}, {MSG_SV_JUMP, b, 0}, {MSG_SV_CROUCH, c, 1}};
    for (size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(expected[i].id, recorded[i].id) << i;
        EXPECT_TRUE(Platform::SameEndpoint(expected[i].from.Address(), recorded[i].sender)) << i;
        EXPECT_EQ(expected[i].slot, recorded[i].packet.id) << i;
    }
}

TEST_F(ServerTest, ARequestIsItsSendersByTheAddressWhateverSlotItNames) {
    StartOnLoopback();
    Peer twice;
    Peer other;
    Admit(twice, "First join");
    Admit(other, "Other");
    // The records 0 and 2 now share one address. A named slot is kept if its record has the
    // sender's address; otherwise the request goes to the sender's latest record. So 0 stays 0 and
    // 2 stays 2, while 1, -1 and 9 all become 2.
    Admit(twice, "Second join");  // a client that joined again from the same address
    const struct {
        const char* what;
        int32_t named;
        int32_t taken;
    } cases[] = {
        {"its own first slot", 0, 0}, {"its own second slot", 2, 2},       {"another client's slot", 1, 2},
        {"no slot", -1, 2},           {"a slot beyond the records", 9, 2},
    };
    for (const auto& request : cases) {
        twice.Send(BuildPacket(PKT_JUMP, request.named), address);
    }
    ASSERT_TRUE(TickUntilRecorded(std::size(cases)));
    TickOnce();
    const auto& recorded = listener.Take();
    ASSERT_EQ(std::size(cases), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(MSG_SV_JUMP, recorded[i].id) << cases[i].what;
        EXPECT_EQ(cases[i].taken, recorded[i].packet.id) << cases[i].what;
    }
    // A ping is answered to the sender with its slot, and nobody else hears of it.
    twice.Send(BuildPacket(PKT_PING, 1), address);
    const std::optional<Packet> reply = TickUntilReceived(twice);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(Bytes(BuildPacket(PKT_PING_REPLY, 2)), Bytes(*reply));
    EXPECT_FALSE(other.TakeWaiting().has_value());
}

TEST_F(ServerTest, APacketWhoseCodedFormWouldNotFitIsRefusedAndLogged) {
    StartOnLoopback();
    Peer peer;
    Admit(peer);
    std::string text(1000, 'a');
    // Alternating letters leave no two equal neighbours, so coding by runs makes the text longer
    // instead of shorter. The plain packet can be built, and only its coded form is too large.
    for (size_t i = 0; i < text.size(); i += 2) {
        text[i] = 'b';
    }
    server->SendTo(BuildTextPacket(PKT_CHAT_RELAY, 0, text).value(), peer.Address());
    const std::string longName(400, 'n');  // runs of equal bytes code small
    // Sent right after the refused packet: if this is the first and only one to arrive, the first
    // was never sent.
    server->SendTo(BuildTextPacket(PKT_CHAT_RELAY, 0, longName).value(), peer.Address());
    std::optional<Packet> received;
    RunUntil([] {}, [&] { return (received = peer.TakeWaiting()).has_value(); });
    ASSERT_TRUE(received.has_value());
    // The 400 letters travel in a body of 404 bytes, and 404 + 12 = 416 identifies the second
    // packet.
    EXPECT_EQ(416u, received->GetBodyLength() + 12);
    EXPECT_FALSE(peer.TakeWaiting().has_value());
    EXPECT_NE(std::string::npos, ReadTextFile("Code/Debug Output/srvDebug.txt").find("type 48 not sent"));
}

TEST_F(ServerTest, AFailedSendPrintsItsErrorCode) {
    StartOnLoopback();
    server->SendTo(BuildPacket(PKT_PING_REPLY, 0), Loopback(0));  // port 0 cannot be sent to
    ASSERT_FALSE(console.GetLines().empty());
    EXPECT_TRUE(console.GetLines().back().starts_with("-Server- Error Code: "));
}

TEST_F(ServerTest, EveryFailedSendOfAFlushPrintsItsErrorCodeAndTheOthersStillGo) {
    StartOnLoopback();
    Peer before;
    Peer after;
    Admit(before);
    // Built by hand because Admit takes its address from a peer. It stands between the two
    // reachable clients, so a flush that gave up at the first failure would leave the last client
    // without its packets.
    auto unreachable = std::make_unique<ClientRecord>();
    unreachable->slot = server->GetClientCount();
    unreachable->playerIndex = unreachable->slot;
    unreachable->address = Loopback(0);  // port 0 cannot be sent to
    server->AddClient(std::move(unreachable));
    Admit(after);
    const char* const lines[] = {"one", "two", "six"};  // equal sizes: one run
    for (const char* line : lines) {
        server->GetPacketRouter()->QueueOutgoing(BuildTextPacket(PKT_CHAT_RELAY, -1, line).value());
    }
    // Three queued packets with one unreachable client make three failed sends, hence exactly
    // three new lines. Counting from here keeps earlier console output out of the check.
    const size_t linesBefore = console.GetLines().size();
    server->GetPacketRouter()->FlushOutgoing();
    const std::vector<std::string> printed = console.GetLines();
    ASSERT_EQ(linesBefore + std::size(lines), printed.size());
    for (size_t i = linesBefore; i < printed.size(); ++i) {
        EXPECT_TRUE(printed[i].starts_with("-Server- Error Code: ")) << printed[i];
    }
    for (Peer* peer : {&before, &after}) {
        // Each reachable client must get all three texts in the order they were queued.
        for (const char* line : lines) {
            std::optional<Packet> received;
            ASSERT_TRUE(RunUntil([] {}, [&] { return (received = peer->TakeWaiting()).has_value(); }));
            std::string text;
            ASSERT_TRUE(ReadTextBody(*received, text, 16));
            EXPECT_EQ(line, text);
        }
    }
}

TEST_F(ServerTest, EmptyAndCutDatagramsDoNotEndTheReceiving) {
    StartOnLoopback();
    Peer peer;
    const int slot = Admit(peer);
    peer.Send(BuildPacket(PKT_JUMP, slot), address);
    peer.SendRaw({}, address);
    peer.SendRaw(std::vector<uint8_t>(1500, 9), address);
    peer.Send(BuildPacket(PKT_CROUCH_UP, slot), address);
    // The tick that takes the first request takes the last one too.
    ASSERT_TRUE(TickUntilRecorded(1));
    // No further tick is run first, unlike in the tests above: it could pick up a crouch left
    // waiting in the socket and hide a receive loop that ended at the empty or the cut datagram.
    EXPECT_EQ((std::vector<int>{MSG_SV_JUMP, MSG_SV_CROUCH}), listener.TakeIds());
}

TEST_F(ServerTest, ASpawnPointIsPickedFromTheLevelsOrTheOriginWithoutThem) {
    // Picking works without a start; with no points added the result is the origin.
    EXPECT_EQ(Vector3(0, 0, 0), server->PickSpawnPoint());
    server->AddSpawnPoint({1, 2, 3});
    server->AddSpawnPoint({4, 5, 6});
    // Repeated picks check only that the result is one of the two points. Which one comes up, or
    // how often, is left open, so the test does not depend on chance.
    for (int i = 0; i < 20; ++i) {
        const Vector3 picked = server->PickSpawnPoint();
        EXPECT_TRUE(picked == Vector3(1, 2, 3) || picked == Vector3(4, 5, 6));
    }
}

TEST_F(ServerTest, TheServerInformationIsNameMapAddressAndCounts) {
    StartOnLoopback();
    // Both names are set after the start, so the body must be built from the current values when
    // it is asked for. Its text joins them with a hyphen, and the limit of 8 is the default.
    server->SetName("Hall");
    server->SetMapName("vask2");
    Peer peer;
    Admit(peer);
    const ServerInfoBody body = server->GetServerInfoBody();
    EXPECT_EQ("Hall-vask2", body.text);
    EXPECT_TRUE(Platform::SameEndpoint(address, body.address));
    EXPECT_EQ(1u, body.clientCount);
    EXPECT_EQ(8u, body.maxClients);
}

}  // namespace
