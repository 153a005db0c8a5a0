#include "Graphics/ParticleEmitter.h"

#include <cmath>
#include <cstdlib>

#include "Graphics/ClientEntity.h"
#include "Graphics/ParticleManager.h"

namespace {

// Speeds are drawn in ten thousand steps between the ends of their range, angles in steps of
// a thousandth of a radian.
constexpr int SPEED_STEPS = 10000;
constexpr float ANGLE_STEPS_PER_RADIAN = 1000.0f;
constexpr double TWO_PI = 6.283185307179586;

// The 8-bit channel at the shift, blended by f between the start and the end value.
uint32_t BlendChannel(Color start, Color end, int shift, float f) {
    const float a = static_cast<float>((start >> shift) & 0xFF);
    const float b = static_cast<float>((end >> shift) & 0xFF);
    return static_cast<uint32_t>(b * f + (1.0f - f) * a) & 0xFF;
}

// An angle of the random generator's range. The generator's values reach far beyond the
// precision of a float, so they are taken modulo one turn first: an orbit step of 0.05 must
// still move the particle.
float RandomAngle() {
    return static_cast<float>(std::fmod(static_cast<double>(std::rand()), TWO_PI));
}

}  // namespace

float RandomInRange(float minimum, float maximum) {
    const float steps = std::fabs(maximum - minimum) * ANGLE_STEPS_PER_RADIAN;
    if (!(steps >= 1.0f) || !std::isfinite(steps)) {
        return minimum;
    }
    const int modulus = static_cast<int>(steps);
    return minimum + static_cast<float>(std::rand() % modulus) / ANGLE_STEPS_PER_RADIAN;
}

bool Particle::Update(float dt) {
    position += velocity;
    age += dt;
    const bool outlived = age > life;
    // A particle without a life is at its end at once.
    const float f = life > 0.0f ? age / life : 1.0f;
    color = ColorArgb(BlendChannel(startColor, endColor, 24, f), BlendChannel(startColor, endColor, 16, f),
                      BlendChannel(startColor, endColor, 8, f), BlendChannel(startColor, endColor, 0, f));
    size = f * endSize + (1.0f - f) * startSize;
    return outlived;
}

ParticleEmitter::ParticleEmitter(ParticleManager* manager) : manager(manager) {}

void ParticleEmitter::Setup(const Settings& values) {
    settings = values;
    spawnTimer = FIRST_BURST_TIMER;
}

void ParticleEmitter::Update(float dt) {
    // The first update always bursts: a frame longer than the lifetime (a short effect on a
    // slow frame) must not leave the effect unseen.
    const bool first = age == 0.0f;
    spawnTimer += dt;
    age += dt;
    if (settings.followedEntity != nullptr) {
        settings.position = settings.followedEntity->GetPosition();
    }
    if (age < settings.lifetime || first) {
        if (spawnTimer > settings.spawnInterval) {
            for (int i = 0; i < settings.burstSize; ++i) {
                Spawn();
            }
            spawnTimer = 0.0f;
        }
    } else if (particles.empty() && manager != nullptr) {
        manager->RemoveEmitter(this);
    }
    updating = true;
    for (size_t i = 0; i < particles.size() && !clearRequested; ++i) {
        Particle& particle = particles[i];
        // The callback may stop the following (the manager removes this emitter); it is
        // looked at again for every particle.
        if (settings.followedEntity != nullptr && settings.callback != nullptr && manager != nullptr) {
            (manager->*settings.callback)(*settings.followedEntity, particle);
        }
        if (clearRequested) {
            break;
        }
        if (particle.Update(dt)) {
            deadParticles.push_back(i);
        }
    }
    updating = false;
    if (clearRequested) {
        particles.clear();
        clearRequested = false;
    } else if (!deadParticles.empty()) {
        // The dead are in ascending positions: one pass keeps the living in their order.
        size_t kept = 0;
        size_t nextDead = 0;
        for (size_t i = 0; i < particles.size(); ++i) {
            if (nextDead < deadParticles.size() && deadParticles[nextDead] == i) {
                ++nextDead;
                continue;
            }
            if (kept != i) {
                particles[kept] = particles[i];
            }
            ++kept;
        }
        particles.resize(kept);
    }
    deadParticles.clear();
}

void ParticleEmitter::Spawn() {
    const float t = static_cast<float>(std::rand() % SPEED_STEPS) / static_cast<float>(SPEED_STEPS);
    const float speed = t * settings.speedMax + (1.0f - t) * settings.speedMin;
    const float yaw = RandomInRange(settings.yawMin, settings.yawMax);
    const float pitch = RandomInRange(settings.pitchMin, settings.pitchMax);
    Particle particle;
    particle.position = settings.position;
    // Not normalised: the direction's length is sqrt(1 + sin^2 pitch).
    particle.velocity = Vector3(std::sin(yaw), std::sin(pitch), std::cos(yaw)) * speed;
    particle.life = settings.particleLife;
    particle.startSize = settings.startSize;
    particle.endSize = settings.endSize;
    particle.size = settings.startSize;
    particle.startColor = settings.startColor;
    particle.endColor = settings.endColor;
    particle.color = settings.startColor;
    particle.emitter = this;
    particle.orbitAngleA = RandomAngle();
    particle.orbitAngleB = RandomAngle();
    particles.push_back(particle);
}

void ParticleEmitter::ClearParticles() {
    if (updating) {
        clearRequested = true;
        return;
    }
    particles.clear();
    deadParticles.clear();
}

void ParticleEmitter::StopFollowing() {
    settings.followedEntity = nullptr;
    settings.callback = nullptr;
}
