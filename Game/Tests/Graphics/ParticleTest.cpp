// Particles, emitters and the Particle Manager by their rules: bursts, ages, colors and sizes
// over life, the removal timing, following a replicated entity, and the emitters replication
// makes for shots and grenades.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Graphics/ClientEntity.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/ParticleManager.h"
#include "Support/AppCore.h"
#include "Utility/Singleton.h"

namespace {

// Alpha is the top byte, so ORANGE & 0x00FFFFFF is the same color with alpha 0. The tests use that
// as the color a particle fades to.
constexpr Color ORANGE = 0xFFFF8020;

class Particles : public ::testing::Test {
protected:
    // Entities point at lights and emitters, so the manager that holds them goes before the other
    // two.
    void TearDown() override {
        Singleton<ClientEntityManager>::Destroy();
        Singleton<LightManager>::Destroy();
        Singleton<ParticleManager>::Destroy();
    }

    ParticleManager& Manager() const { return *Singleton<ParticleManager>::Get(); }

    // As a member it is built before the test body runs and destroyed only after TearDown, so the
    // managers come and go while it exists.
    ScopedAppCore core;
};

// A particle of the given life and colors, aged to f of its life in one update.
Particle AgedParticle(float life, float f, Color start, Color end, float startSize, float endSize) {
    Particle particle;
    particle.life = life;
    particle.startColor = start;
    particle.endColor = end;
    particle.startSize = startSize;
    particle.endSize = endSize;
    // A new particle starts at age 0, so this single step puts its age at life * f; with f = 1 it
    // lands on its life and not past it.
    particle.Update(life * f);
    return particle;
}

// Follows one fade from alpha 255 to 0 and one growth from 5 to 40. At a quarter of the life the
// alpha is 255 * 0.75 = 191.25, cut to 191, and the size is 5 + 35 * 0.25 = 13.75.
TEST_F(Particles, ColorFadesInEightBitStepsAndSizeGrowsLinearlyOverLife) {
    struct Case {
        float f;
        uint32_t alpha;
        float size;
    };
    // The presets' colors: the start color, and the same with alpha 0.
    const Case cases[] = {{0.0f, 255, 5.0f}, {0.25f, 191, 13.75f}, {0.5f, 127, 22.5f}, {1.0f, 0, 40.0f}};
    for (const Case& c : cases) {
        const Particle particle = AgedParticle(2.0f, c.f, ORANGE, ORANGE & 0x00FFFFFF, 5.0f, 40.0f);
        EXPECT_EQ(c.alpha, particle.color >> 24) << c.f;
        // Red, green and blue are equal in both end colors, so blending must give them back
        // exactly, without losing a step to rounding.
        EXPECT_EQ(ORANGE & 0x00FFFFFF, particle.color & 0x00FFFFFF) << c.f;
        EXPECT_FLOAT_EQ(c.size, particle.size) << c.f;
    }
    // Every channel blends and is cut to a whole step.
    const Particle mixed = AgedParticle(1.0f, 0.5f, 0xFF000000, 0x00FF8001, 0.0f, 0.0f);
    // Halfway, alpha falls from 255 to 127.5 and red rises to 127.5, both cut to 0x7F. Green
    // reaches 0x40 exactly, and blue is 0.5 of a step, which is cut to 0.
    EXPECT_EQ(0x7F7F4000u, mixed.color);
}

// Update returns true once the particle has outlived its life. The steps are exact binary
// fractions, so the ages are 0.25, 0.5 and 0.75 and the second really equals the life of 0.5.
TEST_F(Particles, AParticleLivesWhileItsAgeIsItsLifeAndMovesByItsVelocityEachUpdate) {
    Particle particle;
    particle.life = 0.5f;
    particle.velocity = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(particle.Update(0.25f));
    EXPECT_FALSE(particle.Update(0.25f));  // age = life
    EXPECT_TRUE(particle.Update(0.25f));
    // Per update, not per second.
    EXPECT_EQ(Vector3(3.0f, 6.0f, 9.0f), particle.position);
}

TEST_F(Particles, EveryPresetBurstsInItsFirstUpdateEvenOnAFrameLongerThanItsLifetime) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop call the three creators that share this signature. The
        // orbit's creator also takes a radius, so it is checked after the loop.
        ParticleEmitter* (ParticleManager::*create)(const Vector3&, Color, ClientEntity*);
        size_t burst;
        float startSize;
        float particleLife;
    };
    const Case cases[] = {
        {"explosion", &ParticleManager::CreateExplosionEmitter, 150, 5.0f, 2.0f},
        {"stream", &ParticleManager::CreateStreamEmitter, 10, 17.0f, 2.0f},
        {"puff", &ParticleManager::CreatePuffEmitter, 5, 5.0f, 0.5f},
    };
    // The first step is an ordinary frame, the second a slow one that outlasts the tenth of a
    // second in which an explosion bursts. The burst must come before the emitter's age can rule
    // it out.
    for (const float dt : {1.0f / 60.0f, 0.25f}) {
        for (const Case& c : cases) {
            ParticleEmitter* emitter = (Manager().*c.create)({10.0f, 20.0f, 30.0f}, ORANGE, nullptr);
            EXPECT_EQ(ParticleManager::TEXTURE, emitter->GetTexture());
            EXPECT_EQ(ORANGE & 0x00FFFFFF, emitter->GetSettings().endColor);
            // The emitter is updated directly, so the count is that of a single burst, with no
            // removal by the manager in between.
            emitter->Update(dt);
            ASSERT_EQ(c.burst, emitter->GetParticles().size()) << c.name << " " << dt;
            EXPECT_EQ(c.startSize, emitter->GetSettings().startSize) << c.name;
            EXPECT_EQ(c.particleLife, emitter->GetParticles().front().life) << c.name;
            Manager().RemoveEmitter(emitter);
            // RemoveEmitter only queues the emitter. An update of no time carries the removal out,
            // so the next case starts with an empty manager.
            Manager().Update(0.0f);
        }
    }
    ParticleEmitter* orbit = Manager().CreateOrbitEmitter({}, ORANGE, 30.0f, nullptr);
    orbit->Update(0.25f);
    EXPECT_EQ(15u, orbit->GetParticles().size());
    EXPECT_EQ(30.0f, orbit->GetSettings().radius);
}

