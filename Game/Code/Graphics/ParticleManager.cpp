#include "Graphics/ParticleManager.h"

#include <algorithm>
#include <cmath>

#include "Graphics/ClientEntity.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/Light.h"
#include "Graphics/TextureManager.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

// Every number of the game's particle effects. Speeds are level units per update, times
// seconds; sizes are point sizes, which the device scales by the viewport's height and about
// one over the distance from the eye.
struct ParticleManager::Preset {
    // The constants below fill these fields by position, so a new or moved field must be changed
    // in all of them.
    float speedMin;
    float speedMax;
    float startSize;
    float endSize;
    float particleLife;
    float spawnInterval;
    float lifetime;
    int burstSize;
    bool orbits;
};

namespace {

constexpr float YAW_MIN = 0.0f;
constexpr float YAW_MAX = 6.2831855f;
constexpr float PITCH_MIN = -1.5707964f;
constexpr float PITCH_MAX = 1.5707964f;

// With an interval and a life of 10 s, a new burst comes about when the last one dies, so some 15
// particles circle at a time. The lifetime is over 11 days: in practice the effect ends by
// RemoveEmitter.
constexpr ParticleManager::Preset ORBIT{1.0f, 5.0f, 15.0f, 18.0f, 10.0f, 10.0f, 1000000.0f, 15, true};
// An emitter bursts at most once an update, so the total depends on the frame time: at 0.03 s the
// updates at ages 0.03, 0.06 and 0.09 burst, which gives 450 particles.
constexpr ParticleManager::Preset EXPLOSION{4.0f, 15.0f, 5.0f, 40.0f, 2.0f, 0.01f, 0.1f, 150, false};
// The spawn timer restarts at zero and drops what it ran over. At 0.03 s a frame a burst comes
// every 0.12 s, from age 0.03 to 1.47: 13 bursts, 130 particles.
constexpr ParticleManager::Preset STREAM{4.0f, 6.0f, 17.0f, 22.0f, 2.0f, 0.1f, 1.5f, 10, false};
// The interval equals the lifetime, so after the burst of the first update the next one would fall
// due only when spawning has ended.
constexpr ParticleManager::Preset PUFF{4.0f, 6.0f, 5.0f, 10.0f, 0.5f, 0.1f, 0.1f, 5, false};

// The orbit's angles turn this far each update.
constexpr float ORBIT_STEP = 0.05f;
constexpr Color WHITE = 0xFFFFFFFF;
constexpr Color ALPHA_MASK = 0xFF000000;

// One particle as the device draws it: a point sprite with its own size and color.
struct PointSpriteVertex {
    // The order is the one the vertex format demands: position, point size, diffuse color.
    float x, y, z;
    float size;
    Color color;
};
static_assert(sizeof(PointSpriteVertex) == 20, "a point sprite vertex is 20 bytes");
constexpr uint32_t POINT_SPRITE_FVF = Gfx::FVF_XYZ | Gfx::FVF_PSIZE | Gfx::FVF_DIFFUSE;

// The color of the entity's light while the light lives; white once it has gone.
Color EntityLightColor(const ClientEntity& entity) {
    if (Singleton<ClientEntityManager>::Find() == nullptr) {
        return WHITE;
    }
    const Light* light = Singleton<ClientEntityManager>::Get()->GetLiveLight(entity);
    if (light == nullptr) {
        return WHITE;
    }
    const LightColor color = light->GetColor();
    return ColorFromFloats(color.r, color.g, color.b, color.a);
}

}  // namespace

ParticleManager::ParticleManager() = default;

ParticleManager::~ParticleManager() = default;

void ParticleManager::Update() {
    const Timer* timer = Singleton<Application>::Get()->GetTimer();
    Update(timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f);
}

