/*
 * Decides what happens on the server when projectiles, players, enemies and level objects age or
 * touch something. A contact handler reads the object's contact partner, changes health, velocity
 * or flags, and then clears the contact state. Handlers rarely remove anything themselves: a shot
 * that is spent gets zero health, and its next ProjectileTick flags it for removal and, for a
 * grenade, sets off Explode. Contacts with level objects go on through two tables keyed by object
 * name, held by the entity manager, which lead to touch functions such as those for torches and
 * boulders. Time comes from the running server's tick step.
 */
#include "Network/ProjectileBehaviours.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "Graphics/Map.h"
#include "Network/Client.h"
#include "Network/ClientRecord.h"
#include "Network/EnemyBehaviour.h"
#include "Network/GameObject.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Physics/Physics.h"
#include "Physics/Raycast.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// A grenade that bounces keeps this much of its spin and its speed.
constexpr float BOUNCE_ANGULAR = 0.75f;
// Applied once per bounce, so a grenade that lands at speed 10 leaves at 6 and, after the next
// bounce, at 3.6.
constexpr float BOUNCE_LINEAR = 0.6f;
// A boulder's contact with the level makes it roll faster.
constexpr float BOULDER_LINEAR_GAIN = 1.02f;
constexpr float BOULDER_ANGULAR_GAIN = 1.01f;
// Below this speed a boulder counts as stopped, and each level contact then costs it BOULDER_WEAR
// health until it is removed.
constexpr float BOULDER_STOPPED_SPEED = 10.0f;
constexpr float BOULDER_WEAR = 10.0f;
// Any other level object nearly stops on the level.
constexpr float SETTLE_LINEAR = 0.02f;
constexpr float SETTLE_ANGULAR = 0.01f;
constexpr float TORCH_WEAR = 10.0f;
constexpr float STALACTITE_WINDOW = 0.1f;
// The spawner asks for a boulder this often; a step longer than a second counts as none.
constexpr float SPAWNER_PERIOD = 1.5f;
constexpr float SPAWNER_LONGEST_STEP = 1.0f;
// A shot of pitch p loses (1 - sqrt(p)) x SHOT_LEVEL_WEAR health on the level, and a player it
// hits loses (SHOT_HIT_OFFSET - sqrt(p)) x SHOT_HIT_SCALE x SHOT_HIT_DAMAGE: pitch 0 costs 99.99,
// pitch 1 costs 0.99.
constexpr float SHOT_LEVEL_WEAR = 100.0f;
constexpr float SHOT_HIT_OFFSET = 1.01f;
constexpr float SHOT_HIT_SCALE = 0.99f;
constexpr float SHOT_HIT_DAMAGE = 100.0f;
// An enemy without an AI record loses PLAIN_ENEMY_DAMAGE plus 0 to PLAIN_ENEMY_DAMAGE_SPREAD - 1.
constexpr int PLAIN_ENEMY_DAMAGE = 15;
constexpr int PLAIN_ENEMY_DAMAGE_SPREAD = 20;
// A player hit by a boulder loses this much per unit of the boulder's speed.
constexpr float BOULDER_HIT_PER_SPEED = 0.1f;
// A shot of pitch p costs a boulder of pitch q
// BOULDER_SHOT_DAMAGE x (BOULDER_SHOT_PITCH_OFFSET - p) x (1 - |p - q|)^2.
constexpr float BOULDER_SHOT_DAMAGE = 100.0f;
// Being above 1, it leaves even a shot of pitch 1 a factor of 0.25.
constexpr float BOULDER_SHOT_PITCH_OFFSET = 1.25f;
// An explosion throws level objects along their offset from its centre, harder within the
// inner radius.
constexpr float INNER_BLAST_PUSH = 5.0f;
constexpr float OUTER_BLAST_PUSH = 3.5f;
const Vector3 SHELL_RAISE{0.0f, 30.0f, 0.0f};
constexpr float SHELL_RADIUS = 10.0f;
constexpr float SHELL_DENSITY = 1.0f;
constexpr float SPIKY_WALL_SPEED = 96.0f;
// Where MoveSpikyWall puts the touched object: it is moved, not removed, so it still exists in the
// world.
const Vector3 OUT_OF_THE_WAY{10000.0f, 10000.0f, 10000.0f};

