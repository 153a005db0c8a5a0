// Every client's replica lists stay in step with the server's lists through joins, leaves and
// shots fired while others wait for their world: scripted clients that replicate by the
// protocol's rules (append on a spawn, close the gap on a removal, move down with a departure
// below) and the game's own client with its Client Entity Manager, on loopback.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Gameplay/GameplayFixture.h"
#include "Graphics/ClientEntityManager.h"
#include "Network/Client.h"
#include "Network/ClientRecord.h"
#include "Network/NetworkManager.h"
#include "Network/ServerPacketRouter.h"
#include "System/Event/MessageBus.h"
#include "Utility/Singleton.h"

namespace {

constexpr size_t KIND_COUNT = 4;
using Lists = std::array<std::vector<std::string>, KIND_COUNT>;

// The last packet of every flush a step ends with.
const char* const END_OF_STEP = "end of step";

// A scripted client's replicas: the names of each kind's list, and its client id.
struct Replica {
    Lists lists;
    int32_t clientId = -1;

    void Apply(const Packet& packet) {
        SpawnBody spawn;
        RemovalBody removal;
        if (packet.type == PKT_WELCOME) {
            clientId = packet.id;
        } else if ((packet.type == PKT_OBJECT_SPAWN || packet.type == PKT_SPAWN) && ReadSpawnBody(packet, spawn)) {
            lists[spawn.kind].push_back(spawn.name);
        } else if (packet.type == PKT_REMOVE && ReadRemovalBody(packet, removal)) {
            std::vector<std::string>& list = lists[removal.kind];
            if (removal.index < list.size()) {
                list.erase(list.begin() + removal.index);
            }
            if (removal.kind == GameObject::KIND_PLAYER && static_cast<int32_t>(removal.index) < clientId) {
                --clientId;
            }
        }
    }
};

class ReplicaLists : public GameplayTest {
protected:
    struct ScriptedClient {
        explicit ScriptedClient(std::string name) : name(std::move(name)) {}
        std::string name;
        Player player;
        Replica replica;
        size_t applied = 0;
        bool waitsForWorld = true;
    };

    void SetUp() override {
        GameplayTest::SetUp();
        InstallLevel("vask2.qmp", "vask2.qmp");
        Host("vask2.qmp");
        client = Singleton<Client>::Get();
        client->Initialize();
        ASSERT_NE(nullptr, client->GetPacketRouter());
        client->SetPlayerName("Own");
        ServerInfo info;
        info.address = server->GetAddress();
        info.map = "vask2.qmp";
        client->SetServerInfo(info);
        entities = Singleton<ClientEntityManager>::Get();
    }

    void TearDown() override {
        Singleton<Client>::Destroy();
        Singleton<ClientEntityManager>::Destroy();
        GameplayTest::TearDown();
    }

    // A scripted client joins and waits for its world.
    void JoinWaiting(ScriptedClient& scripted) {
        JoinWithoutReady(scripted.player, scripted.name);
        scripted.waitsForWorld = true;
        ApplyReceived(scripted);
    }
    // Applies what the client has received so far, in order; true when the step's marker was
    // among it.
    static bool ApplyReceived(ScriptedClient& scripted) {
        const std::vector<Packet>& received = scripted.player.received;
        while (scripted.applied < received.size()) {
            const Packet& packet = received[scripted.applied++];
            scripted.replica.Apply(packet);
            std::string text;
            if (packet.type == PKT_CHAT_RELAY && ReadTextBody(packet, text, PACKET_NAME_CAPACITY) &&
                text == END_OF_STEP) {
                return true;
            }
        }
        return false;
    }
    // It reports ready with the id it knows.
    void Ready(ScriptedClient& scripted) {
        SendAs(scripted, BuildPacket(PKT_CLIENT_READY, 0));
        scripted.waitsForWorld = false;
    }
    void Enter(ScriptedClient& scripted) {
        JoinWaiting(scripted);
        Ready(scripted);
    }
    void Cast(ScriptedClient& scripted, float pitch) { SendAs(scripted, BuildFloatPacket(PKT_CAST, 0, pitch)); }
    void Leave(ScriptedClient& scripted) {
        SendAs(scripted, BuildPacket(PKT_SERVER_CLOSED, 0));
        std::erase(clients, &scripted);
    }
    // Sends a request with the header id the client knows, as the game's client does.
    void SendAs(ScriptedClient& scripted, Packet packet) {
        packet.id = scripted.replica.clientId;
        scripted.player.peer.Send(packet, server->GetAddress());
    }

