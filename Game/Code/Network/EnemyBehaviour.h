#pragma once

#include "Graphics/EntityLoader.h"

class GameObject;

// What the server's gameplay asks of the enemies' own behaviour (the Banshees and the Boss),
// which lives in the layer above it and provides itself as Singleton<EnemyBehaviour> when the
// program is assembled. Without it the level's enemies get no record: they neither think nor
// answer to the pitch of what hits them.
class EnemyBehaviour {
public:
    // The record a level's enemy starts with, by its object (a Banshee with its pitch, the
    // Boss); other objects get none.
    virtual void SetUpEnemy(LevelObject object, GameObject& enemy) = 0;
    // Object state 8: the enemy's step of this tick, by its record's type.
    virtual void Think(GameObject& enemy) = 0;
    // A shot that is not a grenade touched an enemy that has a record.
    virtual void ShotHit(GameObject& enemy, const GameObject& shot) = 0;
    // False for an enemy that explosions do not harm (the Boss).
    virtual bool TakesExplosionDamage(const GameObject& enemy) const = 0;
    // After an explosion took the enemy's health: one left without health starts dying.
    virtual void ExplosionDamaged(GameObject& enemy) = 0;

protected:
    ~EnemyBehaviour() = default;
};
