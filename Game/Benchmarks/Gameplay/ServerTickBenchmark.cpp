// One full server tick of a hosted game on "vask2.qmp": joined clients on loopback, 200 level
// objects besides their players, the clients' players walking and turning. A tick receives the
// clients' requests, steps the physics, runs every behaviour and sends each client the state of
// every object its player may see.
//
// The whole tick is timed with both send paths in turn: the one-thread path that makes one call
// per datagram, and the sending threads with segmented runs. After a switch of path one tick
// goes untimed, so each path is timed in its own rhythm, with its sending threads running, as a
// server keeps them through a game. The clients read through the game's own sockets, which take
// a segmented run in one read where the kernel offers it. Before timing, the set-up checks that
// both paths bring every client the same datagrams, byte for byte and in the same order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Ai/EnemyThink.h"
#include "Ai/WaypointGraph.h"
#include "Graphics/EntityLoader.h"
#include "Graphics/Map.h"
#include "Network/NetworkTestSupport.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Network/ServerPacketRouter.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Net/BatchSender.h"
#include "Support/AppCore.h"
#include "Support/HostedServer.h"
#include "Support/TestSupport.h"
#include "System/Event/MessageBus.h"
#include "System/SystemHandler.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

constexpr size_t OBJECTS = 200;

// The send path as it was: one thread, one call per datagram.
const Platform::BatchSender::Settings ONE_THREAD_PATH{1, false};
const Platform::BatchSender::Settings THREADED_PATH{};

// Level objects that move: drifting cubes, vases that fall and settle, torches in the air.
const char* const PROPS[] = {"quelmarvik_FloatingCube", "quelmarvik_Vase1", "quelmarvik_torch"};

// The rooms and the atrium of the level, in level-file units: where the props are put.
struct Area {
    float minX, minY, maxX, maxY;
};
const Area AREAS[] = {
    {-480, 1320, 480, 1880},   {-480, -1880, 480, -1320}, {1320, -480, 1880, 480},
    {-1880, -480, -1320, 480}, {160, -600, 600, 600},     {-600, -600, -160, 600},
};

using Datagrams = std::vector<std::vector<uint8_t>>;

class HostedGame {
public:
    explicit HostedGame(int clients) : clients(clients) {
        InstallShippedLevel("vask2.qmp", "vask2.qmp");
        Singleton<EnemyRules>::Create();
        Singleton<WaypointGraph>::Create();
        server = SetUpHostedServer();
        server->SetMode(Server::MODE_INTERNET);
        server->SetMapName("vask2.qmp");
        server->Start("127.0.0.1", 0);
        server->SetMaxClients(clients);
        AddProps();
        for (int i = 0; i < clients; ++i) {
            peers.push_back(std::make_unique<Peer>());
            // Room for a whole tick's states, so nothing is dropped while the peers wait.
            peers.back()->socket.SetReceiveBufferSize(INT_MAX);
            peers.back()->Send(BuildTextPacket(PKT_JOIN, -1, "Player" + std::to_string(i)).value(),
                               server->GetAddress());
        }
        while (server->GetClientCount() < clients) {
            Tick();
        }
        // Everyone walks, and the players spread out for a few seconds first.
        for (int i = 0; i < clients; ++i) {
            Send(i, BuildPacket(PKT_FORWARD_DOWN, i));
        }
        for (int i = 0; i < 150; ++i) {
            Steer(i);
            Tick();
        }
        deliveryError = CheckDelivery();
    }

    ~HostedGame() { TearDownHostedServer(); }

    int GetClients() const { return clients; }

    // Waits out the tick interval, then times one tick sent by the path; the clients' traffic
    // is read and written outside it. The tick after a switch of path is made first, untimed.
    double TimedTick(int iteration, const Platform::BatchSender::Settings& path) {
        if (server->GetSendSettings() != path) {
            server->SetSendSettings(path);
            Tick();
        }
        Steer(iteration);
        for (;;) {
            Platform::SleepMilliseconds(1);
            const double before = server->GetTimer()->GetTotalTime();
            const auto start = std::chrono::steady_clock::now();
            server->Tick();
            const auto end = std::chrono::steady_clock::now();
            if (server->GetTimer()->GetTotalTime() != before) {
                received += Drain();
                return std::chrono::duration<double>(end - start).count();
            }
        }
    }

