// A frame with a player, a torch and a boulder drawn through their model instances with the
// shipped model effects, read back headless and compared with the kept picture.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "Graphics/Actor.h"
#include "Graphics/AnimatedModel.h"
#include "Graphics/ClientEntity.h"
#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/ModelManager.h"
#include "Graphics/ShaderManager.h"
#include "GraphicsFixture.h"
#include "Support/ReferenceImage.h"

namespace {

namespace fs = std::filesystem;

// The fixture brings up the shader, light and model singletons over the graphics base, loads three
// rows of the model table and adds one light. Each test aims the camera, builds entities that name
// loaded models, then clears, zeroes the triangle count and draws between BeginScene and EndScene.
// What was drawn is judged by that count and, in two of the tests, by the pixels read back.
// Entities with the same key share the manager's model, so a pose set through one instance is set
// on the shared model.
constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 240;
// The re-keying test counts the pixels that differ from this colour, so a model shaded in exactly
// this colour would go uncounted.
constexpr Color BACKGROUND = 0xFF202028;

// The table rows the frame draws.
const char* const DRAWN_KEYS[] = {"ZilpaWalk", "Torch", "Boulder"};

class ModelDraw : public GraphicsFixture {
protected:
    void PrepareDirectory() override {
        GraphicsFixture::PrepareDirectory();
        fs::create_directories("Code/Debug Output");
        // Without an overwrite option the copy fails on files that already exist, so the target
        // must not hold these shaders yet.
        fs::copy(GameDirectory() / "Code" / "Shaders", "Code/Shaders", fs::copy_options::recursive);
    }

    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, FRAME_WIDTH);
        app.SetSetting(Application::HEIGHTSAVED, FRAME_HEIGHT);
        app.SetSetting(Application::NORMAL_MAPPING, 1);
    }

    void SetUp() override {
        GraphicsFixture::SetUp();
        Singleton<ShaderManager>::Create();
        Singleton<ShaderManager>::Get()->Start();
        Singleton<LightManager>::Create();
        Singleton<ModelManager>::Create();
        ModelManager* models = Singleton<ModelManager>::Get();
        for (const ModelManager::Row& row : ModelManager::MODEL_TABLE) {
            for (const char* key : DRAWN_KEYS) {
                // Comparing through std::string matches the text of the keys, not their addresses.
                if (std::string(row.key) == key) {
                    models->Load(row.key, row.file, row.animated, row.loop);
                }
            }
        }
        auto light = std::make_unique<Light>();
        light->SetPosition({-40, 160, -160});
        light->SetColor(0xFFFFF0D8);
        Singleton<LightManager>::Get()->AddLight(std::move(light), LightManager::MAP_LIGHTS);
    }

    // Takes the singletons down in the reverse of the order SetUp made them, while the graphics
    // base still stands.
    void TearDown() override {
        Singleton<ModelManager>::Destroy();
        Singleton<LightManager>::Destroy();
        Singleton<ShaderManager>::Destroy();
        GraphicsFixture::TearDown();
    }

    // Looks at the scene and sends the camera's matrices to the effects.
    void LookAtScene() {
        ViewParameters& view = graphics->GetCamera()->GetViewParameters();
        view.SetEye({0, 70, -260});
        view.SetLookAt({0, 45, 0});
        // The planes are computed from the eye and look-at point, so both must be set first.
        view.ComputeFrustumPlanes();
        graphics->SetupMatrices(view);
    }

    // Makes an entity at scale 1 whose name and model key are the same. Only x and z of the facing
    // set the turn: {0, 0, -1} gives angle 0, {1, 0, 0} a turn of -pi/2, and {0.4, 0, -1} about
    // -0.38 radians.
    static std::unique_ptr<ClientEntity> Entity(uint32_t kind, const std::string& key, const Vector3& position,
                                                Vector3 facing) {
        auto entity = std::make_unique<ClientEntity>(kind, position);
        entity->SetName(key);
        entity->SetModel(key, 1.0f);
        // Turned about the vertical to face along the floor, as the server turns its players.
        const Vector3 d = Vec3Normalize(facing);
        entity->SetOrientation(QuaternionRotationAxis({0.0f, 1.0f, 0.0f}, std::atan2(-d.x, -d.z)));
        return entity;
    }
};

