#pragma once

#include <string>

#include "Platform/Math/Math.h"

class GameObject;
class ServerEntityManager;

// The behaviours of projectiles and effects, of level objects, and of the contact states 9 and
// 10 of players and enemies; the touch functions of the name-keyed tables; the grenade's
// explosion. A shot's pitch p (0 to 1) sets how hard it hits: the nearer p is to the pitch of
// what it hits, the more a Banshee or a boulder loses, and a stalactite falls only to a shot
// within 0.1 of its own pitch.

// Behaviour functions of the table.
void ProjectileTick(GameObject& projectile);          // projectile, state 1: ageing and the grenade's end
void ShellAndSpawnerTick(GameObject& object);         // an explosion shell's life, a boulder spawner's clock
void ProjectileTouchedLevel(GameObject& projectile);  // a grenade bounces, a shot wears down
void ProjectileTouchedObject(GameObject& projectile);
void PlayerTouchedLevel(GameObject& player);
void PlayerTouchedObject(GameObject& player);  // spiky walls and other players' shots
void EnemyThinks(GameObject& enemy);           // the enemies' own step, from above
void EnemyTouchedLevel(GameObject& enemy);
void EnemyTouchedObject(GameObject& enemy);           // shots by the enemy's resonance
void MapObjectTouchedLevel(GameObject& levelObject);  // boulders roll on, the rest nearly stop
void MapObjectTouched(GameObject& levelObject);       // the object-touch table by its name

// Touch functions of the tables.
void TorchProjectileTouch(ServerEntityManager& manager, float& projectileHealth);
void TorchTouched(ServerEntityManager& manager, GameObject& torch);
void StalactiteTouched(ServerEntityManager& manager, GameObject& stalactite);
void VaseTouched(ServerEntityManager& manager, GameObject& vase);
void BoulderTouched(ServerEntityManager& manager, GameObject& boulder);

// The grenade's explosion: players, enemies, then level objects around it.
void Explode(GameObject& grenade);
void ExplodePlayers(GameObject& grenade);
void ExplodeEnemies(GameObject& grenade);
void ExplodeMapObjects(GameObject& grenade);
// The lasting effect a grenade leaves where it went: a level object of 5 s.
void SpawnExplosionShell(const Vector3& position, float pitch);
// Has every client play the sound (type 49).
void SendDissonanceEffect(const std::string& soundName);
// Sends the spiky wall toward its stop node and takes the touched object out of the way.
void MoveSpikyWall(ServerEntityManager& manager, GameObject& touched);
