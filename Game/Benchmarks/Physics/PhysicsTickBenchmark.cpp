// One server tick of physics on a hosted level: 16 box controllers walking (gravity and a
// controller move each, as the player states do) and the scene step of five times the tick,
// with 200 dynamic bodies on a cooked level of 20,000 triangles.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Network/GameObject.h"
#include "Network/Server.h"
#include "Physics/Physics.h"
#include "Physics/PhysicsObject.h"
#include "Platform/Physics/PhysicsSdk.h"
#include "Utility/Singleton.h"

namespace {

constexpr float TICK = 1.0f / 120.0f;
constexpr int GRID = 100;       // 100 x 100 faces of four corners: 20,000 triangles
constexpr float CELL = 100.0f;  // a level 10,000 units across
constexpr int CONTROLLERS = 16;
constexpr int BODIES = 200;
constexpr float WALK_SPEED = 450.0f;

class LevelHolder : public PhysicsObject {};

float TerrainHeight(float x, float z) {
    return 40.0f * std::sin(x / 700.0f) * std::cos(z / 900.0f);
}

// The hosted level, its objects and the players' headings.
class TickScene {
public:
    // Builds the scene and runs it for the given number of ticks.
    explicit TickScene(int warmUpTicks) {
        Singleton<Server>::Get()->SetTickStep(TICK);
        physics = std::make_unique<Physics>();
        physics->Initialize();
        CookTerrain();
        for (int i = 0; i < BODIES; ++i) {
            auto body = std::make_unique<GameObject>();
            body->SetKind(GameObject::KIND_LEVEL_OBJECT);
            const float x = -1000.0f + 140.0f * static_cast<float>(i % 15);
            const float z = -1000.0f + 140.0f * static_cast<float>(i / 15);
            const Vector3 position(x, TerrainHeight(x, z) + 100.0f + 10.0f * static_cast<float>(i % 7), z);
            if (i % 2 == 0) {
                physics->CreateSphere(*body, position, 20.0f, 1.0f, true, true, true);
            } else {
                physics->CreateBox(*body, position, Vector3(40.0f, 40.0f, 40.0f), 1.0f, true, true, true);
            }
            bodies.push_back(std::move(body));
        }
        for (int i = 0; i < CONTROLLERS; ++i) {
            auto player = std::make_unique<GameObject>();
            const float angle = 2.0f * PI * static_cast<float>(i) / CONTROLLERS;
            const float x = 1500.0f * std::cos(angle);
            const float z = 1500.0f * std::sin(angle);
            physics->CreateController(*player, Vector3(x, TerrainHeight(x, z) + 60.0f, z), Vector3(20.0f, 50.0f, 20.0f),
                                      1.0f, true, true, true);
            headings.push_back(angle);
            players.push_back(std::move(player));
        }
        for (int i = 0; i < warmUpTicks; ++i) {
            Tick();
        }
    }

    ~TickScene() {
        for (auto& body : bodies) {
            physics->ReleaseObject(*body);
        }
        for (auto& player : players) {
            physics->ReleaseObject(*player);
        }
        physics->ReleaseObject(level);
    }

    // What the physics does in one server tick: each player walks (turning slowly, so they
    // cross the terrain's slopes and meet the bodies), then the scene steps.
    void Tick() {
        MovePlayers();
        physics->Update();
    }

    void MovePlayers() {
        for (size_t i = 0; i < players.size(); ++i) {
            headings[i] += 0.01f;
            const Vector3 step(std::cos(headings[i]) * WALK_SPEED * TICK, 0.0f,
                               std::sin(headings[i]) * WALK_SPEED * TICK);
            players[i]->ApplyGravity(TICK);
            players[i]->MoveController(step, TICK);
        }
    }

    void StepScene() { physics->Update(); }

    void WakeBodies() {
        for (auto& body : bodies) {
            body->WakeUp();
        }
    }

