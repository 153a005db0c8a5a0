// The particles drawn on a real device, headless: additive point sprites of the circle texture,
// one draw per emitter, compared with the kept reference frame.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "Graphics/ClientEntity.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/GraphicsFixture.h"
#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/ParticleManager.h"
#include "Support/ReferenceImage.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
// The random generator's seed, so that the bursts come out the same every run.
constexpr unsigned SEED = 7;

class ParticleDrawing : public GraphicsFixture {
protected:
    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, WIDTH);
        app.SetSetting(Application::HEIGHTSAVED, HEIGHT);
        app.SetSetting(Application::WINDOWED, 1);
    }
    void SetUp() override {
        GraphicsFixture::SetUp();
        Singleton<ParticleManager>::Create();
    }
    void TearDown() override {
        Singleton<ClientEntityManager>::Destroy();
        Singleton<LightManager>::Destroy();
        Singleton<ParticleManager>::Destroy();
        GraphicsFixture::TearDown();
    }

    // A camera 300 units in front of the origin, looking at it.
    void LookAtTheOrigin() const {
        Gfx::Device* device = graphics->GetDevice();
        device->SetTransform(Gfx::TS_VIEW, MatrixLookAtLH({0.0f, 0.0f, -300.0f}, {}, {0.0f, 1.0f, 0.0f}));
        device->SetTransform(Gfx::TS_PROJECTION, MatrixPerspectiveFovLH(PI / 3.0f, 4.0f / 3.0f, 1.0f, 2000.0f));
    }

    // One frame of the particles alone on black.
    Gfx::Image DrawFrame() const {
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        Singleton<ParticleManager>::Get()->Render();
        device->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> pixels = ReadBack(width, height);
        return ImageFromPixels(pixels.data(), width, height);
    }
};

TEST_F(ParticleDrawing, TheFourPresetsDrawAsAdditiveSpritesOfTheirColors) {
    ASSERT_NE(nullptr, graphics->GetDevice());
    std::srand(SEED);
    ParticleManager& particles = *Singleton<ParticleManager>::Get();
    // A shot with its green light, which its orbit takes.
    Singleton<LightManager>::Create();
    Singleton<ClientEntityManager>::Create();
    auto shot = std::make_unique<ClientEntity>(ClientEntity::KIND_PROJECTILE, Vector3(0.0f, 75.0f, 0.0f));
    Light* light = Singleton<ClientEntityManager>::Get()->CreateRandomLight();
    light->SetOwner(shot.get());
    light->SetColor(0xFF40FF40);
    shot->SetLight(light);
    ClientEntity* orbited = shot.get();
    Singleton<ClientEntityManager>::Get()->AddProjectile(std::move(shot));
    particles.CreateExplosionEmitter({0.0f, -20.0f, 0.0f}, 0xFFFF8020, nullptr);
    particles.CreateStreamEmitter({-110.0f, -60.0f, 0.0f}, 0xFF20C0FF, nullptr);
    particles.CreateOrbitEmitter({}, 0xFFFFFFFF, 35.0f, orbited);
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 4) {
            particles.CreatePuffEmitter({110.0f, -60.0f, 0.0f}, 0xFFFF40FF, nullptr);
        }
        particles.Update(1.0f / 30.0f);
    }
    LookAtTheOrigin();
    Gfx::Device* device = graphics->GetDevice();
    const uint32_t largestBefore = device->GetRenderState(Gfx::RS_POINTSIZE_MAX);
    const Gfx::Image image = DrawFrame();
    ASSERT_EQ(static_cast<uint32_t>(WIDTH), image.width);
    const ReferenceComparison comparison = CompareWithReference("ParticlesFourPresets", image);
    EXPECT_TRUE(comparison.matches) << comparison.explanation;

    // Drawing leaves the device as the rest of the frame expects it, with the sprites scaled as
    // Graphics set them up.
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_ZWRITEENABLE));
    EXPECT_EQ(static_cast<uint32_t>(Gfx::BLEND_INVSRCALPHA), device->GetRenderState(Gfx::RS_DESTBLEND));
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_LIGHTING));
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_POINTSCALEENABLE));
    EXPECT_EQ(Gfx::FloatBits(1.0f), device->GetRenderState(Gfx::RS_POINTSCALE_A));
    EXPECT_EQ(Gfx::FloatBits(1.0f), device->GetRenderState(Gfx::RS_POINTSCALE_B));
    EXPECT_EQ(Gfx::FloatBits(1.0f), device->GetRenderState(Gfx::RS_POINTSCALE_C));
    EXPECT_EQ(largestBefore, device->GetRenderState(Gfx::RS_POINTSIZE_MAX));
}

