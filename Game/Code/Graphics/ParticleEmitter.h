#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Math/Math.h"

class ClientEntity;
class ParticleEmitter;
class ParticleManager;

// One point of a particle cloud. Its velocity is a displacement per update, not per second;
// its color and size go from the start to the end values over its life.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    Color startColor = 0;
    Color endColor = 0;
    float startSize = 0.0f;
    float endSize = 0.0f;
    Color color = 0;
    float size = 0.0f;
    float life = 0.0f;
    float age = 0.0f;
    ParticleEmitter* emitter = nullptr;
    // Angles in radians that only the orbit callback uses.
    float orbitAngleA = 0.0f;
    float orbitAngleB = 0.0f;

    // One update of dt seconds: a step by the velocity, the age, then color and size at the new
    // age. True once the age has passed the life (a particle whose age equals it still lives).
    bool Update(float dt);
};

// What an emitter calls for each of its particles before it moves, while it follows an entity.
using ParticleCallback = void (ParticleManager::*)(ClientEntity& entity, Particle& particle);

// Spawns bursts of particles in random directions and speeds within its ranges while its age is
// below its lifetime, moves them and lets them age; once the last has died it asks its manager
// to remove it. It may follow a replicated entity, whose position it takes each update.
class ParticleEmitter {
public:
    // Seconds before the first burst: any spawn interval is shorter, so the first update spawns.
    static constexpr float FIRST_BURST_TIMER = 100000.0f;

    // The manager is the one the emitter asks to remove it; null for none.
    explicit ParticleEmitter(ParticleManager* manager = nullptr);

    // Every value of the emitter; the spawn timer starts past every interval.
    struct Settings {
        float yawMin = 0.0f;
        float yawMax = 0.0f;
        float pitchMin = 0.0f;
        float pitchMax = 0.0f;
        float speedMin = 0.0f;
        float speedMax = 0.0f;
        float startSize = 0.0f;
        float endSize = 0.0f;
        Color startColor = 0;
        Color endColor = 0;
        float particleLife = 0.0f;
        float spawnInterval = 0.0f;
        float lifetime = 0.0f;
        std::string texture;
        Vector3 position;
        ClientEntity* followedEntity = nullptr;
        int burstSize = 1;
        ParticleCallback callback = nullptr;
        float radius = 0.0f;
    };
    void Setup(const Settings& settings);

    // One update of dt seconds: the burst when due (always in the first update), or the request
    // for removal once spawning has ended and no particle is left; the callback and the update
    // of every particle; then the particles that died are deleted.
    void Update(float dt);
    // Appends one particle at the emitter's position, of a random speed and direction.
    void Spawn();
    // Deletes every particle now; inside the emitter's own update (from a callback) they go at
    // the end of it, and the particles not yet updated are left as they are.
    void ClearParticles();
    // Forgets the followed entity and the callback: the emitter stays where it is.
    void StopFollowing();

    const std::vector<Particle>& GetParticles() const { return particles; }
    std::vector<Particle>& GetParticles() { return particles; }
    const Settings& GetSettings() const { return settings; }
    const Vector3& GetPosition() const { return settings.position; }
    void SetPosition(const Vector3& value) { settings.position = value; }
    const std::string& GetTexture() const { return settings.texture; }
    ClientEntity* GetFollowedEntity() const { return settings.followedEntity; }
    float GetAge() const { return age; }
    float GetSpawnTimer() const { return spawnTimer; }
    bool IsQueuedForRemoval() const { return queuedForRemoval; }
    void SetQueuedForRemoval(bool value) { queuedForRemoval = value; }

private:
    ParticleManager* manager;
    Settings settings;
    float spawnTimer = 0.0f;
    float age = 0.0f;
    std::vector<Particle> particles;
    // Positions in particles of those to delete at the end of this update.
    std::vector<size_t> deadParticles;
    bool updating = false;
    bool clearRequested = false;
    bool queuedForRemoval = false;
};

// A step of 0.001 between the range's ends, at random; a range narrower than one step gives
// its minimum.
float RandomInRange(float minimum, float maximum);