    size_t AwakeBodies() const {
        size_t awake = 0;
        for (const auto& body : bodies) {
            awake += body->GetActor() != nullptr && !body->GetActor()->IsSleeping() ? 1 : 0;
        }
        return awake;
    }

private:
    void CookTerrain() {
        std::vector<Vector3> vertices;
        for (int row = 0; row <= GRID; ++row) {
            for (int column = 0; column <= GRID; ++column) {
                const float x = (static_cast<float>(column) - GRID / 2.0f) * CELL;
                const float z = (static_cast<float>(row) - GRID / 2.0f) * CELL;
                vertices.push_back(Vector3(x, TerrainHeight(x, z), z));
            }
        }
        // Each face is given as the level gives it: a fan of triples over its four corners,
        // the last two of which repeat a corner and are left out by the cooking.
        std::vector<int> indices;
        for (int row = 0; row < GRID; ++row) {
            for (int column = 0; column < GRID; ++column) {
                const int c[4] = {row * (GRID + 1) + column, row * (GRID + 1) + column + 1,
                                  (row + 1) * (GRID + 1) + column + 1, (row + 1) * (GRID + 1) + column};
                for (int i = 0; i < 4; ++i) {
                    indices.insert(indices.end(), {c[0], c[(i + 1) % 4], c[(i + 2) % 4]});
                }
            }
        }
        physics->CookLevelMesh(level, vertices.data(), static_cast<uint32_t>(vertices.size()), indices);
    }

    std::unique_ptr<Physics> physics;
    LevelHolder level;
    std::vector<std::unique_ptr<GameObject>> bodies;
    std::vector<std::unique_ptr<GameObject>> players;
    std::vector<float> headings;
};

// Bodies left to come to rest and sleep, as most of a level's props are.
// The steady-state benchmarks each build their scene once, on first use, and keep it for all
// their runs: 600 ticks (25 s of scene time) let the dropped bodies land first.
constexpr int WARM_UP_TICKS = 600;

void BM_ServerTickPhysicsSettled(benchmark::State& state) {
    static TickScene scene(WARM_UP_TICKS);
    for (auto _ : state) {
        scene.Tick();
    }
    state.counters["awake_bodies"] = static_cast<double>(scene.AwakeBodies());
}
BENCHMARK(BM_ServerTickPhysicsSettled)->Unit(benchmark::kMillisecond);

// Every body kept awake: the solver works on all 200 and their contacts each sub-step.
void BM_ServerTickPhysicsAwake(benchmark::State& state) {
    static TickScene scene(WARM_UP_TICKS);
    for (auto _ : state) {
        scene.WakeBodies();
        scene.Tick();
    }
    state.counters["awake_bodies"] = static_cast<double>(scene.AwakeBodies());
}
BENCHMARK(BM_ServerTickPhysicsAwake)->Unit(benchmark::kMillisecond);

// The two halves of the awake tick: the 16 controller moves, and the scene step.
void BM_ServerTickControllerMoves(benchmark::State& state) {
    static TickScene scene(WARM_UP_TICKS);
    for (auto _ : state) {
        scene.MovePlayers();
    }
}
BENCHMARK(BM_ServerTickControllerMoves)->Unit(benchmark::kMillisecond);

void BM_ServerTickSceneStepAwake(benchmark::State& state) {
    static TickScene scene(WARM_UP_TICKS);
    for (auto _ : state) {
        scene.WakeBodies();
        scene.StepScene();
    }
}
BENCHMARK(BM_ServerTickSceneStepAwake)->Unit(benchmark::kMillisecond);

// The first ticks after the bodies are dropped: falling, landing and piling up.
void BM_ServerTickPhysicsFalling(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<TickScene>(0);
        state.ResumeTiming();
        for (int i = 0; i < 120; ++i) {
            scene->Tick();
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["ticks"] = 120;
}
BENCHMARK(BM_ServerTickPhysicsFalling)->Unit(benchmark::kMillisecond);

}  // namespace
