// What a model draw hands its effect and the device, read back from the frame: a probe effect in
// place of the model effects writes the parameter a test picks into the colour it draws (values
// of 0 to 255 as the bytes of a pixel), and the pixels a draw covers give its world matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Graphics/AnimatedModel.h"
#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/StaticModel.h"
#include "GraphicsFixture.h"
#include "LightSlotParameters.h"
#include "Models/ModelFixtures.h"
#include "Utility/Timer.h"

namespace {

namespace fs = std::filesystem;

// 128 x 128 pixels over 64 x 64 world units, centred on the draw position: two pixels a unit.
constexpr int FRAME_SIZE = 128;
constexpr float VIEW_UNITS = 64.0f;
constexpr float PIXELS_PER_UNIT = FRAME_SIZE / VIEW_UNITS;
const Vector3 POSITION{20.0f, 30.0f, 40.0f};
const ColorValue WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// What the probe shows, one parameter (or three) in the red, green and blue of what it draws;
// positions are shown divided by 255, so whole coordinates come back as bytes.
enum Shown : int {
    INTENSITIES_0_TO_2,
    INTENSITY_3_AND_ALPHAS_0_1,
    COLOR_0,
    COLOR_1,
    COLOR_2,
    COLOR_3,
    ALPHAS_2_3,
    POSITION_0,
    POSITION_1,
    POSITION_2,
    POSITION_3,
    CENTER,
    TIMES,
    COLOR_MASK,
};

const std::string PROBE = R"(
parameter float4x4 ModelViewProj
parameter float4x4 ModelWorld
parameter int show
parameter float4 colorMask
parameter float systemTime
parameter float sinTime
parameter float4 center
)" + LIGHT_SLOT_PARAMETERS +
                          R"(vertex Place
void main() { gl_Position = vec4(inPosition.xyz, 1.0) * ModelWorld * ModelViewProj; }
end
fragment Show
out vec4 color;
vec3 Shown() {
    switch (show) {
    case 0: return vec3(lightIntensity0, lightIntensity1, lightIntensity2);
    case 1: return vec3(lightIntensity3, lightColor0.a, lightColor1.a);
    case 2: return lightColor0.rgb;
    case 3: return lightColor1.rgb;
    case 4: return lightColor2.rgb;
    case 5: return lightColor3.rgb;
    case 6: return vec3(lightColor2.a, lightColor3.a, 0.0);
    case 7: return lightPos0.xyz / 255.0;
    case 8: return lightPos1.xyz / 255.0;
    case 9: return lightPos2.xyz / 255.0;
    case 10: return lightPos3.xyz / 255.0;
    case 11: return center.xyz / 255.0;
    case 12: return vec3(systemTime, sinTime, 0.0);
    default: return colorMask.rgb;
    }
}
void main() { color = vec4(Shown(), colorMask.a); }
end
technique Probe
pass Only
state ZEnable false
state CullMode None
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
programs Place Show
)";

// The effects the keys of these tests draw with: "Projectile" and "Grenade" share one, an
// "ExplosionShell" has its own, and any other key takes the current model effect.
const char* const PROBED_EFFECTS[] = {"BulletShader", "ExplosionShellShader"};

uint8_t Red(uint32_t pixel) {
    return static_cast<uint8_t>(pixel >> 16);
}
uint8_t Green(uint32_t pixel) {
    return static_cast<uint8_t>(pixel >> 8);
}
uint8_t Blue(uint32_t pixel) {
    return static_cast<uint8_t>(pixel);
}

// Within one step of a byte's rounding.
void ExpectPixelNear(uint32_t expected, uint32_t actual, const std::string& what) {
    EXPECT_NEAR(Red(expected), Red(actual), 1) << what << ": 0x" << std::hex << actual;
    EXPECT_NEAR(Green(expected), Green(actual), 1) << what << ": 0x" << std::hex << actual;
    EXPECT_NEAR(Blue(expected), Blue(actual), 1) << what << ": 0x" << std::hex << actual;
}

