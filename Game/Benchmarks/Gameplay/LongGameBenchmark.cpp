// A hosted game of the intro level held for minutes, with eight clients on real UDP sockets:
// the host's own client (the game's Client, whose presence lets the boulder spawner ask for a
// boulder every 1.5 s) and seven more that join, report ready, ping as an idle client does and
// read everything that comes. Every player stands in the boulder hall, out of the boulders'
// way, so each client is sent the state of every boulder in the hall and its run.
//
// The host runs a frame loop as fast as the machine lets it, as the game's does without its
// drawing: each frame the server ticks when a tick is due (at most 120 a second) and the host's
// client reads what came. Over the first and the last window of the game it measures the
// frames and ticks a second, a tick's mean time (on the clock, and the host thread's own CPU
// time, which other programs on the machine do not lengthen), the datagrams the clients
// receive a second and the level objects, on the server and as the clients count them from
// their spawns and removals.
//
// The game lasts QUELMARVIK_LONG_GAME_SECONDS seconds (20 unless set; CTest's brief run takes
// that); the figures of a long game come from running it by hand for ten minutes, inside a
// network namespace of its own:
//   QUELMARVIK_LONG_GAME_SECONDS=600 unshare -rn sh -c 'ip link set lo up;
//       exec build/Game/Benchmarks/Gameplay/LongGameBenchmark'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Ai/EnemyThink.h"
#include "Ai/WaypointGraph.h"
#include "Graphics/ClientEntityManager.h"
#include "Network/Client.h"
#include "Network/GameObject.h"
#include "Network/NetworkTestSupport.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Platform/Clock/Clock.h"
#include "Support/AppCore.h"
#include "Support/HostedServer.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "System/Event/MessageBus.h"
#include "System/TimerManager.h"
#include "Utility/Singleton.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CLIENTS = 8;
constexpr double DEFAULT_SECONDS = 20.0;
// The game's client pings this often while it sends nothing else.
constexpr double PING_INTERVAL = 5.0;
// The share of the game each measured window covers, and its longest span.
constexpr double WINDOW_SHARE = 0.25;
constexpr double LONGEST_WINDOW = 30.0;
// Where the players stand: along the boulder hall's west wall, clear of the boulders, which
// come down the run in its east half (level-file points on the hall's steps).
constexpr float HALL_WEST = 840.0f;
constexpr float HALL_SOUTH = -6990.0f;
constexpr float HALL_STEP = 45.0f;

// The CPU time the calling thread has used.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Vector3 FromLevelFile(float x, float y, float z) {
    return {-x, z, -y};
}