    // The game's own client sends its join; its frames run only in Sync.
    void JoinOwnClient() {
        client->Send(BuildTextPacket(PKT_JOIN, -1, client->GetPlayerName()).value(), server->GetAddress());
    }
    void Frame() {
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
        client->Update();
    }

    // The server's lists by kind, as names in index order.
    Lists ServerLists() const {
        Lists lists;
        const std::vector<std::unique_ptr<GameObject>>* byKind[KIND_COUNT] = {
            &Manager().GetPlayers(), &Manager().GetEnemies(), &Manager().GetMapObjects(), &Manager().GetProjectiles()};
        for (size_t kind = 0; kind < KIND_COUNT; ++kind) {
            for (const std::unique_ptr<GameObject>& object : *byKind[kind]) {
                lists[kind].push_back(object->GetName());
            }
        }
        return lists;
    }

    Lists OwnClientLists() const {
        Lists lists;
        for (uint32_t kind = 0; kind < KIND_COUNT; ++kind) {
            for (int i = 0; static_cast<size_t>(i) < entities->GetCount(kind); ++i) {
                lists[kind].push_back(entities->GetEntity(kind, i)->GetName());
            }
        }
        return lists;
    }

    int32_t SlotOf(const Platform::SocketAddress& address) const {
        for (int slot = 0; const ClientRecord* record = server->GetClient(slot); ++slot) {
            if (Platform::SameEndpoint(record->address, address)) {
                return slot;
            }
        }
        return -1;
    }

    // A few ticks, then a last flush closed by a marker that each scripted client reads up to,
    // applying everything in the order it came; the game's client runs frames until it is in
    // step (it acts on what it received one frame later).
    void Sync(int ticks = 3) {
        for (int i = 0; i < ticks; ++i) {
            Tick();
            for (int frame = 0; frame < 2; ++frame) {
                Frame();
            }
        }
        QueueForAllClients(BuildTextPacket(PKT_CHAT_RELAY, -1, END_OF_STEP).value());
        server->GetPacketRouter()->FlushOutgoing();
        for (ScriptedClient* scripted : clients) {
            ASSERT_TRUE(RunUntil([this, scripted] { Collect(scripted->player); },
                                 [scripted] { return ApplyReceived(*scripted); }))
                << scripted->name;
        }
    }

    // Every client that has its world holds the server's lists entry by entry; one that waits
    // holds nothing yet; every client's id is its slot.
    void ExpectInStep(const std::string& step) {
        Sync();
        const Lists expected = ServerLists();
        for (const ScriptedClient* scripted : clients) {
            const Lists lists = scripted->waitsForWorld ? Lists{} : expected;
            EXPECT_EQ(lists, scripted->replica.lists) << step << ": " << scripted->name;
            EXPECT_EQ(SlotOf(scripted->player.peer.Address()), scripted->replica.clientId)
                << step << ": " << scripted->name;
        }
        if (ownClientJoined) {
            Platform::SocketAddress own;
            ASSERT_TRUE(client->GetMainSocketAddress(own));
            const int32_t slot = SlotOf(Loopback(Platform::GetPort(own)));
            EXPECT_TRUE(RunUntil([this] { Frame(); }, [&] { return OwnClientLists() == ServerLists(); }, 1000))
                << step << ": the game's client";
            EXPECT_EQ(slot, client->GetClientId()) << step;
            EXPECT_EQ(static_cast<uint32_t>(slot), client->GetOwnPlayerIndex()) << step;
            ASSERT_NE(nullptr, Singleton<ClientEntityManager>::Get()->GetOwnPlayer()) << step;
            EXPECT_EQ("Own", Singleton<ClientEntityManager>::Get()->GetOwnPlayer()->GetName()) << step;
        }
    }