uint32_t Bytes(float r, float g, float b) {
    const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// The pixels a draw covered, as a rectangle in world units about the draw position (x to the
// right, y up).
struct Extent {
    float left;
    float bottom;
    float right;
    float top;
};

void PrintTo(const Extent& e, std::ostream* os) {
    *os << "(" << e.left << ", " << e.bottom << ") to (" << e.right << ", " << e.top << ")";
}

bool operator==(const Extent& a, const Extent& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

class ModelDrawingRules : public GraphicsFixture {
protected:
    void PrepareDirectory() override {
        GraphicsFixture::PrepareDirectory();
        fs::create_directories("Code/Debug Output");
        fs::copy(GameDirectory() / "Code" / "Shaders", "Code/Shaders", fs::copy_options::recursive);
        fs::create_directory("probe");
        WriteTextFile("probe/ModelProbe.fx", PROBE);
        WriteTextFile("panel.x", PanelModelText());
        WriteTextFile("arm.x", ArmModelText());
        WriteTextFile("bare-arm.x", ArmWithoutTexturesText());
    }

    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, FRAME_SIZE);
        app.SetSetting(Application::HEIGHTSAVED, FRAME_SIZE);
    }

    void SetUp() override {
        GraphicsFixture::SetUp();
        ASSERT_NE(nullptr, graphics->GetDevice());
        Singleton<ShaderManager>::Create();
        shaders = Singleton<ShaderManager>::Get();
        shaders->Start();
        shaders->Register(shaders->GetCurrentModelEffect(), "probe/ModelProbe.fx", std::make_unique<ModelShader>());
        for (const char* effect : PROBED_EFFECTS) {
            shaders->Register(effect, "probe/ModelProbe.fx", std::make_unique<ModelShader>());
        }
        for (const char* key : {"Torch", "Projectile", "ExplosionShell"}) {
            ASSERT_NE(nullptr, Probe(key)) << key;
        }
        Singleton<LightManager>::Create();
        Gfx::Device* device = graphics->GetDevice();
        panel = std::make_unique<StaticModel>();
        panel->Load("panel.x", device);
        ASSERT_NE(nullptr, panel->GetMesh());
        arm = std::make_unique<AnimatedModel>(device, true);
        arm->Load("arm.x");
        bareArm = std::make_unique<AnimatedModel>(device, true);
        bareArm->Load("bare-arm.x");
        for (AnimatedModel* animated : {arm.get(), bareArm.get()}) {
            ASSERT_NE(nullptr, animated->GetFirstSkinnedContainer());
            animated->Animate(0.0f);  // the bind pose
        }
        // The draw position at the middle of the frame.
        const Matrix view = MatrixTranslation(-POSITION.x, -POSITION.y, 0.0f);
        const Matrix projection = MatrixOrthoLH(VIEW_UNITS, VIEW_UNITS, 0.0f, 100.0f);
        shaders->SetMatrixOnAll(ShaderManager::MODEL_VIEW_PROJECTION, MatrixMultiply(view, projection));
        device->SetTransform(Gfx::TS_VIEW, view);
        device->SetTransform(Gfx::TS_PROJECTION, projection);
        Singleton<Application>::Get()->GetTimer()->TickBy(0.4);
    }

    void TearDown() override {
        // The meshes go before the device.
        panel.reset();
        arm.reset();
        bareArm.reset();
        Singleton<LightManager>::Destroy();
        Singleton<ShaderManager>::Destroy();
        GraphicsFixture::TearDown();
    }

    Gfx::Effect* Probe(const std::string& key) const {
        const Shader* shader = shaders->GetShaderForModel(key);
        return shader != nullptr ? shader->GetEffect() : nullptr;
    }

    // A frame in which each draw runs inside a pass of the probe of its key, as the entity
    // drawing runs them; blending off at the start, as the frame's states leave it.
    std::vector<uint32_t> DrawFrame(const std::vector<std::pair<std::string, std::function<void()>>>& draws) {
        Gfx::Device* device = graphics->GetDevice();
        device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        graphics->SetTriangleCount(0);
        for (const auto& [key, draw] : draws) {
            const Shader* shader = shaders->GetShaderForModel(key);
            device->SetVertexDeclaration(shader->GetDeclaration());
            Gfx::Effect* effect = shader->GetEffect();
            effect->SetTechnique(shader->GetTechnique());
            uint32_t passes = 0;
            effect->Begin(passes, 0);
            effect->BeginPass(0);
            draw();
            effect->EndPass();
            effect->End();
        }
        device->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadBack(width, height);
    }

    // The middle pixel of a frame of one effect draw of the model, showing the parameter.
    uint32_t Show(Model& model, const std::string& key, Shown shown, const ColorValue& color = WHITE) {
        Probe(key)->SetInt("show", shown);
        return DrawFrame({{key, [&] { DrawWithEffect(model, key, 1.0f, color); }}})[Middle()];
    }

    static void DrawWithEffect(Model& model, const std::string& key, float scale, const ColorValue& color) {
        if (auto* animated = dynamic_cast<AnimatedModel*>(&model)) {
            animated->Draw(POSITION, nullptr, key, scale, color);
        } else {
            static_cast<StaticModel&>(model).Draw(POSITION, nullptr, key, scale, color);
        }
    }

    // A frame of one fixed-function draw, each pixel it covers white.
    std::vector<uint32_t> DrawFixedFrame(Model& model, float scale) {
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        graphics->SetTriangleCount(0);
        device->SetVertexDeclaration(shaders->GetModelShader()->GetDeclaration());
        device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
        device->SetRenderState(Gfx::RS_ZENABLE, 0);
        device->SetRenderState(Gfx::RS_LIGHTING, 0);
        device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
        device->SetTextureStageState(0, Gfx::TSS_COLOROP, Gfx::TOP_SELECTARG1);
        device->SetTextureStageState(0, Gfx::TSS_COLORARG1, Gfx::TA_DIFFUSE);
        if (auto* animated = dynamic_cast<AnimatedModel*>(&model)) {
            animated->DrawFixed(POSITION, nullptr, "Torch", scale);
        } else {
            static_cast<StaticModel&>(model).DrawFixed(POSITION, nullptr, "Torch", scale, WHITE);
        }
        device->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadBack(width, height);
    }

    static size_t Middle() { return static_cast<size_t>(FRAME_SIZE / 2) * FRAME_SIZE + FRAME_SIZE / 2; }

    // The rectangle the drawn pixels fill; all zero for an empty frame.
    static Extent Covered(const std::vector<uint32_t>& frame) {
        int left = FRAME_SIZE;
        int right = -1;
        int top = FRAME_SIZE;
        int bottom = -1;
        for (int row = 0; row < FRAME_SIZE; ++row) {
            for (int column = 0; column < FRAME_SIZE; ++column) {
                if (frame[static_cast<size_t>(row) * FRAME_SIZE + static_cast<size_t>(column)] != 0) {
                    left = std::min(left, column);
                    right = std::max(right, column);
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                }
            }
        }
        if (right < 0) {
            return {0, 0, 0, 0};
        }
        const auto units = [](int pixels) { return static_cast<float>(pixels - FRAME_SIZE / 2) / PIXELS_PER_UNIT; };
        return {units(left), -units(bottom + 1), units(right + 1), -units(top)};
    }

    ShaderManager* shaders = nullptr;
    // Centred on (6, 6, 0) at the model scale; the arm on (3, 12, 0).
    std::unique_ptr<StaticModel> panel;
    std::unique_ptr<AnimatedModel> arm;
    std::unique_ptr<AnimatedModel> bareArm;  // its one material "Unused"
};