TEST_F(ModelDraw, AStaticAndAnAnimatedModelDrawWithTheirEffects) {
    LookAtScene();
    // The player half way through a stride, turned a little towards the torch.
    auto player = Entity(ClientEntity::KIND_PLAYER, "ZilpaWalk", {-45, 50, 0}, {0.4f, 0, -1});
    auto* walk = dynamic_cast<AnimatedModelInstance*>(player->GetModelInstance());
    ASSERT_NE(nullptr, walk);
    // The picture can match only if the pose is the same in each run, so the instance is paused
    // and its clip posed by hand at 0.3.
    walk->SetPaused(true);
    static_cast<AnimatedModel*>(walk->GetModel())->Animate(0.3f);
    auto torch = Entity(ClientEntity::KIND_LEVEL_OBJECT, "Torch", {40, 17.5f, -60}, {0, 0, -1});
    auto boulder = Entity(ClientEntity::KIND_LEVEL_OBJECT, "Boulder", {110, 70, 140}, {1, 0, 0});
    boulder->SetColor(0xFF40C0FF);

    Gfx::Device* device = graphics->GetDevice();
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);
    ASSERT_EQ(Gfx::OK, device->BeginScene());
    graphics->SetTriangleCount(0);
    for (ClientEntity* entity : {player.get(), torch.get(), boulder.get()}) {
        ClientEntity::DrawModel(*entity);
    }
    device->EndScene();
    EXPECT_EQ(Graphics::SHADER_PATH, graphics->GetRenderPath());
    // Every draw counts its model's triangles.
    uint32_t faces = 0;
    for (const char* key : DRAWN_KEYS) {
        // The sum fits because each key in DRAWN_KEYS has exactly one entity in this frame; a key
        // added there needs an entity here too.
        faces += Singleton<ModelManager>::Get()->GetModel(key)->GetFaceCount();
    }
    EXPECT_EQ(faces, graphics->GetTriangleCount());

    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> pixels = ReadBack(width, height);
    ASSERT_EQ(static_cast<size_t>(FRAME_WIDTH * FRAME_HEIGHT), pixels.size());
    const ReferenceComparison comparison =
        CompareWithReference("ModelFrame", ImageFromPixels(pixels.data(), width, height));
    EXPECT_TRUE(comparison.matches) << comparison.explanation;
}

TEST_F(ModelDraw, AModelOutsideTheViewIsNotDrawn) {
    LookAtScene();
    // The eye stands at z -260 and looks towards positive z, so a torch at z -600 is 340 units
    // behind it.
    auto behind = Entity(ClientEntity::KIND_LEVEL_OBJECT, "Torch", {0, 40, -600}, {0, 0, -1});
    Gfx::Device* device = graphics->GetDevice();
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);
    ASSERT_EQ(Gfx::OK, device->BeginScene());
    graphics->SetTriangleCount(0);
    ClientEntity::DrawModel(*behind);
    device->EndScene();
    EXPECT_EQ(0u, graphics->GetTriangleCount());
}

// A player re-keyed to a name outside the table has nothing to draw: no triangle and no pixel
// leaves the background. Re-keyed to a static model's name it keeps drawing its clip.
TEST_F(ModelDraw, AnAnimatedInstanceDrawsNothingForAKeyOutsideTheTable) {
    LookAtScene();
    Gfx::Device* device = graphics->GetDevice();
    // Both cases start from the walk clip, and the one that still draws keeps it, so the expected
    // count is the clip's and not the torch's.
    const uint32_t walkFaces = Singleton<ModelManager>::Get()->GetModel("ZilpaWalk")->GetFaceCount();
    struct Case {
        const char* key;
        bool drawn;
    };
    for (const Case& c : {Case{"NoSuchClip", false}, Case{"Torch", true}}) {
        SCOPED_TRACE(c.key);
        // A new player for each case keeps the first key change from carrying over into the
        // second.
        auto player = Entity(ClientEntity::KIND_PLAYER, "ZilpaWalk", {0, 50, 0}, {0, 0, -1});
        player->SetAnimationToApply(c.key);
        const Model* shown = player->GetModelInstance()->GetModel();
        // The unknown key leaves the instance with a null model, which DrawModel below has to
        // accept; the static key leaves the clip's own pointer in place.
        EXPECT_EQ(c.drawn ? Singleton<ModelManager>::Get()->GetModel("ZilpaWalk") : nullptr, shown);

        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);
        ASSERT_EQ(Gfx::OK, device->BeginScene());
        graphics->SetTriangleCount(0);
        ClientEntity::DrawModel(*player);
        device->EndScene();
        EXPECT_EQ(c.drawn ? walkFaces : 0u, graphics->GetTriangleCount());

        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> pixels = ReadBack(width, height);
        ASSERT_EQ(static_cast<size_t>(FRAME_WIDTH * FRAME_HEIGHT), pixels.size());
        size_t changed = 0;
        for (const uint32_t pixel : pixels) {
            // The mask drops the top byte, so a pixel read back as 0x00202028 still counts as
            // background.
            changed += (pixel & 0x00FFFFFF) != (BACKGROUND & 0x00FFFFFF) ? 1 : 0;
        }
        if (c.drawn) {
            // A floor of 1000 out of 76800 pixels shows that a body was drawn without tying the
            // test to an exact outline.
            EXPECT_GT(changed, 1000u);
        } else {
            EXPECT_EQ(0u, changed);
        }
    }
}

}  // namespace