    // The steps of one tick made one by one and timed apart, without the wait for the tick
    // interval: each at the tick step of 120 ticks a second. Adds each part's seconds to
    // the totals.
    void PartedTick(double parts[4]) {
        server->SetSendSettings(THREADED_PATH);
        server->SetTickStep(1.0f / 120.0f);
        server->GetTimer()->Tick();
        ServerPacketRouter& router = *server->GetPacketRouter();
        ServerEntityManager& manager = *server->GetEntityManager();
        const auto t0 = std::chrono::steady_clock::now();
        router.ProcessIncoming();
        server->GetMessageBus()->Dispatch();
        server->GetSystemHandler()->UpdateAll();
        const auto t1 = std::chrono::steady_clock::now();
        manager.Update();
        const auto t2 = std::chrono::steady_clock::now();
        manager.BroadcastStates();
        const auto t3 = std::chrono::steady_clock::now();
        router.FlushOutgoing();
        const auto t4 = std::chrono::steady_clock::now();
        server->SetTickStep(0.0f);
        parts[0] += std::chrono::duration<double>(t1 - t0).count();
        parts[1] += std::chrono::duration<double>(t2 - t1).count();
        parts[2] += std::chrono::duration<double>(t3 - t2).count();
        parts[3] += std::chrono::duration<double>(t4 - t3).count();
        received += Drain();
    }

    size_t ObjectCount() const {
        const ServerEntityManager& manager = *server->GetEntityManager();
        return manager.GetPlayers().size() + manager.GetEnemies().size() + manager.GetMapObjects().size() +
               manager.GetProjectiles().size();
    }

    // The datagrams the clients received in the ticks timed.
    size_t received = 0;
    // Empty when both paths brought every client the same datagrams.
    std::string deliveryError;

private:
    void AddProps() {
        ServerEntityManager& manager = *server->GetEntityManager();
        for (size_t i = 0; manager.GetMapObjects().size() < OBJECTS; ++i) {
            const Area& area = AREAS[i % (sizeof(AREAS) / sizeof(AREAS[0]))];
            const float u = static_cast<float>((i * 37) % 100) / 100.0f;
            const float v = static_cast<float>((i * 61) % 100) / 100.0f;
            const float x = area.minX + (area.maxX - area.minX) * u;
            const float y = area.minY + (area.maxY - area.minY) * v;
            const std::string entity = std::string("{ \"origin\" \"") + std::to_string(static_cast<int>(x)) + " " +
                                       std::to_string(static_cast<int>(y)) + " 100\" \"classname\" \"" +
                                       PROPS[i % (sizeof(PROPS) / sizeof(PROPS[0]))] + "\" }";
            Map::ForEachEntity(entity, [](std::string classname, std::string text) {
                Singleton<EntityLoader>::Get()->Load(std::move(classname), std::move(text));
            });
        }
    }

    // Every client's datagrams of one flush of the world's states, sent by the path.
    std::vector<Datagrams> FlushStates(const Platform::BatchSender::Settings& path) {
        server->SetSendSettings(path);
        server->GetEntityManager()->BroadcastStates();
        server->GetPacketRouter()->FlushOutgoing();
        std::vector<Datagrams> byClient(peers.size());
        // Loopback hands a datagram over within its send; a quiet spell ends the wait all the
        // same should the kernel defer one.
        constexpr auto QUIET = std::chrono::milliseconds(50);
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quietSince < QUIET) {
            for (size_t i = 0; i < peers.size(); ++i) {
                uint8_t buffer[2048];
                Platform::SocketAddress from;
                const Platform::ReceiveResult result = peers[i]->socket.ReceiveFrom(buffer, sizeof(buffer), from);
                if (result.status == Platform::ReceiveStatus::DATAGRAM) {
                    byClient[i].emplace_back(buffer, buffer + result.length);
                    quietSince = std::chrono::steady_clock::now();
                }
            }
        }
        return byClient;
    }

    // Both paths send the same world (nothing runs between the two flushes); each client must
    // get the same datagrams from both, each one a whole packet with the client's slot.
    std::string CheckDelivery() {
        Drain();
        const std::vector<Datagrams> oneThread = FlushStates(ONE_THREAD_PATH);
        const std::vector<Datagrams> threaded = FlushStates(THREADED_PATH);
        for (size_t i = 0; i < peers.size(); ++i) {
            if (oneThread[i].empty()) {
                return "client " + std::to_string(i) + " received no state";
            }
            if (oneThread[i] != threaded[i]) {
                return "client " + std::to_string(i) + " received other datagrams from the threaded path";
            }
            for (const std::vector<uint8_t>& datagram : threaded[i]) {
                const std::unique_ptr<Packet> packet = PacketRouter::DecodeDatagram(datagram);
                if (packet == nullptr || packet->type != PKT_STATE || packet->id != static_cast<int32_t>(i)) {
                    return "client " + std::to_string(i) + " received a datagram that is not its state packet";
                }
            }
        }
        return std::string();
    }

    void Tick() {
        Platform::SleepMilliseconds(9);
        server->Tick();
        Drain();
    }

    // Each client turns now and then, as a player looks round.
    void Steer(int iteration) {
        for (int i = 0; i < clients; ++i) {
            if ((iteration + i) % 8 == 0) {
                Send(i, BuildValuePacket(PKT_MOUSE_X, i, 40 + 10 * (i % 5)));
            }
        }
    }

    void Send(int client, const Packet& packet) {
        peers[static_cast<size_t>(client)]->Send(packet, server->GetAddress());
    }

    // Reads what the clients were sent; gives the number of datagrams.
    size_t Drain() {
        size_t count = 0;
        for (const std::unique_ptr<Peer>& peer : peers) {
            while (peer->TakeWaiting()) {
                ++count;
            }
        }
        return count;
    }

    int clients;
    Server* server = nullptr;
    std::vector<std::unique_ptr<Peer>> peers;
};