struct LightSlotCase {
    const char* name;
    std::vector<std::pair<Vector3, Color>> lights;  // position and colour
    uint32_t shown[POSITION_3 + 1];                 // by what the probe shows
};

// The slots' values before the draw: each position its own, full intensity, white.
const Vector4 EARLIER_POSITIONS[] = {{70, 80, 90, 1}, {100, 110, 120, 1}, {130, 140, 150, 1}, {160, 170, 180, 1}};

const LightSlotCase LIGHT_SLOT_CASES[] = {
    {"TwoLights",
     {{{25, 35, 45}, 0x80405060}, {{21, 31, 41}, 0xFF102030}},
     {0xFFFF00, 0x00FF80, 0x102030, 0x405060, 0, 0, 0, 0x151F29, 0x19232D, 0x828C96, 0xA0AAB4}},
    {"NoLight", {}, {0, 0, 0, 0, 0, 0, 0, 0x46505A, 0x646E78, 0x828C96, 0xA0AAB4}},
    {"FiveLights",
     {{{60, 30, 40}, 0xFFFFFFFF},
      {{24, 30, 40}, 0x40000004},
      {{21, 30, 40}, 0xFF000001},
      {{23, 30, 40}, 0x30000003},
      {{22, 30, 40}, 0x20000002}},
     {0xFFFFFF, 0xFFFF20, 0x000001, 0x000002, 0x000003, 0x000004, 0x304000, 0x151E28, 0x161E28, 0x171E28, 0x181E28}},
};

