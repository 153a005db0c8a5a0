#include "Ai/Boss.h"

#include <cmath>

#include "Ai/EnemyThink.h"
#include "Ai/Steering.h"
#include "Ai/WaypointGraph.h"
#include "Graphics/Map.h"
#include "Graphics/ParticleManager.h"
#include "Graphics/PitchColor.h"
#include "Network/ServerFunctors.h"
#include "Physics/Raycast.h"
#include "Scripting/ScriptManager.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// Patrol: a node within this distance is passed; 2 units a tick, turning 1.5 radians a second.
constexpr float NODE_PASSED = 250.0f;
constexpr float PATROL_SPEED = 2.0f;
constexpr float PATROL_TURN_RATE = 1.5f;
// The player is noticed in sight within 60 degrees of the facing, or within 300 units, and
// looked for again once a second.
constexpr float SIGHT_FACING = 0.5f;
constexpr float NOTICE_RANGE = 300.0f;
constexpr float SIGHT_INTERVAL = 1.0f;
// Chasing: the target straight ahead is within about 25.8 degrees.
constexpr float AHEAD_FACING = 0.9f;
constexpr float CHASE_SPEED = 3.0f;
constexpr float CHASE_TURN_RATE = 1.5f;
constexpr float TURN_SPEED = 0.5f;
constexpr float TURN_TURN_RATE = 2.0f;
constexpr float CHASE_GIVE_UP = 10.0f;
constexpr float ATTACK_RANGE = 250.0f;
// Stomping, attacking and being hurt last this long; the grenade goes at the charge's end.
constexpr float STOMP_TIME = 1.5f;
constexpr float CHARGE_TIME = 1.5f;
constexpr float ATTACK_TIME = 2.5f;
constexpr float HURT_TIME = 7.0f;
// The credits start this long after the Boss's death.
constexpr float DYING_TIME = 2.5f;
// The pitch climbs a step every tenth of a second and starts again from 0 past 1.
constexpr float PITCH_INTERVAL = 0.1f;
constexpr float PITCH_STEP = 0.005f;
// A shot this near the Boss's pitch while it attacks hurts it.
constexpr float RESONANCE_WINDOW = 0.1f;
constexpr float HURT_DAMAGE = 50.0f;
// The thrown grenade: placed ahead of the Boss, still, and weak.
constexpr float GRENADE_REACH = 250.0f;
constexpr float GRENADE_RADIUS = 0.01f;
constexpr float GRENADE_DENSITY = 100.0f;
constexpr float GRENADE_STRENGTH = 5.0f;
constexpr int32_t GRENADE_OWNER = 0;
constexpr float FALL_TIME_SCALE = 2.0f;

void Enter(GameObject& boss, BossRecord& record, int state, const char* animation, float now) {
    record.state = state;
    boss.SetAnimation(animation);
    record.stateTime = now;
}

// Back to the patrol, which the console shows.
void ReturnToPatrol(GameObject& boss, BossRecord& record, float now) {
    Enter(boss, record, BossRecord::PATROL, "BossWalk", now);
    Singleton<DebugOutput>::Get()->ConsolePrint("BossWalk");
}

// The player is in sight ahead, or near whatever the Boss faces.
bool NoticesPlayer(GameObject& boss, const Vector3& position, const Vector3& player) {
    return (IsFacing(boss, player, SIGHT_FACING) && LineOfSight(position, player)) ||
           IsWithinRange(position, player, NOTICE_RANGE);
}

Color ColorOf(const BossRecord& record) {
    return PitchColor(record.pitch);
}

// The patrol node walked to: the first of the route, from the patrol index on, that the graph
// holds (the index moves to it). False when the route names no node the graph holds.
bool PatrolNode(BossRecord& record, Vector3& node) {
    const WaypointGraph* graph = Singleton<WaypointGraph>::Get();
    const int count = static_cast<int>(record.patrol.size());
    for (int tried = 0; tried < count; ++tried) {
        if (record.patrolIndex < 0 || record.patrolIndex >= count) {
            record.patrolIndex = 0;
        }
        if (graph->GetNodePosition(record.patrol[static_cast<size_t>(record.patrolIndex)], node)) {
            return true;
        }
        ++record.patrolIndex;
    }
    return false;
}

void Patrol(GameObject& boss, BossRecord& record, const Vector3& player, float now) {
    const Vector3 position = boss.GetPosition();
    Vector3 node;
    if (PatrolNode(record, node)) {
        if (IsWithinRange(position, node, NODE_PASSED)) {
            record.patrolIndex = (record.patrolIndex + 1) % static_cast<int>(record.patrol.size());
        }
        MoveToward(boss, node, PATROL_SPEED, PATROL_TURN_RATE);
    } else {
        // With no node of its route in the level the Boss keeps watch where it stands.
        const float dt = ServerTickStep();
        boss.ApplyGravity(FALL_TIME_SCALE * dt);
        boss.MoveController(Vector3(), FALL_TIME_SCALE * dt);
    }
    if (record.stateTime + SIGHT_INTERVAL < now && NoticesPlayer(boss, position, player)) {
        record.target = player;
        Enter(boss, record, BossRecord::CHASE, "BossWalk", now);
        record.patrolIndex = 0;
        Singleton<DebugOutput>::Get()->ConsolePrint("BossWalk");
    }
}