double GameSeconds() {
    const char* text = std::getenv("QUELMARVIK_LONG_GAME_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : DEFAULT_SECONDS;
    return seconds > 1.0 ? seconds : DEFAULT_SECONDS;
}

// Counts the server's ticks: the server's timed callbacks run once in each.
class TickCounter : public TimerCallback {
public:
    void Call() override { ++ticks; }
    int64_t ticks = 0;
};

// One of the seven scripted clients: its socket, its slot, and what it has counted.
struct RemoteClient {
    Peer peer;
    int32_t slot = -1;
    bool ready = false;
    Clock::time_point lastPing;
    int64_t datagrams = 0;
    int64_t levelObjects = 0;  // spawns less removals of level objects
};

// What was measured over one window.
struct Window {
    double seconds = 0.0;
    double framesPerSecond = 0.0;
    double ticksPerSecond = 0.0;
    double tickMilliseconds = 0.0;
    double tickCpuMilliseconds = 0.0;
    double datagramsPerSecond = 0.0;  // received by the seven, together
    size_t levelObjects = 0;          // on the server, at the window's end
    int64_t clientLevelObjects = 0;   // as the first of the seven counts them
};

class LongGame {
public:
    LongGame() {
        InstallShippedLevel("quelmarvik.qmp", "intro.qmp");
        Singleton<EnemyRules>::Create();
        Singleton<WaypointGraph>::Create();
        server = SetUpHostedServer();
        // Not local: a client that goes silent would be dropped, so the pings count.
        server->SetMode(Server::MODE_INTERNET);
        // Under another name, so that the intro's picture sequence does not start.
        server->SetMapName("intro.qmp");
        server->Start("127.0.0.1", 0);
        auto entry = std::make_unique<TimerEntry>();
        entry->callback = &tickCounter;
        entry->repeat = true;
        Singleton<ServerTimerManager>::Get()->Add(std::move(entry));

        Singleton<ClientEntityManager>::Get();
        client = Singleton<Client>::Get();
        client->Initialize();
        client->SetPlayerName("Host");
        ServerInfo info;
        info.address = server->GetAddress();
        info.map = "intro.qmp";
        client->SetServerInfo(info);
        client->Send(BuildTextPacket(PKT_JOIN, -1, client->GetPlayerName()).value(), server->GetAddress());
        WaitFor([this] { return server->GetClientCount() == 1; });
        for (int i = 1; i < CLIENTS; ++i) {
            auto remote = std::make_unique<RemoteClient>();
            remote->peer.socket.SetReceiveBufferSize(Client::RECEIVE_BUFFER_SIZE);
            remote->peer.Send(BuildTextPacket(PKT_JOIN, -1, "Guest" + std::to_string(i)).value(), server->GetAddress());
            remotes.push_back(std::move(remote));
            WaitFor([this, i] { return server->GetClientCount() == i + 1; });
        }
        WaitFor([this] {
            return std::all_of(remotes.begin(), remotes.end(), [](const auto& remote) { return remote->ready; });
        });
        // Everyone into the boulder hall.
        for (int slot = 0; slot < CLIENTS; ++slot) {
            GameObject* player = server->GetEntityManager()->GetPlayer(slot);
            player->SetControllerPosition(FromLevelFile(HALL_WEST, HALL_SOUTH + HALL_STEP * slot, 1150.0f));
            player->SetDirection(FromLevelFile(1.0f, 0.0f, 0.0f));
        }
        reader = std::thread([this] { ReadUntilStopped(); });
    }

    ~LongGame() {
        stop = true;
        reader.join();
        remotes.clear();
        Singleton<Client>::Destroy();
        Singleton<ClientEntityManager>::Destroy();
        TearDownHostedServer();
    }

    // Plays for the seconds; the first and the last window.
    std::pair<Window, Window> Play(double seconds) {
        const double window = std::min(LONGEST_WINDOW, seconds * WINDOW_SHARE);
        const Clock::time_point start = Clock::now();
        Window first = Measure(window);
        // The middle of the game goes unmeasured.
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds - window) {
            Frame();
            SampleObjects();
        }
        Window last = Measure(window);
        return {first, last};
    }

    size_t StartObjects() const { return startObjects; }
    size_t FewestObjects() const { return fewestObjects; }
    size_t MostObjects() const { return mostObjects; }
    int64_t ClientsInTheGame() const { return server->GetClientCount(); }

private:
    // One frame of the host: the server's tick when one is due, then the host's client.
    void Frame() {
        server->Tick();
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
        client->Update();
    }

    void WaitFor(const std::function<bool()>& condition) {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
        while (!condition() && Clock::now() < until) {
            Frame();
            ReadAll();
            Platform::SleepMilliseconds(1);
        }
    }

    Window Measure(double seconds) {
        const int64_t ticksBefore = tickCounter.ticks;
        const int64_t datagramsBefore = Datagrams();
        int64_t frames = 0;
        double tickSeconds = 0.0;
        double tickCpuSeconds = 0.0;
        const Clock::time_point start = Clock::now();
        double elapsed = 0.0;
        while (elapsed < seconds) {
            const int64_t ticks = tickCounter.ticks;
            const Clock::time_point before = Clock::now();
            const double cpuBefore = ThreadCpuSeconds();
            Frame();
            const double cpuAfter = ThreadCpuSeconds();
            const Clock::time_point after = Clock::now();
            if (tickCounter.ticks != ticks) {
                tickSeconds += std::chrono::duration<double>(after - before).count();
                tickCpuSeconds += cpuAfter - cpuBefore;
            }
            ++frames;
            SampleObjects();
            elapsed = std::chrono::duration<double>(after - start).count();
        }
        Window window;
        window.seconds = elapsed;
        window.framesPerSecond = static_cast<double>(frames) / elapsed;
        const int64_t ticks = tickCounter.ticks - ticksBefore;
        window.ticksPerSecond = static_cast<double>(ticks) / elapsed;
        window.tickMilliseconds = ticks > 0 ? 1000.0 * tickSeconds / static_cast<double>(ticks) : 0.0;
        window.tickCpuMilliseconds = ticks > 0 ? 1000.0 * tickCpuSeconds / static_cast<double>(ticks) : 0.0;
        window.datagramsPerSecond = static_cast<double>(Datagrams() - datagramsBefore) / elapsed;
        window.levelObjects = server->GetEntityManager()->GetMapObjects().size();
        {
            const std::lock_guard<std::mutex> lock(remoteMutex);
            window.clientLevelObjects = remotes.front()->levelObjects;
        }
        return window;
    }

    void SampleObjects() {
        const size_t objects = server->GetEntityManager()->GetMapObjects().size();
        if (startObjects == 0) {
            startObjects = objects;
            fewestObjects = objects;
        }
        fewestObjects = std::min(fewestObjects, objects);
        mostObjects = std::max(mostObjects, objects);
    }

    int64_t Datagrams() {
        const std::lock_guard<std::mutex> lock(remoteMutex);
        int64_t sum = 0;
        for (const auto& remote : remotes) {
            sum += remote->datagrams;
        }
        return sum;
    }

    // The seven clients, each as the game's client would be: everything that came is read, the
    // world is counted, and a ping goes when one is due.
    void ReadUntilStopped() {
        while (!stop) {
            ReadAll();
            Platform::SleepMilliseconds(1);
        }
    }

    void ReadAll() {
        const std::lock_guard<std::mutex> lock(remoteMutex);
        const Clock::time_point now = Clock::now();
        for (const auto& remote : remotes) {
            while (const std::optional<Packet> packet = remote->peer.TakeWaiting()) {
                ++remote->datagrams;
                Apply(*remote, *packet);
            }
            if (remote->ready && std::chrono::duration<double>(now - remote->lastPing).count() >= PING_INTERVAL) {
                remote->peer.Send(BuildPacket(PKT_PING, remote->slot), server->GetAddress());
                remote->lastPing = now;
            }
        }
    }

    void Apply(RemoteClient& remote, const Packet& packet) {
        SpawnBody spawn;
        RemovalBody removal;
        if (packet.type == PKT_WELCOME && remote.slot < 0) {
            remote.slot = packet.id;
            remote.peer.Send(BuildPacket(PKT_CLIENT_READY, remote.slot), server->GetAddress());
        } else if (packet.type == PKT_ENTER_GAME) {
            remote.ready = true;
            remote.lastPing = Clock::now();
        } else if ((packet.type == PKT_OBJECT_SPAWN || packet.type == PKT_SPAWN) && ReadSpawnBody(packet, spawn) &&
                   spawn.kind == GameObject::KIND_LEVEL_OBJECT) {
            ++remote.levelObjects;
        } else if (packet.type == PKT_REMOVE && ReadRemovalBody(packet, removal) &&
                   removal.kind == GameObject::KIND_LEVEL_OBJECT) {
            --remote.levelObjects;
        }
    }

    Server* server = nullptr;
    Client* client = nullptr;
    TickCounter tickCounter;
    std::mutex remoteMutex;
    std::vector<std::unique_ptr<RemoteClient>> remotes;
    std::atomic<bool> stop{false};
    std::thread reader;
    size_t startObjects = 0;
    size_t fewestObjects = 0;
    size_t mostObjects = 0;
};