TEST_F(ParticleDrawing, ParticlesAddToWhatLiesBehindThemAndHideNothing) {
    ASSERT_NE(nullptr, graphics->GetDevice());
    std::srand(SEED);
    ParticleManager& particles = *Singleton<ParticleManager>::Get();
    ParticleEmitter* puff = particles.CreatePuffEmitter({}, 0xFF0000FF, nullptr);
    particles.Update(0.0f);
    // Five particles at the centre, still, of full blue, each 40 pixels wide.
    for (Particle& particle : puff->GetParticles()) {
        particle.position = {};
        particle.size = 40.0f;
    }
    LookAtTheOrigin();
    const Gfx::Image alone = DrawFrame();
    const size_t centre = (static_cast<size_t>(HEIGHT / 2) * WIDTH + WIDTH / 2) * 4;
    EXPECT_EQ(0, alone.rgba[centre]);
    EXPECT_EQ(0, alone.rgba[centre + 1]);
    EXPECT_EQ(255, alone.rgba[centre + 2]);
    // Blue added to a red background makes magenta; the corner stays red.
    Gfx::Device* device = graphics->GetDevice();
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
    device->BeginScene();
    particles.Render();
    device->EndScene();
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> pixels = ReadBack(width, height);
    EXPECT_EQ(0xFF00FFu, pixels[static_cast<size_t>(HEIGHT / 2) * WIDTH + WIDTH / 2]);
    EXPECT_EQ(0xFF0000u, pixels[0]);
}

// A particle's sprite is the viewport's height times its size over the root of 1 + d + d^2, d
// its distance from the eye, in pixels: the same puff farther away is drawn smaller, and near
// the eye it stops at the largest point the driver draws.
TEST_F(ParticleDrawing, AParticleFarAwayIsDrawnSmallerThanTheSameOneNear) {
    ASSERT_NE(nullptr, graphics->GetDevice());
    ParticleManager& particles = *Singleton<ParticleManager>::Get();
    ParticleEmitter* puff = particles.CreatePuffEmitter({}, 0xFFFFFFFF, nullptr);
    particles.Update(0.0f);
    LookAtTheOrigin();
    const float largest = graphics->GetDevice()->GetMaxPointSize();
    ASSERT_GE(largest, 64.0f);
    struct Case {
        float size;
        float distance;
    };
    // From far to near; the camera stands 300 units in front of the origin.
    const Case cases[] = {{25.0f, 600.0f}, {25.0f, 300.0f}, {25.0f, 100.0f},
                          {25.0f, 30.0f},  {25.0f, 10.0f},  {100000.0f, 300.0f}};
    int farther = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.distance);
        for (Particle& particle : puff->GetParticles()) {
            particle.position = {0.0f, 0.0f, c.distance - 300.0f};
            particle.size = c.size;
        }
        const Gfx::Image image = DrawFrame();
        // The lit run of the middle row; the circle's edge fades, so the run is a little short.
        int lit = 0;
        for (int x = 0; x < WIDTH; ++x) {
            lit += image.rgba[(static_cast<size_t>(HEIGHT / 2) * WIDTH + static_cast<size_t>(x)) * 4] > 0 ? 1 : 0;
        }
        const float scaled =
            static_cast<float>(HEIGHT) * c.size / std::sqrt(1.0f + c.distance + c.distance * c.distance);
        const float expected = std::min({scaled, largest, static_cast<float>(WIDTH)});
        EXPECT_LE(static_cast<float>(lit), expected + 1.0f);
        EXPECT_GE(static_cast<float>(lit), expected * 0.85f - 1.0f);
        if (c.size == cases[0].size) {
            EXPECT_GT(lit, farther);
            farther = lit;
        }
    }
}

}  // namespace