Server* GetServer() {
    return Singleton<Server>::Get();
}

// ShooterRecord and SpawnExplosionShell test the result for null. The other callers use it
// directly, so they must run while the server has an entity manager.
ServerEntityManager* Manager() {
    return GetServer()->GetEntityManager();
}

float TickStep() {
    return GetServer()->GetTickStep();
}

void Bounce(GameObject& object) {
    object.SetAngularVelocity(object.GetAngularVelocity() * BOUNCE_ANGULAR);
    object.SetLinearVelocity(object.GetLinearVelocity() * BOUNCE_LINEAR);
}

// The partner is consumed: the next object contact sets a new one.
void EndObjectContact(GameObject& object) {
    // Clears partner and state together. Handlers call this last, because the touch functions they
    // start still read the partner.
    object.SetContactPartner(nullptr);
    object.RemoveState(GameObject::STATE_TOUCHED_OBJECT);
}

// The record of the player who fired the shot; null when that player has left.
ClientRecord* ShooterRecord(const GameObject& shot) {
    const ServerEntityManager* manager = Manager();
    // The search goes by identity and not by player index, because Server::RemoveClient renumbers
    // the indices of the remaining players when a client leaves.
    const GameObject* shooter = manager != nullptr ? manager->FindPlayerByIdentity(shot.GetOwnerIdentity()) : nullptr;
    return shooter != nullptr ? shooter->GetClientRecord() : nullptr;
}

// A kill by the shot's shooter: the shooter scores (unless it has left) and the victim counts a
// death; a shooter who killed itself loses a kill instead.
void ScoreKill(const GameObject& shot, GameObject& victim) {
    ClientRecord* shooter = ShooterRecord(shot);
    ClientRecord* own = victim.GetClientRecord();
    // Two records are the same only if shooter and victim are one player. The null test comes
    // first so that a departed shooter and a victim without a record do not pass as a suicide.
    if (shooter != nullptr && shooter == own) {
        --shooter->killCount;
    } else if (shooter != nullptr) {
        ++shooter->killCount;
        ++shooter->killStreak;
    }
    // Runs for suicides too, so killing yourself costs a kill, adds a death and ends the streak.
    if (own != nullptr) {
        ++own->deathCount;
        own->killStreak = 0;
    }
}

// Whether the shot is the player's own: by the shooter's identity, or by its player index for a
// shot without one.
bool IsOwnShot(const GameObject& shot, const GameObject& player) {
    // Identity 0 means that the shot carries none, and only then does the player index decide.
    if (shot.GetOwnerIdentity() != 0) {
        return shot.GetOwnerIdentity() == player.GetIdentity();
    }
    return shot.GetOwner() == player.GetIndex();
}

// The damage a grenade of strength S deals at distance d: (1 - d / r1) x S + S within the inner
// radius, else the outer fall-off (quadratic for players, linear for enemies).
float ExplosionDamage(float distance, float strength, bool quadratic) {
    // Callers must leave out distances of the outer radius or more first: beyond it the fall-off
    // turns negative and would add health.
    const ServerEntityManager* manager = Manager();
    const float inner = manager->GetInnerExplosionRadius();
    const float outer = manager->GetOuterExplosionRadius();
    if (distance <= inner) {
        // With strength 50 and inner radius 10, distance 0 deals 100, distance 5 deals 75 and
        // distance 10 deals 50.
        return (1.0f - distance / inner) * strength + strength;
    }
    const float fraction = distance / outer;
    // With strength 50 and outer radius 20, distance 15 gives a fraction of 0.75: a player loses
    // (1 - 0.5625) x 50 = 21.875, an enemy (1 - 0.75) x 50 = 12.5.
    return (1.0f - (quadratic ? fraction * fraction : fraction)) * strength;
}

}  // namespace

void ProjectileTick(GameObject& projectile) {
    projectile.SetAge(projectile.GetAge() + TickStep());
    // Contact handlers end a projectile by setting its health to zero; this test turns that into
    // removal.
    if (projectile.GetAge() >= projectile.GetLifetime() || projectile.GetHealth() <= 0.0f) {
        projectile.SetRemoveFlag(true);
    }
    // Tests the flag and not the two conditions above, so a grenade flagged for removal elsewhere
    // before this tick explodes as well.
    if (projectile.IsFlaggedForRemoval() && projectile.GetName() == "Grenade") {
        Explode(projectile);
    }
}