void ParticleManager::Update(float dt) {
    // By position: an emitter made meanwhile (by a callback) is updated in this pass too.
    for (size_t i = 0; i < emitters.size(); ++i) {
        // A callback that creates an emitter may make the vector reallocate; only the owning
        // pointers move then, not the emitter that is running.
        emitters[i]->Update(dt);
    }
    // Deletion waits until here because an emitter queues itself from inside its own Update:
    // erasing it there would destroy the object whose method is running and make the loop skip the
    // next one.
    for (const ParticleEmitter* queued : removalQueue) {
        const auto found =
            std::find_if(emitters.begin(), emitters.end(),
                         [queued](const std::unique_ptr<ParticleEmitter>& e) { return e.get() == queued; });
        if (found != emitters.end()) {
            emitters.erase(found);
        }
    }
    removalQueue.clear();
}

void ParticleManager::Stop() {
    RemoveAllEmitters();
}

void ParticleManager::RemoveAllEmitters() {
    emitters.clear();
    removalQueue.clear();
}

ParticleEmitter* ParticleManager::Create(const Preset& preset, const Vector3& position, Color color, float radius,
                                         ClientEntity* entity) {
    ParticleEmitter::Settings settings;
    settings.yawMin = YAW_MIN;
    settings.yawMax = YAW_MAX;
    settings.pitchMin = PITCH_MIN;
    settings.pitchMax = PITCH_MAX;
    settings.speedMin = preset.speedMin;
    settings.speedMax = preset.speedMax;
    settings.startSize = preset.startSize;
    settings.endSize = preset.endSize;
    // Read once, at creation: a light that changes its color later does not recolor the effect.
    // The color argument counts only without an entity.
    settings.startColor = entity != nullptr ? EntityLightColor(*entity) : color;
    // Red, green and blue stay and alpha goes to zero, so the particle fades without changing hue:
    // 0xFFFF8000 ends as 0x00FF8000 and is 0x7FFF8000 halfway through its life.
    settings.endColor = settings.startColor & ~ALPHA_MASK;
    settings.particleLife = preset.particleLife;
    settings.spawnInterval = preset.spawnInterval;
    settings.lifetime = preset.lifetime;
    settings.texture = TEXTURE;
    settings.position = entity != nullptr ? entity->GetPosition() : position;
    settings.followedEntity = entity;
    settings.burstSize = preset.burstSize;
    settings.callback = preset.orbits ? &ParticleManager::OrbitCallback : nullptr;
    settings.radius = preset.orbits ? radius : 0.0f;
    auto emitter = std::make_unique<ParticleEmitter>(this);
    emitter->Setup(settings);
    emitters.push_back(std::move(emitter));
    return emitters.back().get();
}

ParticleEmitter* ParticleManager::CreateOrbitEmitter(const Vector3& position, Color color, float radius,
                                                     ClientEntity* entity) {
    // Without an entity the callback is not called, and the particles fly out from the position at
    // the preset's speeds instead of circling.
    return Create(ORBIT, position, color, radius, entity);
}

ParticleEmitter* ParticleManager::CreateExplosionEmitter(const Vector3& position, Color color, ClientEntity* entity) {
    return Create(EXPLOSION, position, color, 0.0f, entity);
}

ParticleEmitter* ParticleManager::CreateStreamEmitter(const Vector3& position, Color color, ClientEntity* entity) {
    return Create(STREAM, position, color, 0.0f, entity);
}

ParticleEmitter* ParticleManager::CreatePuffEmitter(const Vector3& position, Color color, ClientEntity* entity) {
    return Create(PUFF, position, color, 0.0f, entity);
}

bool ParticleManager::Holds(const ParticleEmitter* emitter) const {
    // Compares addresses and does not read through the pointer given.
    return std::any_of(emitters.begin(), emitters.end(),
                       [emitter](const std::unique_ptr<ParticleEmitter>& e) { return e.get() == emitter; });
}

void ParticleManager::RemoveEmitter(ParticleEmitter* emitter) {
    if (emitter == nullptr || !Holds(emitter)) {
        return;
    }
    // Called from the emitter's own callback, this only sets a flag, which ends the particle loop
    // in ParticleEmitter::Update.
    emitter->ClearParticles();
    // Its entity may be deleted right after this call; the emitter lives on until the end of
    // the next update and must not read it.
    emitter->StopFollowing();
    // An emitter past its lifetime that was removed between updates is empty in the next one and
    // asks for removal again; the flag keeps it from a second entry.
    if (!emitter->IsQueuedForRemoval()) {
        emitter->SetQueuedForRemoval(true);
        removalQueue.push_back(emitter);
    }
}