TEST_F(Particles, SpeedsAndDirectionsLieInThePresetRanges) {
    ParticleEmitter* explosion = Manager().CreateExplosionEmitter({}, ORANGE, nullptr);
    explosion->Update(1.0f / 60.0f);
    for (const Particle& particle : explosion->GetParticles()) {
        // (sin yaw, sin pitch, cos yaw) x speed, with the particle moved once by it.
        const float speed = std::hypot(particle.velocity.x, particle.velocity.z);
        // The speed is worked out again from the sine and cosine parts, so it may miss its range
        // by a rounding error; the tolerance allows for that.
        EXPECT_GE(speed, 4.0f - 1e-4f);
        EXPECT_LE(speed, 15.0f + 1e-4f);
        // The vertical part is a sine times the same speed, so it can't exceed the horizontal
        // speed.
        EXPECT_LE(std::fabs(particle.velocity.y), speed + 1e-4f);
        // The burst starts at the emitter's position, here the origin, and is moved in the same
        // update. After one move the position therefore equals the velocity.
        EXPECT_EQ(particle.velocity, particle.position);
    }
}

TEST_F(Particles, AnAngleRangeNarrowerThanAThousandthGivesItsMinimum) {
    struct Case {
        float minimum, maximum;
    };
    // The widths are 0, 0.0009 and -0.0005. The last range is the wrong way round, and it still
    // gives its first argument.
    const Case cases[] = {{1.0f, 1.0f}, {0.5f, 0.5009f}, {-2.0f, -2.0005f}};
    for (const Case& c : cases) {
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(c.minimum, RandomInRange(c.minimum, c.maximum));
        }
    }
    // A wide range includes its minimum but not its maximum, hence the strict comparison below.
    for (int i = 0; i < 1000; ++i) {
        const float angle = RandomInRange(-0.5f, 0.5f);
        EXPECT_GE(angle, -0.5f);
        EXPECT_LT(angle, 0.5f);
    }
}