TEST_F(ModelDrawingRules, TheNearestFourLightsFillTheSlotsAtFullIntensityAndEmptySlotsGoDarkWhereTheyWere) {
    for (const LightSlotCase& c : LIGHT_SLOT_CASES) {
        SCOPED_TRACE(c.name);
        Singleton<LightManager>::Get()->RemoveAllLights();
        for (const auto& [position, color] : c.lights) {
            auto light = std::make_unique<Light>();
            light->SetPosition(position);
            light->SetColor(color);
            light->SetIntensity(0.3f);  // a light's own intensity does not reach the slots
            Singleton<LightManager>::Get()->AddLight(std::move(light), LightManager::MAP_LIGHTS);
        }
        Gfx::Effect* probe = Probe("Torch");
        for (int slot = 0; slot < 4; ++slot) {
            const std::string index = std::to_string(slot);
            probe->SetVector("lightPos" + index, EARLIER_POSITIONS[slot]);
            probe->SetFloat("lightIntensity" + index, 1.0f);
            probe->SetVector("lightColor" + index, {1, 1, 1, 1});
        }
        for (int shown = INTENSITIES_0_TO_2; shown <= POSITION_3; ++shown) {
            ExpectPixelNear(c.shown[shown], Show(*panel, "Torch", static_cast<Shown>(shown)),
                            "shown " + std::to_string(shown));
        }
    }
}

struct DrawParameterCase {
    const char* name;
    bool animated;
    const char* key;
    Vector3 center;
    bool setsTime;
};

// A static model's "center" is its bounding centre at the draw position, an animated model's
// the position itself; of the static draws only a shot's sets the time.
const DrawParameterCase DRAW_PARAMETER_CASES[] = {
    {"StaticGrenade", false, "Grenade", {26, 36, 40}, false},
    {"StaticProjectile", false, "Projectile", {26, 36, 40}, true},
    {"StaticTorch", false, "Torch", {26, 36, 40}, false},
    {"AnimatedGrenade", true, "Grenade", {20, 30, 40}, true},
    {"AnimatedTorch", true, "Torch", {20, 30, 40}, true},
};

TEST_F(ModelDrawingRules, ADrawSetsTheCentreTheColourAndOnlyWhereItsKindSaysTheTime) {
    const double t = Singleton<Application>::Get()->GetTimer()->GetTimeSinceStart();
    constexpr float EARLIER_TIME = 0.2f;
    const ColorValue color{0.2f, 0.4f, 0.6f, 1.0f};
    for (const DrawParameterCase& c : DRAW_PARAMETER_CASES) {
        SCOPED_TRACE(c.name);
        Model& model = c.animated ? static_cast<Model&>(*arm) : *panel;
        ExpectPixelNear(Bytes(c.center.x / 255, c.center.y / 255, c.center.z / 255), Show(model, c.key, CENTER),
                        "center");
        Probe(c.key)->SetFloat("systemTime", EARLIER_TIME);
        const float time = c.setsTime ? static_cast<float>(t) : EARLIER_TIME;
        ExpectPixelNear(Bytes(time, std::fabs(std::sin(static_cast<float>(t))), 0), Show(model, c.key, TIMES),
                        "systemTime and sinTime");
        ExpectPixelNear(Bytes(0.2f, 0.4f, 0.6f), Show(model, c.key, COLOR_MASK, color), "colorMask");
    }
}

