/*
 * Checks which effects the Shader Manager loads, picks and draws with, and what it does when some
 * can't be loaded. Before a test starts the manager, the working directory is filled with small
 * effects that each draw one flat colour, so a pixel read back tells which effect drew it. Tests
 * change the quality settings or damage the effect files first and call StartShaderManager
 * afterwards, because starting is what loads the effects and makes the first choice. The tables of
 * names and files and the colours are tied together by row number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Graphics/ShaderManager.h"
#include "GraphicsFixture.h"
#include "Support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Row i here belongs to row i of EFFECT_FILES, and FlatColor(i) is the colour drawn for it. A new
// effect must go into the same place in both tables.
const char* const EFFECT_NAMES[] = {"Map0",
                                    "Map1",
                                    "Map2",
                                    "LavaShader",
                                    "Model0",
                                    "Model1",
                                    "Model2",
                                    "Model3",
                                    "ColorDependenceShader",
                                    "EnemyWithFreqShader",
                                    "BulletShader",
                                    "ExplosionShellShader",
                                    "PostProcess"};

const char* const EFFECT_FILES[] = {"MapShader0.fx",          "MapShader1.fx",   "MapShader2.fx",
                                    "LavaShader.fx",          "ModelShader0.fx", "ModelShader1.fx",
                                    "ModelShader2.fx",        "ModelShader3.fx", "ColorDependenceShader.fx",
                                    "EnemyWithFreqShader.fx", "BulletShader.fx", "ExplosionShellShader.fx",
                                    "PostProcessShader.fx"};

// Counted from the names alone, yet it also bounds the loops over EFFECT_FILES, so the two tables
// must be equally long.
constexpr size_t EFFECT_COUNT = std::size(EFFECT_NAMES);

// The flat colour the fixture effect of table row i draws: a different red for every row.
uint32_t FlatColor(size_t row) {
    // Row 0 gives 0x100040 and row 12, the last, 0xD00040. No row gives black, the colour of the
    // cleared frame. The red fits its byte up to row 14; row 15 would spill over.
    return 0x000040u | (static_cast<uint32_t>(0x10 + row * 0x10) << 16);
}

// An effect that fills what it draws with one colour, placing it by ModelViewProj.
std::string FlatEffect(uint32_t rgb) {
    // Turns a byte into the fraction the shader language wants, for example 0x40 into 0.250980.
    // Six decimals are far finer than one step of 1/255, so the pixel comes back as the same byte.
    const auto channel = [rgb](int shift) { return std::to_string(((rgb >> shift) & 0xFF) / 255.0); };
    return "parameter float4x4 ModelViewProj\n"
           "vertex V\nvoid main() { gl_Position = vec4(inPosition.xyz, 1.0) * ModelViewProj; }\nend\n"
           "fragment F\nout vec4 color;\nvoid main() { color = vec4(" +
           channel(16) + ", " + channel(8) + ", " + channel(0) +
           ", 1.0); }\nend\n"
           "technique Flat\npass Only\nstate ZEnable false\nstate CullMode None\nprograms V F\n";
}

// The Shader Manager over Graphics, in a working directory whose "Code/Shaders" holds either
// the shipped effects or flat-colour stand-ins.
class ShaderManagerTest : public GraphicsFixture {
protected:
    // The paths are relative, so the base must have prepared the working directory first. Each
    // test gets a full set of valid effects, and a test that needs a broken one changes it
    // afterwards.
    void PrepareDirectory() override {
        GraphicsFixture::PrepareDirectory();
        fs::create_directories("Code/Debug Output");
        fs::create_directories("Code/Shaders");
        for (size_t i = 0; i < EFFECT_COUNT; ++i) {
            WriteTextFile(fs::path("Code/Shaders") / EFFECT_FILES[i], FlatEffect(FlatColor(i)));
        }
    }

    void TearDown() override {
        // The effects were made on the fixture's device, so the manager goes before the base takes
        // the graphics down.
        Singleton<ShaderManager>::Destroy();
        GraphicsFixture::TearDown();
    }

    // Not part of the set-up, so that a test can choose settings, break files or capture stderr
    // before the effects are loaded.
    ShaderManager* StartShaderManager() {
        Singleton<ShaderManager>::Create();
        ShaderManager* shaders = Singleton<ShaderManager>::Get();
        shaders->Start();
        return shaders;
    }

    // Clears the frame, then draws a quad of clip space from (x1, y1) to (x2, y2) with the shader.
    void DrawClipQuad(const Shader& shader, float x1, float y1, float x2, float y2) {
        Gfx::Device* device = graphics->GetDevice();
        // Wipes the colour and depth of earlier draws, so a pixel read next can only come from
        // this shader.
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        DrawQuadWith(
            shader,
            {{x1, y1, 0.5f, 1, 0, 0}, {x2, y1, 0.5f, 1, 1, 0}, {x2, y2, 0.5f, 1, 1, 1}, {x1, y2, 0.5f, 1, 0, 1}});
    }

    // Draws the four corners as a fan, once for each pass of the effect. The ASSERT macros return
    // from this helper only; the calling test goes on and then fails at its pixel check.
    void DrawQuadWith(const Shader& shader, const std::vector<PostProcessVertex>& quad) {
        Gfx::Device* device = graphics->GetDevice();
        std::unique_ptr<Gfx::VertexDeclaration> declaration;
        ASSERT_EQ(Gfx::OK, device->CreateVertexDeclaration(POST_PROCESS_VERTEX_ELEMENTS, declaration));
        device->SetVertexDeclaration(declaration.get());
        ASSERT_NE(nullptr, shader.GetEffect());
        ASSERT_EQ(Gfx::OK, shader.GetEffect()->SetTechnique(shader.GetTechnique()));
        uint32_t passes = 0;
        ASSERT_EQ(Gfx::OK, shader.GetEffect()->Begin(passes, 0));
        for (uint32_t pass = 0; pass < passes; ++pass) {
            shader.GetEffect()->BeginPass(pass);
            // Two triangles from four vertices: a fan reuses the first corner and the previous
            // one.
            device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad.data(), sizeof(PostProcessVertex));
            shader.GetEffect()->EndPass();
        }
        shader.GetEffect()->End();
    }

    uint32_t PixelAt(int x, int y) const {
        uint32_t width = 0;
        uint32_t height = 0;
        const auto pixels = ReadBack(width, height);
        // Pixels are stored row by row and compared without alpha: a frame cleared to 0xFF000000
        // reads as 0. Each call reads back the whole frame.
        return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
    }

    static size_t RowOf(const std::string& effect) {
        for (size_t i = 0; i < EFFECT_COUNT; ++i) {
            if (effect == EFFECT_NAMES[i]) {
                return i;
            }
        }
        // An unknown name gives row 13, whose red of 0xE0 no effect draws, so a misspelt name
        // fails the colour check.
        return EFFECT_COUNT;
    }

    // Only stores the settings. They count when the manager starts or when SelectQuality is
    // called.
    static void SetQuality(int parallax, int specular, int normal) {
        Singleton<Application>::Get()->SetSetting(Application::PARALLAX_MAPPING, parallax);
        Singleton<Application>::Get()->SetSetting(Application::SPECULAR_MAPPING, specular);
        Singleton<Application>::Get()->SetSetting(Application::NORMAL_MAPPING, normal);
    }

    int CountInStderr(const std::string& output, const std::string& line) const {
        int count = 0;
        // Searches again one character after each hit, so repeated lines are all counted.
        for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) {
            ++count;
        }
        return count;
    }
};

struct QualityCase {
    // Printed for the case and also the source of its test name.
    const char* what;
    int parallax;
    int specular;
    int normal;
    // Both effects must be names from EFFECT_NAMES, since RowOf turns them into the expected
    // colour.
    const char* mapEffect;
    const char* modelEffect;
};

// A case prints as its description, so the names ctest lists stay the same from run to run.
void PrintTo(const QualityCase& c, std::ostream* out) {
    *out << c.what;
}

// Parallax mapping decides alone when it is on. Below it, specular and normal mapping share one
// map effect, while for models specular mapping wins over normal mapping.
const QualityCase QUALITY_CASES[] = {
    {"nothing on", 0, 0, 0, "Map0", "Model0"},       {"normal mapping", 0, 0, 1, "Map1", "Model1"},
    {"specular mapping", 0, 1, 0, "Map1", "Model2"}, {"specular and normal mapping", 0, 1, 1, "Map1", "Model2"},
    {"parallax mapping", 1, 0, 0, "Map2", "Model3"}, {"parallax and normal mapping", 1, 0, 1, "Map2", "Model3"},
    {"everything on", 1, 1, 1, "Map2", "Model3"},
};

class ShaderQuality : public ShaderManagerTest, public ::testing::WithParamInterface<QualityCase> {};

// The names alone wouldn't show that the shader pointers match them, so each chosen shader also
// draws, and its colour is looked up by name.
TEST_P(ShaderQuality, PicksTheEffectsTheTableNamesAndTheyAreTheOnesThatDraw) {
    const QualityCase& row = GetParam();
    SetQuality(row.parallax, row.specular, row.normal);
    ShaderManager* shaders = StartShaderManager();
    EXPECT_EQ(row.mapEffect, shaders->GetCurrentMapEffect());
    EXPECT_EQ(row.modelEffect, shaders->GetCurrentModelEffect());
    ASSERT_NE(nullptr, shaders->GetMapShader());
    ASSERT_NE(nullptr, shaders->GetModelShader());

    graphics->GetDevice()->BeginScene();
    // With the identity, positions pass through as clip space, and the quad from -1 to 1 fills the
    // frame.
    shaders->SetMatrixOnAll(ShaderManager::MODEL_VIEW_PROJECTION, MatrixIdentity());
    DrawClipQuad(*shaders->GetMapShader(), -1, 1, 1, -1);
    // The middle of the 1024 by 768 frame.
    EXPECT_EQ(FlatColor(RowOf(row.mapEffect)), PixelAt(512, 384));
    DrawClipQuad(*shaders->GetModelShader(), -1, 1, 1, -1);
    EXPECT_EQ(FlatColor(RowOf(row.modelEffect)), PixelAt(512, 384));
    graphics->GetDevice()->EndScene();
}

INSTANTIATE_TEST_SUITE_P(Settings, ShaderQuality, ::testing::ValuesIn(QUALITY_CASES), NameCaseByWhat());

TEST_F(ShaderManagerTest, AChangedSettingTakesEffectOnlyAtTheNextQualityChoice) {
    SetQuality(0, 0, 0);
    ShaderManager* shaders = StartShaderManager();
    ASSERT_EQ("Model0", shaders->GetCurrentModelEffect());
    Singleton<Application>::Get()->SetSetting(Application::SPECULAR_MAPPING, 1);
    // The stored setting has changed, but the choice made at the start still stands.
    EXPECT_EQ("Model0", shaders->GetCurrentModelEffect());
    shaders->SelectQuality();
    EXPECT_EQ("Map1", shaders->GetCurrentMapEffect());
    EXPECT_EQ("Model2", shaders->GetCurrentModelEffect());
}

TEST_F(ShaderManagerTest, ModelKeysOfTheTableGetTheirEffectsAndOthersTheCurrentModelEffect) {
    // Normal mapping alone makes Model1 the current model effect. No key of the table maps to it,
    // so the fallback can't be mistaken for a table entry.
    SetQuality(0, 0, 1);
    ShaderManager* shaders = StartShaderManager();
    // Keys match as a whole: Stalactite2 and BansheeDie resemble keys of the table and still get
    // the current model effect, as does the empty key.
    const std::pair<const char*, const char*> cases[] = {
        {"Stalactite1", "ColorDependenceShader"},
        {"Projectile", "BulletShader"},
        {"Grenade", "BulletShader"},
        {"ExplosionShell", "ExplosionShellShader"},
        {"BansheeAttack", "EnemyWithFreqShader"},
        {"BansheeCrawl", "EnemyWithFreqShader"},
        {"Boulder", "ColorDependenceShader"},
        {"Stalactite2", "Model1"},
        {"BansheeDie", "Model1"},
        {"", "Model1"},
    };
    for (const auto& [key, effect] : cases) {
        // Compares pointers: a model key must lead to the very shader object that is stored under
        // the effect's name.
        EXPECT_EQ(shaders->GetShader(effect), shaders->GetShaderForModel(key)) << key;
    }
    EXPECT_EQ(nullptr, shaders->GetShader("NoSuchEffect"));
    for (size_t i = 0; i < EFFECT_COUNT; ++i) {
        const Shader* shader = shaders->GetShader(EFFECT_NAMES[i]);
        ASSERT_NE(nullptr, shader) << EFFECT_NAMES[i];
        EXPECT_EQ(std::string("Code/Shaders/") + EFFECT_FILES[i], shader->GetFilename());
        EXPECT_NE(nullptr, shader->GetEffect());
        EXPECT_NE(nullptr, shader->GetTechnique());
        EXPECT_NE(nullptr, shader->GetDeclaration());
    }
    // The shader path is kept only because all the effects loaded; a single failure would switch
    // it.
    EXPECT_EQ(Graphics::SHADER_PATH, graphics->GetRenderPath());
}

// Sets no matrix itself. The right place on the screen shows that the matrices of the camera's
// frame reached the effects, so the manager must be running before the camera is set up.
TEST_F(ShaderManagerTest, EveryEffectGetsViewTimesProjectionEachFrameAndPostProcessTheIdentity) {
    ShaderManager* shaders = StartShaderManager();
    // A small quad at a world point the camera sees to the upper left.
    const Vector3 target{-60.0f, 250.0f, 100.0f};
    const auto [px, py] = SetUpCameraAndFindPixelOf(target);
    // Eight units on a side round the target, so the pixel found for the target lies inside the
    // quad.
    const std::vector<PostProcessVertex> quad = {{target.x - 4, target.y + 4, target.z, 1, 0, 0},
                                                 {target.x + 4, target.y + 4, target.z, 1, 0, 0},
                                                 {target.x + 4, target.y - 4, target.z, 1, 0, 0},
                                                 {target.x - 4, target.y - 4, target.z, 1, 0, 0}};
    graphics->GetDevice()->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawQuadWith(*shaders->GetShader("Model2"), quad);
    EXPECT_EQ(FlatColor(RowOf("Model2")), PixelAt(px, py));
    // The pixel mirrored across the frame must stay black, so a quad that is flipped or covers
    // everything fails.
    EXPECT_EQ(0u, PixelAt(1023 - px, py));

    // The post-process quad is in clip space: with the identity it covers the whole frame.
    DrawClipQuad(*shaders->GetShader(ShaderManager::POST_PROCESS), -1, 1, 1, -1);
    // Two pixels near opposite corners show that the quad reaches across the frame and not just
    // over its middle.
    EXPECT_EQ(FlatColor(RowOf("PostProcess")), PixelAt(2, 2));
    EXPECT_EQ(FlatColor(RowOf("PostProcess")), PixelAt(1021, 765));
}

struct BrokenEffectCase {
    const char* what;
    const char* text;    // what LavaShader.fx holds; null: the file is missing
    const char* logged;  // what the "shader" log must hold
};

void PrintTo(const BrokenEffectCase& c, std::ostream* out) {
    *out << c.what;
}

// One case for each stage that can fail: reading the file, compiling a program, and parsing the
// effect's own text. The logged text must name the cause, here the undefined identifier or the
// line and technique.
const BrokenEffectCase BROKEN_EFFECT_CASES[] = {
    {"missing", nullptr, "LavaShader.fx: the file cannot be read"},
    {"not compiling",
     "parameter float4x4 ModelViewProj\nvertex V\nvoid main() { gl_Position = undefinedThing; }\nend\n"
     "fragment F\nout vec4 color;\nvoid main() { color = vec4(1.0); }\nend\ntechnique T\npass P\nprograms V F\n",
     "undefinedThing"},
    {"not parsing", "technique T\n", "LavaShader.fx(1): technique \"T\" has no pass"},
};

class BrokenEffect : public ShaderManagerTest, public ::testing::WithParamInterface<BrokenEffectCase> {};

TEST_P(BrokenEffect, ShowsOneBoxLogsTheTextAndSwitchesToTheFixedFunctionPath) {
    const fs::path lava = "Code/Shaders/LavaShader.fx";
    // A valid LavaShader.fx is already there, so the missing case has to delete it.
    if (GetParam().text == nullptr) {
        fs::remove(lava);
    } else {
        WriteTextFile(lava, GetParam().text);
    }
    ::testing::internal::CaptureStderr();
    ShaderManager* shaders = StartShaderManager();
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, CountInStderr(output, "Message box: Shader Problem: Shader Problem")) << output;
    // One effect that fails is enough to give up shaders for the whole renderer, even though the
    // others have loaded.
    EXPECT_EQ(Graphics::FIXED_PATH, graphics->GetRenderPath());
    // The shader object is still found by name; only its effect and technique are null. Callers
    // must therefore check the effect, not just the shader.
    ASSERT_NE(nullptr, shaders->GetShader(ShaderManager::LAVA));
    EXPECT_EQ(nullptr, shaders->GetShader(ShaderManager::LAVA)->GetEffect());
    EXPECT_EQ(nullptr, shaders->GetShader(ShaderManager::LAVA)->GetTechnique());
    for (const char* name : EFFECT_NAMES) {
        if (std::string(name) != ShaderManager::LAVA) {
            EXPECT_NE(nullptr, shaders->GetShader(name)->GetEffect()) << name;
        }
    }
    // Setting matrices skips the effect that did not load.
    shaders->SetMatrixOnAll(ShaderManager::MODEL_VIEW_PROJECTION, MatrixIdentity());
    // Addresses the failed effect by name, where SetMatrixOnAll only comes past it. Both have to
    // get by without an effect.
    shaders->SetMatrixOn(ShaderManager::LAVA, ShaderManager::MODEL_VIEW_PROJECTION, MatrixIdentity());
    // Closes the log first, so that the file is complete when it is read.
    Singleton<DebugOutput>::Get()->CloseAll();
    const std::string log = ReadTextFile("Code/Debug Output/shader.txt");
    EXPECT_NE(std::string::npos, log.find(GetParam().logged)) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenEffect, ::testing::ValuesIn(BROKEN_EFFECT_CASES), NameCaseByWhat());

TEST_F(ShaderManagerTest, TwoBrokenEffectsShowABoxEach) {
    fs::remove("Code/Shaders/BulletShader.fx");
    fs::remove("Code/Shaders/MapShader1.fx");
    ::testing::internal::CaptureStderr();
    ShaderManager* shaders = StartShaderManager();
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(2, CountInStderr(output, "Message box: Shader Problem: Shader Problem")) << output;
    // Thirteen effects less the two removed. The lambda is called on the spot to give the count to
    // the macro.
    EXPECT_EQ(11, [&] {
        int loaded = 0;
        for (const char* name : EFFECT_NAMES) {
            loaded += shaders->GetShader(name)->GetEffect() != nullptr ? 1 : 0;
        }
        return loaded;
    }());
}

}  // namespace