void ShellAndSpawnerTick(GameObject& object) {
    if (object.GetName() == "ExplosionShell") {
        object.SetAge(object.GetAge() + TickStep());
        if (object.GetAge() >= object.GetLifetime() || object.GetHealth() <= 0.0f) {
            object.SetRemoveFlag(true);
        }
        return;
    }
    if (object.GetName() != "BoulderSpawner") {
        return;
    }
    // Gives null both for an object without an AI record and for one whose record is of another
    // type; neither has a timer to advance.
    auto* record = dynamic_cast<SpawnerRecord*>(object.GetAiRecord());
    if (record == nullptr) {
        return;
    }
    const float step = TickStep();
    record->timer += step > SPAWNER_LONGEST_STEP ? 0.0f : step;
    // The timer must pass the period, not just reach it. With steps of 0.4 s it runs 0.4, 0.8,
    // 1.2, 1.6 and asks on the fourth.
    if (record->timer <= SPAWNER_PERIOD) {
        return;
    }
    // The request goes round through the network like any client's, so boulders come only while
    // this machine's client plays in the game it hosts.
    Client* client = Singleton<Client>::Find();
    if (client != nullptr) {
        Client* client = Singleton<Client>::Get();
        client->Send(BuildPacket(PKT_SPAWN_BOULDER, client->GetClientId()), client->GetServerAddress());
    }
    // Starts from zero rather than keeping the surplus, and does so without a client too, so no
    // requests pile up to be sent once one appears.
    record->timer = 0.0f;
}

void ProjectileTouchedLevel(GameObject& projectile) {
    if (projectile.GetName() == "Grenade") {
        Bounce(projectile);
    } else {
        // The square root makes low pitches wear quickly: pitch 0.25 loses 50 health per contact,
        // pitch 0.81 loses 10 and pitch 1 nothing. The pitch must not be negative.
        projectile.SetHealth(projectile.GetHealth() - (1.0f - std::sqrt(projectile.GetPitch())) * SHOT_LEVEL_WEAR);
    }
    projectile.RemoveState(GameObject::STATE_TOUCHED_LEVEL);
}

void ProjectileTouchedObject(GameObject& projectile) {
    GameObject* partner = projectile.GetContactPartner();
    if (partner != nullptr) {
        switch (partner->GetKind()) {
            case GameObject::KIND_PLAYER:
                // In local mode a shot or grenade that touches a player keeps its health and flies
                // on.
                if (GetServer()->GetMode() != Server::MODE_LOCAL) {
                    projectile.SetHealth(0.0f);
                }
                break;
            case GameObject::KIND_ENEMY:
                // A plain shot is spent on an enemy, while anything under another name, such as a
                // grenade, bounces off and goes on ageing.
                if (projectile.GetName() == "Projectile") {
                    projectile.SetHealth(0.0f);
                } else {
                    Bounce(projectile);
                }
                break;
            case GameObject::KIND_LEVEL_OBJECT: {
                ServerEntityManager* manager = Manager();
                const auto& table = manager->GetProjectileTouchTable();
                const auto found = table.find(partner->GetName());
                if (found != table.end()) {
                    // The touch function works on a local copy of the health, so its change counts
                    // only once it is written back below. A partner whose name is not in the table
                    // costs the projectile nothing.
                    float health = projectile.GetHealth();
                    found->second(*manager, health);
                    projectile.SetHealth(health);
                }
                break;
            }
            default:
                break;
        }
    }
    EndObjectContact(projectile);
}

void PlayerTouchedLevel(GameObject& player) {
    player.RemoveState(GameObject::STATE_TOUCHED_LEVEL);
}

