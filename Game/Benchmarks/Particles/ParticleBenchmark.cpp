// A frame of particles on the real device, headless, in the game's window size: 50 orbit
// emitters round 50 moving shots with 40 live particles each, 2,000 in all, updated, drawn and
// shown. The update alone and the empty frame (clear and show) are measured beside it. The
// CPU column is the game's thread; the time column adds the software rasteriser's threads,
// which fill the sprites' pixels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "Graphics/ClientEntity.h"
#include "Graphics/Graphics.h"
#include "Graphics/ParticleManager.h"
#include "Graphics/TextureManager.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

constexpr int EMITTERS = 50;
constexpr size_t PARTICLES_EACH = 40;
constexpr float FRAME_TIME = 1.0f / 60.0f;

class ParticleScene {
public:
    ParticleScene() {
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        Application* app = Singleton<Application>::Get();
        app->UseDefaultSettings();
        Singleton<TextureManager>::Create();
        Singleton<Graphics>::Create();
        Singleton<TextureManager>::Get()->Start();
        Singleton<Graphics>::Get()->Start();
        particles = std::make_unique<ParticleManager>();
        for (int i = 0; i < EMITTERS; ++i) {
            shots.push_back(std::make_unique<ClientEntity>(ClientEntity::KIND_PROJECTILE, Vector3()));
            particles->CreateOrbitEmitter({}, 0xFF000000 | static_cast<Color>(std::rand() & 0xFFFFFF), 30.0f,
                                          shots.back().get());
        }
        // The first update bursts; from then on the emitters are kept at their 40 each.
        particles->Update(FRAME_TIME);
        Gfx::Device* device = Device();
        device->SetTransform(Gfx::TS_VIEW, MatrixLookAtLH({0.0f, 0.0f, -600.0f}, {}, {0.0f, 1.0f, 0.0f}));
        device->SetTransform(Gfx::TS_PROJECTION, MatrixPerspectiveFovLH(PI / 3.0f, 4.0f / 3.0f, 1.0f, 5000.0f));
    }

    ~ParticleScene() {
        particles.reset();
        Singleton<Graphics>::Destroy();
        Singleton<TextureManager>::Destroy();
    }

    // The shots fly on their circles; every emitter keeps its 40 particles (outside the timing).
    void Prepare() {
        ++frame;
        for (size_t i = 0; i < shots.size(); ++i) {
            const float angle = 0.01f * static_cast<float>(frame) + 0.125f * static_cast<float>(i);
            shots[i]->SetPosition(
                {250.0f * std::cos(angle), 150.0f * std::sin(angle * 1.3f), 100.0f * std::sin(angle)});
        }
        for (const std::unique_ptr<ParticleEmitter>& emitter : particles->GetEmitters()) {
            while (emitter->GetParticles().size() < PARTICLES_EACH) {
                emitter->Spawn();
            }
            while (emitter->GetParticles().size() > PARTICLES_EACH) {
                emitter->GetParticles().pop_back();
            }
        }
    }

    void Frame(bool withParticles) {
        Gfx::Device* device = Device();
        if (withParticles) {
            particles->Update(FRAME_TIME);
        }
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        if (withParticles) {
            particles->Render();
        }
        device->EndScene();
        device->Present();
    }

    void UpdateOnly() { particles->Update(FRAME_TIME); }

    size_t ParticleCount() const { return particles->GetParticleCount(); }
    size_t EmitterCount() const { return particles->GetEmitters().size(); }

private:
    static Gfx::Device* Device() { return Singleton<Graphics>::Get()->GetDevice(); }

    std::vector<std::unique_ptr<ClientEntity>> shots;
    std::unique_ptr<ParticleManager> particles;
    int64_t frame = 0;
};

struct ParticleWorld {
    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    ParticleScene scene;
};

ParticleWorld& World() {
    static ParticleWorld world;
    return world;
}

void BM_ParticleFrame50Emitters2000Particles(benchmark::State& state) {
    ParticleScene& scene = World().scene;
    size_t drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Prepare();
        drawn = scene.ParticleCount();
        state.ResumeTiming();
        scene.Frame(true);
    }
    state.counters["particles"] = static_cast<double>(drawn);
    state.counters["emitters"] = static_cast<double>(scene.EmitterCount());
}
BENCHMARK(BM_ParticleFrame50Emitters2000Particles)->Unit(benchmark::kMillisecond);

// The update alone: the orbits' callbacks and every particle's step, age, color and size.
void BM_ParticleUpdate2000Particles(benchmark::State& state) {
    ParticleScene& scene = World().scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Prepare();
        state.ResumeTiming();
        scene.UpdateOnly();
    }
}
BENCHMARK(BM_ParticleUpdate2000Particles)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state) {
    ParticleScene& scene = World().scene;
    for (auto _ : state) {
        scene.Frame(false);
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