TEST_F(ModelDrawingRules, AnExplosionShellLeavesBlendingOnForWhatIsDrawnAfterItInThePass) {
    const struct {
        const char* key;
        uint32_t after;
    } cases[] = {
        {"ExplosionShell", Bytes(0.5f, 0.0f, 0.5f)},  // half the blue over the red
        {"Grenade", 0x0000FF},
        {"Torch", 0x0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Gfx::Effect* probe = Probe(c.key);
        probe->SetInt("show", COLOR_MASK);
        const std::vector<uint32_t> frame = DrawFrame({{c.key, [&] {
                                                            DrawWithEffect(*panel, c.key, 1.0f, {1, 0, 0, 1});
                                                            // Over it in the same pass: a blue at half alpha.
                                                            probe->SetVector("colorMask", {0, 0, 1, 0.5f});
                                                            probe->CommitChanges();
                                                            panel->GetMesh()->DrawSubset(0);
                                                        }}});
        ExpectPixelNear(c.after, frame[Middle()], "drawn after the model");
    }
}

enum DrawnModel { PANEL, ARM, BARE_ARM };

struct CoverageCase {
    const char* name;
    DrawnModel model;
    bool fixed;
    float scale;
    Vector3 offset;
    Extent covered;
};

// The panel's 2 x 2 file units and the arm's 1 x 2 at six times their size and the scale, each
// moved by its centre (and, drawn with effects, by the offset) to the position.
const CoverageCase COVERAGE_CASES[] = {
    {"PanelWithEffectAtHalf", PANEL, false, 0.5f, {}, {-6, -6, 0, 0}},
    {"PanelWithEffectAtTwice", PANEL, false, 2.0f, {}, {-6, -6, 18, 18}},
    {"PanelFixedIgnoresTheScale", PANEL, true, 0.5f, {}, {-6, -6, 6, 6}},
    {"ArmWithEffectAtHalf", ARM, false, 0.5f, {}, {-3, -9, 0, -3}},
    {"ArmFixedAtHalf", ARM, true, 0.5f, {}, {-3, -9, 0, -3}},
    {"ArmWithEffectTakesTheOffset", ARM, false, 1.0f, {2, -3, -5}, {-5, -3, 1, 9}},
    {"ArmFixedLeavesTheOffset", ARM, true, 1.0f, {2, -3, -5}, {-3, -6, 3, 6}},
    {"UnusedMaterialsWithEffectDrawNothing", BARE_ARM, false, 1.0f, {}, {0, 0, 0, 0}},
    {"UnusedMaterialsFixedDrawEverySubset", BARE_ARM, true, 1.0f, {}, {-3, -6, 3, 6}},
};

TEST_F(ModelDrawingRules, EachPathDrawsAtItsScaleAndOffsetAndCountsTheFacesWhateverItDrew) {
    for (const CoverageCase& c : COVERAGE_CASES) {
        SCOPED_TRACE(c.name);
        Model& model = c.model == PANEL ? static_cast<Model&>(*panel) : c.model == ARM ? *arm : *bareArm;
        model.SetOffset(c.offset);
        std::vector<uint32_t> frame;
        if (c.fixed) {
            frame = DrawFixedFrame(model, c.scale);
        } else {
            Probe("Torch")->SetInt("show", COLOR_MASK);
            frame = DrawFrame({{"Torch", [&] { DrawWithEffect(model, "Torch", c.scale, WHITE); }}});
        }
        EXPECT_EQ(c.covered, Covered(frame));
        EXPECT_EQ(model.GetFaceCount(), graphics->GetTriangleCount());
        model.SetOffset({});
    }
}

}  // namespace
