// One whole frame of the level alone, as the game draws it at 1024 x 768 on this machine's GL
// (Mesa's software renderer headless): the intro level and the default level from their first
// player starts, at each quality setting on the effect path and on the fixed-function path;
// beside them an empty frame (clear and present). The software renderer draws on threads of its
// own: the time is the frame's, "process_cpu_ms" the work of every thread for it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "Graphics/Camera.h"
#include "Graphics/Graphics.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/TextureManager.h"
#include "Interface/Font/FontManager.h"
#include "Interface/Interface.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

namespace fs = std::filesystem;

struct Start {
    const char* level;
    Vector3 origin;  // the level's first info_player_start, in level-file units
    Vector3 facing;  // where the player looks from it, in level-file units
};

// The intro level's cell, looking north to its passage; the default level's north room,
// looking down its corridor to the atrium.
const Start STARTS[] = {
    {"quelmarvik.qmp", {-1024, -8320, 1032}, {0, 1, 0}},
    {"vask2.qmp", {-256, 1600, 8}, {0.16f, -1, 0}},
};

// The player stands on its start; the camera sits at the camera's eye height above it.
constexpr float STANDING_HEIGHT = 50.0f;

struct Quality {
    int parallax, specular, normal;
};
const Quality QUALITIES[] = {{0, 0, 0}, {0, 0, 1}, {1, 1, 1}};

// The CPU time of the whole process, every thread: the software renderer draws on threads of
// its own, so this is the frame's work however busy the machine is.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Vector3 FileToEngine(const Vector3& p) {
    return {-p.x, p.z, -p.y};
}

// The program's drawing systems in a run-time tree of their own, started as the App starts
// them, with the level loaded and the camera on the player start.
class FrameScene {
public:
    FrameScene(const Start& start, const Quality& quality) {
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        SingletonRun::Begin();
        fs::create_directories("Art Assets/Maps");
        fs::create_directories("Code/Debug Output");
        fs::create_directory_symlink(GameDirectory() / "Art Assets" / "Textures", "Art Assets/Textures");
        fs::create_directory_symlink(GameDirectory() / "Code" / "Shaders", "Code/Shaders");
        fs::copy_file(GameDirectory() / "Art Assets" / "Maps" / start.level, fs::path("Art Assets/Maps") / "level.qmp");
        core = std::make_unique<ScopedAppCore>();
        Application* app = Singleton<Application>::Get();
        app->UseDefaultSettings();
        app->SetSetting(Application::WIDTHSAVED, 1024);
        app->SetSetting(Application::HEIGHTSAVED, 768);
        app->SetSetting(Application::PARALLAX_MAPPING, quality.parallax);
        app->SetSetting(Application::SPECULAR_MAPPING, quality.specular);
        app->SetSetting(Application::NORMAL_MAPPING, quality.normal);
        Singleton<TextureManager>::Create();
        Singleton<Graphics>::Create();
        Singleton<ShaderManager>::Create();
        Singleton<FontManager>::Create();
        Singleton<LightManager>::Create();
        Singleton<Map>::Create();
        Singleton<TextureManager>::Get()->Start();
        graphics = Singleton<Graphics>::Get();
        graphics->Start();
        Singleton<ShaderManager>::Get()->Start();
        Singleton<FontManager>::Get()->Start();
        loaded = Singleton<Map>::Get()->LoadMap("level.qmp");
        ViewParameters& view = graphics->GetCamera()->GetViewParameters();
        const Vector3 eye = FileToEngine(start.origin) + Vector3(0.0f, STANDING_HEIGHT + Camera::EYE_HEIGHT, 0.0f);
        view.SetEye(eye);
        view.SetLookAt(eye + FileToEngine(start.facing));
        view.ComputeFrustumPlanes();
    }

    ~FrameScene() {
        Singleton<Map>::Destroy();
        Singleton<LightManager>::Destroy();
        Singleton<FontManager>::Destroy();
        Singleton<ShaderManager>::Destroy();
        Singleton<Graphics>::Destroy();
        Singleton<TextureManager>::Destroy();
        Singleton<Interface>::Destroy();
        core.reset();
        Singleton<DebugOutput>::Destroy();
    }

    bool IsReady() const { return loaded && graphics->GetDevice() != nullptr; }
    Graphics& GetGraphics() { return *graphics; }

private:
    TemporaryWorkingDirectory directory;
    std::unique_ptr<ScopedAppCore> core;
    Graphics* graphics = nullptr;
    bool loaded = false;
};

// Arguments: the start, the quality, the render path.
void BM_LevelFrame(benchmark::State& state) {
    const Start& start = STARTS[state.range(0)];
    FrameScene scene(start, QUALITIES[state.range(1)]);
    if (!scene.IsReady()) {
        state.SkipWithError("the level or the device could not be made");
        return;
    }
    Graphics& graphics = scene.GetGraphics();
    graphics.SetRenderPath(static_cast<int>(state.range(2)));
    // The first frames load the textures on first use.
    for (int i = 0; i < 3; ++i) {
        graphics.Update();
    }
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        graphics.Update();
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    state.counters["process_cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
    state.counters["triangles"] = graphics.GetTriangleCount();
    state.SetLabel(std::string(start.level) + (state.range(2) == 0 ? " effects" : " fixed function") + " quality " +
                   std::to_string(state.range(1)));
}

// The frame with no level: what clearing and presenting cost.
void BM_EmptyFrame(benchmark::State& state) {
    FrameScene scene(STARTS[0], QUALITIES[0]);
    Singleton<Map>::Get()->Unload();
    Graphics& graphics = scene.GetGraphics();
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        graphics.Update();
    }
    state.counters["process_cpu_ms"] =
        (ProcessCpuSeconds() - cpuBefore) * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LevelFrame)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {Graphics::SHADER_PATH}})
    ->ArgsProduct({{0, 1}, {0}, {Graphics::FIXED_PATH}})
    ->ArgNames({"level", "quality", "path"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