void PlayerTouchedObject(GameObject& player) {
    GameObject* partner = player.GetContactPartner();
    // A player already at zero health takes no further hits, but the contact is still cleared at
    // the end.
    if (partner != nullptr && player.GetHealth() > 0.0f) {
        if (partner->GetKind() == GameObject::KIND_LEVEL_OBJECT && partner->GetName() == "SpikyWall") {
            player.SetHealth(0.0f);
        }
        const bool shot = partner->GetKind() == GameObject::KIND_PROJECTILE;
        // A shot with a negative owner index hurts no player, and neither does the player's own
        // shot.
        if (shot && partner->GetOwner() >= 0 && !IsOwnShot(*partner, player)) {
            // A shot of pitch 0.25 costs (1.01 - 0.5) x 0.99 x 100 = 50.49 health.
            player.SetHealth(player.GetHealth() -
                             (SHOT_HIT_OFFSET - std::sqrt(partner->GetPitch())) * SHOT_HIT_SCALE * SHOT_HIT_DAMAGE);
        }
        // A running respawn timer means the player is already dead, so the death is neither scored
        // nor carried out twice. Only a shot has a shooter to credit; a death on the spiky wall
        // leaves the kill and death counts alone here.
        if (player.GetHealth() <= 0.0f && player.GetRespawnTimer() <= 0.0f) {
            if (shot) {
                ScoreKill(*partner, player);
            }
            player.Die();
        }
    }
    EndObjectContact(player);
}

void EnemyThinks(GameObject& enemy) {
    if (EnemyBehaviour* enemies = Singleton<EnemyBehaviour>::Find()) {
        enemies->Think(enemy);
    }
}

void EnemyTouchedLevel(GameObject& enemy) {
    enemy.RemoveState(GameObject::STATE_TOUCHED_LEVEL);
}

void EnemyTouchedObject(GameObject& enemy) {
    const GameObject* partner = enemy.GetContactPartner();
    // Touching a grenade costs an enemy nothing; its harm comes from ExplodeEnemies when it goes
    // off.
    if (partner != nullptr && partner->GetKind() == GameObject::KIND_PROJECTILE && partner->GetName() != "Grenade") {
        const AiRecord* record = enemy.GetAiRecord();
        if (record == nullptr) {
            // The loss is 15 to 34 health, whatever the pitch of the shot. Enemies with an AI
            // record leave the outcome to EnemyBehaviour instead.
            enemy.SetHealth(enemy.GetHealth() -
                            static_cast<float>(PLAIN_ENEMY_DAMAGE + std::rand() % PLAIN_ENEMY_DAMAGE_SPREAD));
        } else if (EnemyBehaviour* enemies = Singleton<EnemyBehaviour>::Find()) {
            enemies->ShotHit(enemy, *partner);
        }
    }
    EndObjectContact(enemy);
}

void MapObjectTouchedLevel(GameObject& levelObject) {
    if (levelObject.GetName() == "Boulder") {
        // The speed is measured before the gain below. A boulder at speed 9 loses 10 health and
        // then rolls on at 9.18; one at speed 100 loses nothing and goes to 102.
        if (Vec3Length(levelObject.GetLinearVelocity()) < BOULDER_STOPPED_SPEED) {
            levelObject.SetHealth(levelObject.GetHealth() - BOULDER_WEAR);
        }
        if (levelObject.GetHealth() <= 0.0f) {
            levelObject.SetRemoveFlag(true);
        }
        levelObject.SetLinearVelocity(levelObject.GetLinearVelocity() * BOULDER_LINEAR_GAIN);
        levelObject.SetAngularVelocity(levelObject.GetAngularVelocity() * BOULDER_ANGULAR_GAIN);
    } else if (levelObject.GetName() != "HealthPack") {
        levelObject.SetLinearVelocity(levelObject.GetLinearVelocity() * SETTLE_LINEAR);
        levelObject.SetAngularVelocity(levelObject.GetAngularVelocity() * SETTLE_ANGULAR);
    }
    levelObject.RemoveState(GameObject::STATE_TOUCHED_LEVEL);
}

void MapObjectTouched(GameObject& levelObject) {
    const GameObject* partner = levelObject.GetContactPartner();
    // Contacts with enemies or other level objects start no touch function; they are just cleared.
    if (partner != nullptr &&
        (partner->GetKind() == GameObject::KIND_PLAYER || partner->GetKind() == GameObject::KIND_PROJECTILE)) {
        ServerEntityManager* manager = Manager();
        const auto& table = manager->GetObjectTouchTable();
        const auto found = table.find(levelObject.GetName());
        if (found != table.end()) {
            found->second(*manager, levelObject);
        }
    }
    EndObjectContact(levelObject);
}