TEST_F(Particles, AnExplosionBurstsEveryUpdateOfItsFirstTenthAndRemovesItselfAfterItsLast) {
    ParticleEmitter* explosion = Manager().CreateExplosionEmitter({}, ORANGE, nullptr);
    struct Step {
        float dt;
        size_t particles;  // after the manager's update
        size_t emitters;
    };
    // Steps in 32nds of a second add up without rounding, which the case of an age equal to the
    // life depends on. Bursts come at 1/32, 2/32 and 3/32 s, and each is aged in the update that
    // makes it. At 2.03125 s the first burst is 2.03125 s old and gone, while the second is
    // exactly 2 s old and stays.
    const Step steps[] = {
        {1.0f / 32.0f, 150, 1}, {1.0f / 32.0f, 300, 1}, {1.0f / 32.0f, 450, 1},
        {1.0f / 32.0f, 450, 1},                          // 0.125 s old: no more
        {1.75f, 450, 1},        {5.0f / 32.0f, 300, 1},  // the first burst is past its life of 2 s, the second at it
        {1.0f / 32.0f, 150, 1}, {1.0f / 32.0f, 0, 1},   {0.0f, 0, 0},  // nothing left: it removes itself
    };
    for (const Step& step : steps) {
        Manager().Update(step.dt);
        EXPECT_EQ(step.particles, Manager().GetParticleCount()) << step.dt;
        EXPECT_EQ(step.emitters, Manager().GetEmitters().size()) << step.dt;
    }
    EXPECT_EQ(0u, Manager().GetRemovalQueueLength());
    (void)explosion;
}

TEST_F(Particles, RemovingAnEmitterDeletesItsParticlesAtOnceAndTheEmitterAtTheNextUpdate) {
    ParticleEmitter* stream = Manager().CreateStreamEmitter({}, ORANGE, nullptr);
    ParticleEmitter* other = Manager().CreatePuffEmitter({}, ORANGE, nullptr);
    Manager().Update(0.05f);
    // Ten particles from the stream and five from the puff.
    ASSERT_EQ(15u, Manager().GetParticleCount());
    Manager().RemoveEmitter(stream);
    Manager().RemoveEmitter(stream);  // queued twice, deleted once
    EXPECT_TRUE(stream->GetParticles().empty());
    EXPECT_EQ(1u, Manager().GetRemovalQueueLength());
    // The removed emitter stays in the list until the next update, which is why the pointer to it
    // could still be read above.
    EXPECT_EQ(2u, Manager().GetEmitters().size());
    Manager().Update(0.05f);
    ASSERT_EQ(1u, Manager().GetEmitters().size());
    EXPECT_EQ(other, Manager().GetEmitters().front().get());
    EXPECT_EQ(0u, Manager().GetRemovalQueueLength());
    // An emitter the manager does not hold is left alone.
    ParticleEmitter stranger(&Manager());
    // This emitter lives on the stack. Queuing it would make the manager delete memory it doesn't
    // own.
    Manager().RemoveEmitter(&stranger);
    Manager().RemoveEmitter(nullptr);
    EXPECT_EQ(0u, Manager().GetRemovalQueueLength());
    // Stop empties the list at once, without waiting for an update.
    Manager().Stop();
    EXPECT_TRUE(Manager().GetEmitters().empty());
}

// A manager whose callback removes the emitter it is called for, as a caller might.
class RemovingManager : public ParticleManager {
public:
    void RemoveInCallback(ClientEntity&, Particle& particle) {
        ++calls;
        // Uses the particle's pointer back to its emitter. The call deletes the emitter's
        // particles, so the particle reference must not be touched after it.
        RemoveEmitter(particle.emitter);
    }
    int calls = 0;
};

TEST_F(Particles, RemovingAnEmitterInsideItsOwnCallbackIsSafe) {
    RemovingManager manager;
    ClientEntity entity(ClientEntity::KIND_PROJECTILE, {5.0f, 0.0f, 0.0f});
    ParticleEmitter* emitter = manager.CreateOrbitEmitter({}, ORANGE, 20.0f, &entity);
    // This first update runs with the orbit's own callback, so the burst exists before the
    // removing callback is put in.
    emitter->Update(0.01f);  // the burst, each particle orbiting
    ASSERT_EQ(15u, emitter->GetParticles().size());
    ParticleEmitter::Settings settings = emitter->GetSettings();
    // The cast turns a member pointer of the derived class into the base's callback type. Calling
    // through it is defined only because manager really is a RemovingManager.
    settings.callback = static_cast<ParticleCallback>(&RemovingManager::RemoveInCallback);
    emitter->Setup(settings);
    manager.Update(0.01f);
    // The first call empties the particle list, so the loop over the 15 particles must stop there
    // and not go on to deleted ones.
    EXPECT_EQ(1, manager.calls);
    EXPECT_TRUE(manager.GetEmitters().empty());
}