void Report(benchmark::State& state, const char* name, const Window& window) {
    const std::string prefix = name;
    state.counters[prefix + "_fps"] = window.framesPerSecond;
    state.counters[prefix + "_ticks_per_s"] = window.ticksPerSecond;
    state.counters[prefix + "_tick_ms"] = window.tickMilliseconds;
    state.counters[prefix + "_tick_cpu_ms"] = window.tickCpuMilliseconds;
    state.counters[prefix + "_client_datagrams_per_s"] = window.datagramsPerSecond;
    state.counters[prefix + "_level_objects"] = static_cast<double>(window.levelObjects);
    std::printf(
        "%-5s %5.1f s: %9.0f frames/s, %6.1f ticks/s, %.3f ms a tick, %8.0f datagrams/s to the clients, "
        "%zu level objects (%lld as a client counts them)\n",
        name, window.seconds, window.framesPerSecond, window.ticksPerSecond, window.tickMilliseconds,
        window.datagramsPerSecond, window.levelObjects, static_cast<long long>(window.clientLevelObjects));
}

void BM_IntroHostedForLongWithEightClients(benchmark::State& state) {
    const double seconds = GameSeconds();
    for (auto _ : state) {
        TemporaryWorkingDirectory directory;
        ScopedAppCore app;
        LongGame game;
        const Clock::time_point start = Clock::now();
        const auto [first, last] = game.Play(seconds);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        Report(state, "start", first);
        Report(state, "end", last);
        state.counters["fps_end_to_start"] = last.framesPerSecond / first.framesPerSecond;
        state.counters["ticks_end_to_start"] = last.ticksPerSecond / first.ticksPerSecond;
        state.counters["fewest_level_objects"] = static_cast<double>(game.FewestObjects());
        state.counters["most_level_objects"] = static_cast<double>(game.MostObjects());
        state.counters["clients"] = static_cast<double>(game.ClientsInTheGame());
        std::printf(
            "%.0f s with %lld clients: level objects %zu at the start, %zu to %zu throughout; frames %.3f and "
            "ticks %.3f of the start's rate at the end\n",
            seconds, static_cast<long long>(game.ClientsInTheGame()), game.StartObjects(), game.FewestObjects(),
            game.MostObjects(), last.framesPerSecond / first.framesPerSecond,
            last.ticksPerSecond / first.ticksPerSecond);
    }
}
BENCHMARK(BM_IntroHostedForLongWithEightClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