void TorchProjectileTouch(ServerEntityManager&, float& projectileHealth) {
    // The reference is the copy held by ProjectileTouchedObject, which writes the result back to
    // the projectile.
    projectileHealth -= TORCH_WEAR;
}

void TorchTouched(ServerEntityManager&, GameObject& torch) {
    if (!torch.HasGravity()) {
        torch.SetGravity(true);
    }
}

void StalactiteTouched(ServerEntityManager&, GameObject& stalactite) {
    const GameObject* partner = stalactite.GetContactPartner();
    const float partnerPitch = partner != nullptr ? partner->GetPitch() : 0.0f;
    // A stalactite of pitch 0.5 falls to a partner of pitch 0.45 but answers one of 0.7 with the
    // dissonance sound. One that already has gravity also takes the sound branch, even on a match.
    if (std::fabs(stalactite.GetPitch() - partnerPitch) <= STALACTITE_WINDOW && !stalactite.HasGravity()) {
        stalactite.SetGravity(true);
    } else {
        SendDissonanceEffect("Dissonance");
    }
}

void VaseTouched(ServerEntityManager&, GameObject& vase) {
    const GameObject* partner = vase.GetContactPartner();
    // Grenades and players leave the vase standing; only a projectile under this exact name breaks
    // it.
    if (partner != nullptr && partner->GetKind() == GameObject::KIND_PROJECTILE && partner->GetName() == "Projectile") {
        vase.SetRemoveFlag(true);
    }
}

void BoulderTouched(ServerEntityManager&, GameObject& boulder) {
    GameObject* partner = boulder.GetContactPartner();
    if (partner == nullptr) {
        return;
    }
    if (partner->GetKind() == GameObject::KIND_PLAYER) {
        // Skips players who are dead or waiting to respawn, so rolling over them does not kill
        // them again.
        if (partner->GetHealth() > 0.0f && partner->GetRespawnTimer() <= 0.0f) {
            // A boulder at speed 300 costs 30 health, and one at rest nothing. The loss is taken
            // on the boulder's side alone, as PlayerTouchedObject has no case for boulders.
            partner->SetHealth(partner->GetHealth() - BOULDER_HIT_PER_SPEED * Vec3Length(boulder.GetLinearVelocity()));
            if (partner->GetHealth() <= 0.0f) {
                partner->Die();
            }
        }
    } else if (partner->GetKind() == GameObject::KIND_PROJECTILE) {
        const float p = partner->GetPitch();
        const float closeness = 1.0f - std::fabs(p - boulder.GetPitch());
        // Closeness is squared, so a mismatch weakens the shot fast: pitch 0.5 against a boulder
        // of 0.5 costs 75, against a boulder of 1 only 18.75. Removal waits for
        // MapObjectTouchedLevel, which checks the health.
        boulder.SetHealth(boulder.GetHealth() -
                          BOULDER_SHOT_DAMAGE * (BOULDER_SHOT_PITCH_OFFSET - p) * closeness * closeness);
    }
}

void Explode(GameObject& grenade) {
    ExplodePlayers(grenade);
    ExplodeEnemies(grenade);
    ExplodeMapObjects(grenade);
}

void ExplodePlayers(GameObject& grenade) {
    const Vector3 centre = grenade.GetPosition();
    const float strength = grenade.GetExplosionStrength();
    const float outer = Manager()->GetOuterExplosionRadius();
    for (const std::unique_ptr<GameObject>& player : Manager()->GetPlayers()) {
        const Vector3 position = player->GetPosition();
        if (!IsPotentiallyVisible(position, centre)) {
            continue;
        }
        const float distance = Vec3Length(position - centre);
        Singleton<DebugOutput>::Get()->ConsolePrint("Distance: %f", distance);
        // The line of sight is traced only for players within the radius, and a blocked line
        // shields them completely.
        if (distance >= outer || !LineOfSight(centre, position)) {
            continue;
        }
        // There is no check for the thrower here: a grenade hurts its own player too, and
        // ScoreKill then takes a kill away.
        player->SetHealth(player->GetHealth() - ExplosionDamage(distance, strength, true));
        if (player->GetHealth() <= 0.0f && player->GetRespawnTimer() <= 0.0f) {
            ScoreKill(grenade, *player);
            player->Die();
        }
    }
}