TEST_F(Particles, AnOrbitKeepsItsParticlesAtTheRadiusRoundTheEntity) {
    ClientEntity entity(ClientEntity::KIND_PROJECTILE, {100.0f, 50.0f, -20.0f});
    ParticleEmitter* orbit = Manager().CreateOrbitEmitter({}, ORANGE, 30.0f, &entity);
    Manager().Update(0.01f);
    // Moved between two updates, so the next one must carry both the emitter and its particles
    // along.
    entity.SetPosition({200.0f, 60.0f, 0.0f});
    const float angleA = orbit->GetParticles().front().orbitAngleA;
    Manager().Update(0.01f);
    EXPECT_EQ(entity.GetPosition(), orbit->GetPosition());
    for (const Particle& particle : orbit->GetParticles()) {
        // The orbit sets positions directly. A velocity left over would be added in each update
        // and push the particles off the circle.
        EXPECT_EQ(Vector3(), particle.velocity);
        EXPECT_NEAR(30.0f, Vec3Length(particle.position - entity.GetPosition()), 1e-3f);
    }
    // One update advances the angle by 0.05.
    EXPECT_NEAR(angleA + 0.05f, orbit->GetParticles().front().orbitAngleA, 1e-5f);
}

TEST_F(Particles, AFollowedEntityThatIsRemovedIsNeverReadAgain) {
    // Held by a unique_ptr so that the test can delete the entity while the manager still holds
    // the emitter that followed it.
    auto entity = std::make_unique<ClientEntity>(ClientEntity::KIND_PROJECTILE, Vector3(1.0f, 2.0f, 3.0f));
    ParticleEmitter* orbit = Manager().CreateOrbitEmitter({}, ORANGE, 20.0f, entity.get());
    Manager().Update(0.01f);
    const Vector3 last = orbit->GetPosition();
    // The removal has to drop the pointer to the entity as well as the particles, because the
    // emitter is updated once more before it is deleted.
    Manager().RemoveEmitter(orbit);
    entity.reset();
    // Still held until the end of this update, and updated, but without its entity.
    Manager().Update(0.01f);
    EXPECT_TRUE(Manager().GetEmitters().empty());
    EXPECT_EQ(Vector3(1.0f, 2.0f, 3.0f), last);
}

// Replication's side: a shot's light and emitter, as the client makes them on a spawn.
class ReplicatedParticles : public Particles {
protected:
    // All three managers exist before the test body, since Shot uses each of them.
    void SetUp() override {
        Singleton<LightManager>::Create();
        Singleton<ClientEntityManager>::Create();
        Singleton<ParticleManager>::Create();
    }

    // A projectile of the name with a light of the color and an orbit emitter, in the list.
    ClientEntity& Shot(const char* name, Color color) {
        auto entity = std::make_unique<ClientEntity>(ClientEntity::KIND_PROJECTILE, Vector3(40.0f, 0.0f, 0.0f));
        entity->SetName(name);
        Light* light = Entities().CreateRandomLight();
        light->SetOwner(entity.get());
        light->SetColor(color);
        // The light gets its color and is attached before the emitter is made, because an orbit
        // created for an entity takes its color from that entity's light.
        entity->SetLight(light);
        const bool grenade = std::string(name) == "Grenade";
        // A grenade's orbit is given no entity, so it uses the color passed in and stays where it
        // was created.
        entity->SetEmitter(
            Manager().CreateOrbitEmitter(entity->GetPosition(), color, 20.0f, grenade ? nullptr : entity.get()));
        // Taken before the move, which leaves the unique_ptr null. The entity itself doesn't move
        // in memory, so the reference stays good while the list holds it.
        ClientEntity& placed = *entity;
        Entities().AddProjectile(std::move(entity));
        return placed;
    }
    ClientEntityManager& Entities() const { return *Singleton<ClientEntityManager>::Get(); }
    // Lets the light outlive its lifetime: it goes at the Light Manager's second update.
    static void Expire(ClientEntity& entity) {
        // The cast holds only for a light that is a TimedLight, as those made by Shot are taken to
        // be.
        static_cast<TimedLight*>(entity.GetLight())->SetElapsed(TimedLight::DEFAULT_LIFETIME + 1.0f);
        Singleton<LightManager>::Get()->Update();
        Singleton<LightManager>::Get()->Update();
    }
};

