// The model table's load at start (target: all 39 models in under 2 s) and one frame's pose
// and skin of the Boss, the largest skinned mesh (target: under 1 ms).
//
//   build/Game/Benchmarks/Models/ModelBenchmark

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "Graphics/AnimatedModel.h"
#include "Graphics/ModelManager.h"
#include "Graphics/TextureManager.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "Utility/Singleton.h"

namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;

// A working directory that sees the generated "Art Assets", with the App's core and a Texture
// Manager for the models' texture keys.
class ModelWorld {
public:
    ModelWorld() {
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        Singleton<TextureManager>::Create();
    }
    ~ModelWorld() { Singleton<TextureManager>::Destroy(); }

private:
    TemporaryWorkingDirectory directory;
    ScopedAppCore core;
};

void BM_LoadTheModelTable(benchmark::State& state) {
    ModelWorld world;
    for (auto _ : state) {
        ModelManager models;
        models.Start();
        benchmark::DoNotOptimize(models.GetModel("BossWalk"));
        models.Stop();
    }
}
BENCHMARK(BM_LoadTheModelTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PoseAndSkinTheBossForOneFrame(benchmark::State& state) {
    ModelWorld world;
    AnimatedModel boss(nullptr, true);
    boss.Load("Art Assets/Models/Boss/Walk.x");
    float time = 0.0f;
    for (auto _ : state) {
        time += FRAME_TIME;
        boss.Animate(time);
        benchmark::DoNotOptimize(boss.GetBoneMatrices().data());
    }
    state.counters["vertices"] = static_cast<double>(boss.GetFirstSkinnedContainer()->skinnedMesh->GetNumVertices());
    state.counters["bones"] = static_cast<double>(boss.GetMaxBoneCount());
}
BENCHMARK(BM_PoseAndSkinTheBossForOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