// The managers of a game hosted anew are made afresh, as in a run of the program of its own.
struct NewRun {
    NewRun() { SingletonRun::Begin(); }
};

// A hosted game and what it stands on.
struct HostedWorld {
    explicit HostedWorld(int clients) : game(clients) {}
    NewRun run;
    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    HostedGame game;
};

// The game is hosted on first use with the number of clients and kept for every benchmark that
// asks for as many; another number hosts it anew. It ends with the program.
HostedGame& World(int clients) {
    static std::unique_ptr<HostedWorld> world;
    if (world == nullptr || world->game.GetClients() != clients) {
        world.reset();
        world = std::make_unique<HostedWorld>(clients);
    }
    return world->game;
}

// The whole tick with the one-thread path and the threaded path in turn; the time reported is
// the threaded path's, the counters give both and their ratio.
void BM_ServerTick(benchmark::State& state, int clients) {
    HostedGame& game = World(clients);
    if (!game.deliveryError.empty()) {
        state.SkipWithError(game.deliveryError.c_str());
        return;
    }
    int iteration = 0;
    double oneThreadSeconds = 0.0;
    double threadedSeconds = 0.0;
    const size_t receivedBefore = game.received;
    for (auto _ : state) {
        oneThreadSeconds += game.TimedTick(iteration, ONE_THREAD_PATH);
        const double threaded = game.TimedTick(iteration, THREADED_PATH);
        threadedSeconds += threaded;
        state.SetIterationTime(threaded);
        ++iteration;
    }
    const double ticks = static_cast<double>(std::max(iteration, 1));
    state.counters["objects"] = static_cast<double>(game.ObjectCount());
    state.counters["datagrams_per_tick"] = static_cast<double>(game.received - receivedBefore) / (2.0 * ticks);
    state.counters["one_thread_ms"] = oneThreadSeconds * 1000.0 / ticks;
    state.counters["threaded_ms"] = threadedSeconds * 1000.0 / ticks;
    state.counters["ratio"] = oneThreadSeconds > 0.0 ? threadedSeconds / oneThreadSeconds : 0.0;
}
BENCHMARK_CAPTURE(BM_ServerTick, 16Clients200Objects, 16)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same tick in its parts, on the threaded path: the physics step and request handlers, the
// behaviours, building and queueing the state packets, and the flush that sends them (where
// the datagrams' own cost lies: one per visible object per client).
void BM_ServerTickParts(benchmark::State& state) {
    HostedGame& game = World(16);
    double parts[4] = {0.0, 0.0, 0.0, 0.0};
    const size_t receivedBefore = game.received;
    int64_t ticks = 0;
    for (auto _ : state) {
        double before[4] = {parts[0], parts[1], parts[2], parts[3]};
        game.PartedTick(parts);
        state.SetIterationTime((parts[0] - before[0]) + (parts[1] - before[1]) + (parts[2] - before[2]) +
                               (parts[3] - before[3]));
        ++ticks;
    }
    const double perTick = 1000.0 / static_cast<double>(std::max<int64_t>(ticks, 1));
    state.counters["physics_requests_ms"] = parts[0] * perTick;
    state.counters["behaviours_ms"] = parts[1] * perTick;
    state.counters["states_ms"] = parts[2] * perTick;
    state.counters["flush_ms"] = parts[3] * perTick;
    state.counters["datagrams_per_tick"] =
        static_cast<double>(game.received - receivedBefore) / static_cast<double>(std::max<int64_t>(ticks, 1));
}
BENCHMARK(BM_ServerTickParts)->UseManualTime()->Unit(benchmark::kMillisecond);

// One client: the threads have nothing to share, and the path must cost no more than the old.
BENCHMARK_CAPTURE(BM_ServerTick, 1Client200Objects, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