TEST_F(ReplicatedParticles, AnOrbitTakesTheColorOfTheEntitysLightWhileItLivesElseWhite) {
    ClientEntity& shot = Shot("Projectile", 0xFF00FF80);
    EXPECT_EQ(0xFF00FF80u, shot.GetEmitter()->GetSettings().startColor);
    EXPECT_EQ(0x0000FF80u, shot.GetEmitter()->GetSettings().endColor);
    Expire(shot);
    ASSERT_TRUE(Singleton<LightManager>::Get()->GetDynamicLights().empty());
    // ORANGE is passed but not used: an entity was given, its light is gone, and the color falls
    // back to white.
    ParticleEmitter* late = Manager().CreateOrbitEmitter({}, ORANGE, 20.0f, &shot);
    EXPECT_EQ(0xFFFFFFFFu, late->GetSettings().startColor);
}

TEST_F(ReplicatedParticles, ARemovedShotTakesItsEmitterAndAGrenadeBurstsInItsLightsColor) {
    struct Case {
        const char* name;
        bool expired;
        size_t emittersAfter;  // after the removal and the next update
        Color burst;
    };
    // The projectile's row leaves no emitter, so its burst color is never compared.
    const Case cases[] = {
        {"Projectile", false, 0, 0},
        {"Grenade", false, 1, 0xFF2040FF},
        {"Grenade", true, 1, 0xFFFFFFFF},  // a light gone after 10 s: white
    };
    for (const Case& c : cases) {
        ClientEntity& shot = Shot(c.name, 0xFF2040FF);
        ParticleEmitter* orbit = shot.GetEmitter();
        // Copied now, because the entity can't be read after its removal.
        const Vector3 at = shot.GetPosition();
        if (c.expired) {
            Expire(shot);
        }
        Manager().Update(0.01f);
        ASSERT_TRUE(Entities().RemoveProjectile(&shot)) << c.name;
        // Reading the orbit here relies on the delayed deletion: its particles are gone, but the
        // emitter is held until the next update.
        EXPECT_TRUE(orbit->GetParticles().empty()) << c.name;
        Manager().Update(0.01f);
        ASSERT_EQ(c.emittersAfter, Manager().GetEmitters().size()) << c.name;
        if (c.emittersAfter == 1) {
            const ParticleEmitter& burst = *Manager().GetEmitters().front();
            // A burst of 150 marks the explosion preset, which tells the new emitter from an orbit
            // left behind.
            EXPECT_EQ(150, burst.GetSettings().burstSize) << c.name;
            EXPECT_EQ(c.burst, burst.GetSettings().startColor) << c.name << " " << c.expired;
            EXPECT_EQ(at, burst.GetPosition()) << c.name;
        }
        // Clears the explosion, so that front() in the next case is that case's own emitter.
        Manager().Stop();
    }
}

TEST_F(ReplicatedParticles, ClearingAllEntitiesEndsEveryOrbitAndBurstsEveryGrenade) {
    Shot("Projectile", ORANGE);
    Shot("Grenade", ORANGE);
    Shot("Grenade", ORANGE);
    Manager().Update(0.01f);
    Entities().ClearAll();
    Manager().Update(0.01f);
    // Three orbits end and the two grenades leave an explosion each.
    EXPECT_EQ(2u, Manager().GetEmitters().size());
    for (const auto& emitter : Manager().GetEmitters()) {
        EXPECT_EQ(nullptr, emitter->GetFollowedEntity());
        EXPECT_EQ(150, emitter->GetSettings().burstSize);
    }
}

}  // namespace