void ExplodeEnemies(GameObject& grenade) {
    const Vector3 centre = grenade.GetPosition();
    const float strength = grenade.GetExplosionStrength();
    const float outer = Manager()->GetOuterExplosionRadius();
    EnemyBehaviour* enemies = Singleton<EnemyBehaviour>::Find();
    for (const std::unique_ptr<GameObject>& enemy : Manager()->GetEnemies()) {
        const Vector3 position = enemy->GetPosition();
        // Unlike players, enemies get no line-of-sight test. EnemyBehaviour can exempt an enemy;
        // without it, every enemy in reach takes the damage.
        if (!IsPotentiallyVisible(position, centre) || (enemies != nullptr && !enemies->TakesExplosionDamage(*enemy))) {
            continue;
        }
        const float distance = Vec3Length(position - centre);
        if (distance >= outer) {
            continue;
        }
        enemy->SetHealth(enemy->GetHealth() - ExplosionDamage(distance, strength, false));
        // Told after the health has changed, so that EnemyBehaviour sees the new value.
        if (enemies != nullptr) {
            enemies->ExplosionDamaged(*enemy);
        }
    }
}

void ExplodeMapObjects(GameObject& grenade) {
    const Vector3 centre = grenade.GetPosition();
    const float inner = Manager()->GetInnerExplosionRadius();
    const float outer = Manager()->GetOuterExplosionRadius();
    for (const std::unique_ptr<GameObject>& object : Manager()->GetMapObjects()) {
        const Vector3 position = object->GetPosition();
        if (!IsPotentiallyVisible(position, centre)) {
            continue;
        }
        const Vector3 away = position - centre;
        const float distance = Vec3Length(away);
        if (distance < outer) {
            // Replaces the old velocity instead of adding to it. The offset is not normalised, so
            // the push grows with distance within each zone: with an inner radius of 10, an object
            // 8 away gets speed 40, one 12 away gets 42.
            object->SetLinearVelocity(away * (distance <= inner ? INNER_BLAST_PUSH : OUTER_BLAST_PUSH));
        }
    }
}

void SpawnExplosionShell(const Vector3& position, float pitch) {
    ServerEntityManager* manager = Manager();
    if (manager == nullptr) {
        return;
    }
    auto shell = std::make_unique<GameObject>();
    shell->SetSpawned(true);
    shell->SetKind(GameObject::KIND_LEVEL_OBJECT);
    shell->SetName("ExplosionShell");
    shell->AddState(GameObject::STATE_TICK);
    Physics* physics = Singleton<Physics>::Find();
    if (physics != nullptr) {
        Singleton<Physics>::Get()->CreateSphere(*shell, position + SHELL_RAISE, SHELL_RADIUS, SHELL_DENSITY, false,
                                                false, true);
    }
    shell->SetPitch(pitch);
    shell->SetLinearVelocity(Vector3());
    // Taken before the move below, which leaves shell empty. The object itself stays at its
    // address on the heap, so the reference holds as long as the manager keeps it.
    GameObject& placed = *shell;
    // The index is known only once the manager has taken the object, and it is set before the
    // spawn is announced.
    placed.SetIndex(manager->AddMapObject(std::move(shell)));
    AnnounceSpawn(placed);
}

void SendDissonanceEffect(const std::string& soundName) {
    // When no packet can be built from the name, nothing is queued and no client hears a sound.
    if (const std::optional<Packet> sound = BuildTextPacket(PKT_PLAY_SOUND, -1, soundName)) {
        QueueForAllClients(*sound);
    }
}

void MoveSpikyWall(ServerEntityManager& manager, GameObject& touched) {
    GameObject* wall = manager.FindByName("SpikyWall");
    GameObject* stop = manager.FindByName("SpikyWallStopNode");
    // Both objects are found by name; a level that lacks either leaves the touched object where it
    // is as well.
    if (wall == nullptr || stop == nullptr) {
        return;
    }
    const Vector3 way = Vec3Normalize(stop->GetPosition() - wall->GetPosition());
    wall->SetDirection(way);
    // The direction has length 1, so the speed is 96 however far the stop node is: a node straight
    // along x gives (96, 0, 0).
    wall->SetLinearVelocity(way * SPIKY_WALL_SPEED);
    // Without gravity the object does not start to fall from its new place.
    touched.SetGravity(false);
    touched.SetPosition(OUT_OF_THE_WAY);
}