void ParticleManager::OrbitCallback(ClientEntity& entity, Particle& particle) {
    // The callback runs before Particle::Update adds the velocity, so a velocity left here would
    // push the particle off its orbit.
    particle.velocity = Vector3();
    // A full turn takes about 126 updates (6.283 / 0.05), so the orbit's speed follows the frame
    // rate.
    particle.orbitAngleA += ORBIT_STEP;
    particle.orbitAngleB -= ORBIT_STEP;
    const float radius = particle.emitter != nullptr ? particle.emitter->GetSettings().radius : 0.0f;
    const float a = particle.orbitAngleA;
    const float b = particle.orbitAngleB;
    // The offset's length is the radius at any angles. With radius 10, a = 0 gives (0, 10, 0), and
    // a quarter turn of a with b = 0 gives (10, 0, 0).
    const Vector3 offset(radius * std::sin(a) * std::cos(b), radius * std::cos(a), radius * std::sin(a) * std::sin(b));
    particle.position = entity.GetPosition() + offset;
}

size_t ParticleManager::GetParticleCount() const {
    size_t count = 0;
    for (const std::unique_ptr<ParticleEmitter>& emitter : emitters) {
        count += emitter->GetParticles().size();
    }
    return count;
}

void ParticleManager::Render() {
    if (Singleton<Graphics>::Find() == nullptr) {
        return;
    }
    Gfx::Device* device = Singleton<Graphics>::Get()->GetDevice();
    if (device == nullptr) {
        return;
    }
    TextureManager* textures = Singleton<TextureManager>::Get();
    // The particles add their color, weighted by their alpha, to what lies behind them, and
    // hide nothing. They are unlit. Their sprites are scaled as Graphics set the device up, so
    // a particle far away is drawn smaller than one near; a near one may grow as large as the
    // driver draws a point.
    const uint32_t lighting = device->GetRenderState(Gfx::RS_LIGHTING);
    const uint32_t largestPoint = device->GetRenderState(Gfx::RS_POINTSIZE_MAX);
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
    device->SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_ONE);
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    device->SetRenderState(Gfx::RS_POINTSIZE_MAX, Gfx::FloatBits(device->GetMaxPointSize()));
    device->SetTransform(Gfx::TS_WORLD, MatrixIdentity());
    device->SetFVF(POINT_SPRITE_FVF);
    // Emitters that follow one another with the same texture go to the device in one draw.
    std::vector<PointSpriteVertex> vertices;
    const std::string* batchTexture = nullptr;
    const auto flush = [&] {
        if (!vertices.empty()) {
            device->SetTexture(0, textures->GetTexture(*batchTexture));
            device->DrawPrimitiveUP(Gfx::PT_POINTLIST, static_cast<uint32_t>(vertices.size()), vertices.data(),
                                    sizeof(PointSpriteVertex));
            vertices.clear();
        }
    };
    for (const std::unique_ptr<ParticleEmitter>& emitter : emitters) {
        const std::vector<Particle>& particles = emitter->GetParticles();
        if (particles.empty()) {
            continue;
        }
        if (batchTexture == nullptr || *batchTexture != emitter->GetTexture()) {
            flush();
            batchTexture = &emitter->GetTexture();
        }
        for (const Particle& particle : particles) {
            vertices.push_back(
                {particle.position.x, particle.position.y, particle.position.z, particle.size, particle.color});
        }
    }
    flush();
    device->SetTexture(0, nullptr);
    device->SetRenderState(Gfx::RS_ZWRITEENABLE, 1);
    device->SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_INVSRCALPHA);
    device->SetRenderState(Gfx::RS_LIGHTING, lighting);
    device->SetRenderState(Gfx::RS_POINTSIZE_MAX, largestPoint);
}
