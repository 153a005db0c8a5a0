#pragma once

// The server's owner of game objects, made at each server start and deleted at its stop. It
// holds the explosion radii that the projectile behaviours read.
class ServerEntityManager {
public:
    static constexpr float INNER_EXPLOSION_RADIUS = 390.0f;
    static constexpr float OUTER_EXPLOSION_RADIUS = 1000.0f;

    // Readies the manager for a new game: the radii take their values.
    void Initialize();

    float GetInnerExplosionRadius() const { return innerExplosionRadius; }
    float GetOuterExplosionRadius() const { return outerExplosionRadius; }

private:
    float innerExplosionRadius = 0.0f;
    float outerExplosionRadius = 0.0f;
};
