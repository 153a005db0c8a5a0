#pragma once

#include <memory>
#include <vector>

#include "Graphics/ParticleEmitter.h"
#include "Platform/Math/Math.h"
#include "System/System.h"

class ClientEntity;

// The engine system that owns every particle emitter: it updates them once a frame, deletes
// those removed or done at the end of the update after their removal, and draws them all with
// additive blending. The four presets fix the numbers of every effect the game shows.
class ParticleManager : public ClientSystem {
public:
    // Every preset draws with this texture, in every horizontal direction and every elevation.
    static constexpr const char* TEXTURE = "circleTexture";

    ParticleManager();
    ~ParticleManager() override;

    void Start() override {}
    // Updates every emitter by the frame time, then deletes the emitters queued for removal.
    void Update() override;
    // Deletes every emitter with its particles.
    void Stop() override;
    // The same at any time: what one game left burning does not show in the next.
    void RemoveAllEmitters();

    // The same update with an explicit frame time.
    void Update(float dt);

    // The presets. Each makes an emitter, appends it to the active ones and returns it; the
    // manager keeps it, and the caller may hold the pointer until it removes the emitter. The
    // color is the particles' color at birth, fading to transparent; given an entity, the
    // emitter starts at the entity and takes the color of the entity's light while it exists
    // (white once it has expired).
    // Particles that circle the followed entity at the radius, for 10 s each.
    ParticleEmitter* CreateOrbitEmitter(const Vector3& position, Color color, float radius, ClientEntity* entity);
    // 150 particles every update for a tenth of a second, flying out and growing.
    ParticleEmitter* CreateExplosionEmitter(const Vector3& position, Color color, ClientEntity* entity);
    // Bursts of 10 every tenth of a second for 1.5 s.
    ParticleEmitter* CreateStreamEmitter(const Vector3& position, Color color, ClientEntity* entity);
    // One burst of 5 small particles.
    ParticleEmitter* CreatePuffEmitter(const Vector3& position, Color color, ClientEntity* entity);

    // Deletes the emitter's particles at once, stops it following its entity, and queues it for
    // deletion at the end of the current or the next update. An emitter this manager does not
    // hold (or holds no longer) is not touched; one queued twice is deleted once.
    void RemoveEmitter(ParticleEmitter* emitter);

    // Keeps a particle on its orbit round the entity: it does not move by itself, its two
    // angles turn by 0.05 an update, and it lies at the radius from the entity on the sphere
    // those angles give (the first from straight up, the second round the vertical).
    void OrbitCallback(ClientEntity& entity, Particle& particle);

    // Draws every emitter's particles as additive point sprites, one texture per emitter; the
    // particles of emitters in a row with the same texture go to the device in one draw.
    void Render();

    const std::vector<std::unique_ptr<ParticleEmitter>>& GetEmitters() const { return emitters; }
    size_t GetRemovalQueueLength() const { return removalQueue.size(); }
    // The live particles of every emitter.
    size_t GetParticleCount() const;

    // The numbers of one preset, which the manager's source holds.
    struct Preset;

private:
    ParticleEmitter* Create(const Preset& preset, const Vector3& position, Color color, float radius,
                            ClientEntity* entity);
    bool Holds(const ParticleEmitter* emitter) const;

    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    // Only compared with the active emitters, never followed: an entry may be stale.
    std::vector<const ParticleEmitter*> removalQueue;
};
