// The thinking of the intro level's enemies, its four Banshees and the Boss, in one server tick
// of a hosted game with one player standing in the Banshees' caves: the Banshees see the player,
// crawl to it and strike, the Boss patrols its arena. The rest of each tick (physics, the
// players, the other objects, the removal pass) runs outside the timed part.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "Ai/EnemyThink.h"
#include "Ai/WaypointGraph.h"
#include "Graphics/Map.h"
#include "Network/NetworkTestSupport.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Network/ServerPacketRouter.h"
#include "Platform/Clock/Clock.h"
#include "Support/AppCore.h"
#include "Support/HostedServer.h"
#include "Support/TestSupport.h"
#include "System/SystemHandler.h"
#include "Utility/Timer.h"

namespace {

constexpr float TICK_STEP = 1.0f / 120.0f;
// The player goes round the caves, two seconds at each of their waypoints (engine space), so
// that the Banshees see it, lose it and plan their ways anew.
const Vector3 CAVE_STOPS[] = {
    {-1024.0f, 1084.0f, 5184.0f}, {-1536.0f, 1084.0f, 5184.0f}, {-1536.0f, 1084.0f, 4864.0f},
    {-1536.0f, 1084.0f, 4544.0f}, {-1024.0f, 1084.0f, 4544.0f}, {-512.0f, 1084.0f, 4544.0f},
    {-512.0f, 1084.0f, 4864.0f},  {-512.0f, 1084.0f, 5184.0f},
};
constexpr int TICKS_PER_STOP = 240;

class IntroGame {
public:
    IntroGame() {
        // Under another name, so that the intro's picture sequence does not start.
        InstallShippedLevel("quelmarvik.qmp", "intro.qmp");
        Singleton<EnemyRules>::Create();
        Singleton<WaypointGraph>::Create();
        server = SetUpHostedServer();
        server->SetMode(Server::MODE_LOCAL);
        server->SetMapName("intro.qmp");
        server->Start("127.0.0.1", 0);
        peer.Send(BuildTextPacket(PKT_JOIN, -1, "Hunted").value(), server->GetAddress());
        while (server->GetClientCount() < 1) {
            Platform::SleepMilliseconds(9);
            server->Tick();
            Drain();
        }
    }

    ~IntroGame() { TearDownHostedServer(); }

    // One tick; returns the seconds the enemies took to think.
    double Tick() {
        ServerEntityManager& manager = *server->GetEntityManager();
        server->SetTickStep(TICK_STEP);
        server->GetTimer()->Tick();
        server->GetSystemHandler()->UpdateAll();
        // The player stays alive and hunted.
        if (ticks++ % TICKS_PER_STOP == 0) {
            Player().SetControllerPosition(CAVE_STOPS[nextStop]);
            nextStop = (nextStop + 1) % (sizeof(CAVE_STOPS) / sizeof(CAVE_STOPS[0]));
        }
        Player().SetHealth(GameObject::DEFAULT_HEALTH);
        UpdateAll(manager.GetPlayers());
        const auto start = std::chrono::steady_clock::now();
        UpdateAll(manager.GetEnemies());
        const auto end = std::chrono::steady_clock::now();
        UpdateAll(manager.GetProjectiles());
        UpdateAll(manager.GetMapObjects());
        manager.ProcessRemovals();
        manager.BroadcastStates();
        server->GetPacketRouter()->FlushOutgoing();
        server->SetTickStep(0.0f);
        Drain();
        return std::chrono::duration<double>(end - start).count();
    }

    size_t EnemyCount() const { return server->GetEntityManager()->GetEnemies().size(); }
    // How many enemies are not standing idle: Banshees on the hunt, the Boss on its way.
    size_t Hunting() const {
        size_t count = 0;
        for (const std::unique_ptr<GameObject>& enemy : server->GetEntityManager()->GetEnemies()) {
            count += enemy->GetAnimation() != "Nothing" ? 1 : 0;
        }
        return count;
    }

private:
    GameObject& Player() const { return *server->GetEntityManager()->GetPlayer(0); }

    // As the entity manager's update does it: each object, then the queue of the flagged.
    void UpdateAll(const std::vector<std::unique_ptr<GameObject>>& list) const {
        ServerEntityManager& manager = *server->GetEntityManager();
        for (size_t i = 0; i < list.size(); ++i) {
            list[i]->Update();
            if (list[i]->IsFlaggedForRemoval()) {
                manager.QueueRemoval(*list[i]);
            }
        }
    }

    void Drain() {
        while (peer.TakeWaiting()) {
        }
    }

    Server* server = nullptr;
    Peer peer;
    int64_t ticks = 0;
    size_t nextStop = 0;
};

struct IntroWorld {
    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    IntroGame game;
};

void BM_EnemyThinkIntroLevel(benchmark::State& state) {
    static IntroWorld world;
    for (auto _ : state) {
        state.SetIterationTime(world.game.Tick());
    }
    state.counters["enemies"] = static_cast<double>(world.game.EnemyCount());
    state.counters["hunting"] = static_cast<double>(world.game.Hunting());
}
BENCHMARK(BM_EnemyThinkIntroLevel)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