void Chase(GameObject& boss, BossRecord& record, const Vector3& player, float now) {
    const Vector3 position = boss.GetPosition();
    if (record.stateTime + SIGHT_INTERVAL < now && NoticesPlayer(boss, position, player)) {
        record.target = player;
        record.stateTime = now;
    }
    const bool near = IsWithinRange(position, record.target, NOTICE_RANGE);
    const bool ahead = IsFacing(boss, record.target, AHEAD_FACING);
    const bool roughly = IsFacing(boss, record.target, SIGHT_FACING);
    if (near && ahead && !IsFacing(boss, player, SIGHT_FACING)) {
        Enter(boss, record, BossRecord::STOMP, "BossStomp", now);
    } else if ((near && !ahead) || !roughly) {
        MoveToward(boss, record.target, TURN_SPEED, TURN_TURN_RATE);
    } else {
        MoveToward(boss, record.target, CHASE_SPEED, CHASE_TURN_RATE);
    }
    if (record.stateTime + CHASE_GIVE_UP < now) {
        ReturnToPatrol(boss, record, now);
    }
    if (IsWithinRange(position, record.target, ATTACK_RANGE) && IsFacing(boss, player, AHEAD_FACING)) {
        Enter(boss, record, BossRecord::ATTACK, "BossAttack01", now);
        Singleton<DebugOutput>::Get()->ConsolePrint("BossAttack");
    }
}

// The grenade of the attack: still, ahead of the Boss, of its pitch. Like every grenade that is
// flagged, it explodes in the projectile walk of this tick and its removal leaves the explosion
// shell. The clients hear of it first, so their projectile lists stay in step with the removal.
void ThrowGrenade(GameObject& boss, const BossRecord& record) {
    ProjectileLaunch grenade;
    grenade.name = "Grenade";
    grenade.position = boss.GetPosition() + boss.GetDirection() * GRENADE_REACH;
    grenade.radius = GRENADE_RADIUS;
    grenade.density = GRENADE_DENSITY;
    grenade.gravity = true;
    grenade.pitch = record.pitch;
    grenade.explosionStrength = GRENADE_STRENGTH;
    grenade.removeFlag = true;
    grenade.ownerIndex = GRENADE_OWNER;
    LaunchProjectile(grenade);
}

void Attack(GameObject& boss, BossRecord& record, float now) {
    if (now < record.stateTime + CHARGE_TIME && record.charge) {
        record.charge = false;
        if (ParticleManager* particles = Singleton<ParticleManager>::Find()) {
            particles->CreateStreamEmitter(boss.GetPosition(), ColorOf(record), nullptr);
        }
    }
    if (record.stateTime + CHARGE_TIME < now && !record.charge) {
        record.charge = true;
        ThrowGrenade(boss, record);
    }
    if (record.stateTime + ATTACK_TIME < now) {
        ReturnToPatrol(boss, record, now);
    }
}

// The credits and the objective timer start, the keys are disabled, and the Boss goes.
void EndGame(GameObject& boss) {
    Map* map = Singleton<Map>::Get();
    map->SetCreditsActive(true);
    map->SetObjectiveTimer(0.0f);
    if (ScriptManager* scriptManager = Singleton<ScriptManager>::Find()) {
        scriptManager->RunString("DisableKeys()");
    }
    boss.SetRemoveFlag(true);
}

void DriftPitch(GameObject& boss, BossRecord& record, float now) {
    const bool drifts =
        record.state == BossRecord::PATROL || record.state == BossRecord::CHASE || record.state == BossRecord::STOMP;
    if (!drifts || !(record.pitchTime + PITCH_INTERVAL < now)) {
        return;
    }
    record.pitchTime = now;
    if (ParticleManager* particles = Singleton<ParticleManager>::Find()) {
        particles->CreatePuffEmitter(boss.GetPosition(), ColorOf(record), nullptr);
    }
    record.pitch += PITCH_STEP;
    if (record.pitch > 1.0f) {
        record.pitch = 0.0f;
    }
}

}  // namespace

void BossThink(GameObject& boss, BossRecord& record) {
    GameObject* player = FirstPlayer();
    if (player == nullptr) {
        return;
    }
    const Vector3 playerPosition = player->GetPosition();
    const float now = ServerTime();
    switch (record.state) {
        case BossRecord::PATROL:
            Patrol(boss, record, playerPosition, now);
            break;
        case BossRecord::CHASE:
            Chase(boss, record, playerPosition, now);
            break;
        case BossRecord::STOMP:
            if (record.stateTime + STOMP_TIME < now) {
                ReturnToPatrol(boss, record, now);
            }
            break;
        case BossRecord::ATTACK:
            Attack(boss, record, now);
            break;
        case BossRecord::HURT:
            if (record.stateTime + HURT_TIME < now) {
                ReturnToPatrol(boss, record, now);
            }
            break;
        case BossRecord::DYING:
            if (record.stateTime + DYING_TIME < now) {
                EndGame(boss);
            }
            break;
        default:
            break;
    }
    DriftPitch(boss, record, now);
    if (boss.GetHealth() <= 0.0f && record.state != BossRecord::DYING) {
        Enter(boss, record, BossRecord::DYING, "BossDeath", now);
        Singleton<DebugOutput>::Get()->ConsolePrint("BossDie");
    }
}

void BossResonanceHit(GameObject& enemy, const GameObject& projectile) {
    BossRecord* record = RecordOfType<BossRecord>(enemy);
    if (record == nullptr) {
        return;
    }
    const float p = projectile.GetPitch();
    const float now = ServerTime();
    if (record->state == BossRecord::ATTACK && std::fabs(p - record->pitch) < RESONANCE_WINDOW) {
        Enter(enemy, *record, BossRecord::HURT, "BossHurt", now);
    }
    if (record->state == BossRecord::HURT || record->state == BossRecord::STOMP) {
        enemy.SetHealth(enemy.GetHealth() - (1.25f - p) * HURT_DAMAGE);
    } else if (record->state == BossRecord::PATROL) {
        if (GameObject* player = FirstPlayer()) {
            record->target = player->GetPosition();
        }
        Enter(enemy, *record, BossRecord::CHASE, "BossWalk", now);
    }
}