    size_t ProjectileCount() const { return Manager().GetProjectiles().size(); }

    Client* client = nullptr;
    ClientEntityManager* entities = nullptr;
    std::vector<ScriptedClient*> clients;
    bool ownClientJoined = false;
};

TEST_F(ReplicaLists, EveryClientHoldsTheServersListsThroughJoinsLeavesAndShots) {
    ScriptedClient a("A");
    ScriptedClient b("B");
    ScriptedClient c("C");
    ScriptedClient d("D");
    clients = {&a};
    Enter(a);
    ExpectInStep("A in the world");

    JoinOwnClient();
    ownClientJoined = true;
    ExpectInStep("the game's own client joined");

    clients.push_back(&b);
    JoinWaiting(b);
    Cast(a, 0.5f);
    ExpectInStep("A shoots while B waits for its world");
    ASSERT_GT(ProjectileCount(), 0u);

    clients.push_back(&c);
    JoinWaiting(c);
    Cast(a, 1.0f);
    ExpectInStep("C joins while B waits");

    Ready(b);
    Cast(a, 0.0f);
    ExpectInStep("B gets its world while A shoots and C waits");

    // A holds slot 0: everyone above it moves down, C while it waits.
    Leave(a);
    ExpectInStep("A left while C waits");

    Ready(c);
    ExpectInStep("C gets its world with the number it had before A left");

    clients.push_back(&d);
    JoinWaiting(d);
    Cast(b, 0.25f);
    Cast(c, 0.75f);
    ExpectInStep("shots during D's join");
    // In one tick: a shot before D's ready (in its world), one after it (news to it).
    Cast(b, 0.1f);
    Ready(d);
    Cast(c, 0.5f);
    ExpectInStep("D gets its world in the tick of two shots");

    Leave(b);
    ExpectInStep("B left");
}

TEST_F(ReplicaLists, TheGamesClientLeavesAGameItJoinedAndTheOthersKeepTheServersLists) {
    ScriptedClient a("A");
    ScriptedClient b("B");
    clients = {&a};
    Enter(a);
    // This program plays in a game that it does not host.
    NetworkManager* network = Singleton<NetworkManager>::Get();
    network->SetHosting(false);
    JoinOwnClient();
    ownClientJoined = true;
    clients.push_back(&b);
    Enter(b);
    Cast(b, 0.5f);
    ExpectInStep("A, the game's client and B in the world");
    ASSERT_EQ(3, server->GetClientCount());

    network->OnCloseGame(ValueMessage(0));
    ownClientJoined = false;
    ASSERT_TRUE(TickUntil([this] { return server->GetClientCount() == 2; }));
    ExpectInStep("the game's client left");
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), ServerLists()[GameObject::KIND_PLAYER]);
    EXPECT_EQ(Lists{}, OwnClientLists());
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(ReplicaLists, AClientWaitingForItsWorldWhenSlotZeroLeavesPlaysOn) {
    ScriptedClient a("A");
    clients = {&a};
    Enter(a);
    Sync();
    // The game's client is welcomed to slot 1 but runs no frame before A, in slot 0, leaves.
    JoinOwnClient();
    ASSERT_TRUE(TickUntil([this] { return server->GetClientCount() == 2; }));
    Leave(a);
    ASSERT_TRUE(TickUntil([this] { return server->GetClientCount() == 1; }));
    ownClientJoined = true;
    // Its ready still names slot 1; the server knows it by its address.
    ExpectInStep("the game's client has its world");
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_TRUE(client->IsInGame());

    client->RunAction(1, true);
    GameObject* player = Manager().GetPlayer(0);
    ASSERT_NE(nullptr, player);
    ASSERT_TRUE(TickUntil([player] { return player->HasState(GameObject::STATE_FORWARD); }, 50));
}

}  // namespace
