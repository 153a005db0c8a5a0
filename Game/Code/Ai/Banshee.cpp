#include "Ai/Banshee.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Ai/WaypointGraph.h"
#include "Network/GameObjectFilters.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Physics/Raycast.h"
#include "Utility/Singleton.h"

namespace {

constexpr float LAVA_RATE = 30.0f;
// Crawling: units a tick, an instant turn, and how near a node counts as reached.
constexpr float CRAWL_SPEED = 5.0f;
constexpr float CRAWL_TURN_RATE = 1000000.0f;
constexpr float NODE_REACHED = 10.0f;
// Half the width of the way that must be open for the Banshee to leave its path.
constexpr float PATH_HALF_WIDTH = 41.0f;
// The player within this distance, horizontally and vertically, is attacked.
constexpr float ATTACK_RANGE = 200.0f;
constexpr float STRIKE_INTERVAL = 0.75f;
constexpr float STRIKE_REACH = 250.0f;
constexpr float STRIKE_DAMAGE = 5.0f;
// An attack lasts at least this long before the Banshee crawls after a player out of reach.
constexpr float ATTACK_HOLD = 3.0f;
// A dying Banshee is removed this long after its death.
constexpr float DYING_TIME = 3.0f;
constexpr float FALL_TIME_SCALE = 2.0f;
constexpr int PITCH_STEPS = 1024;

// Stands and falls where it is.
void Stand(GameObject& banshee) {
    const float dt = ServerTickStep();
    banshee.ApplyGravity(FALL_TIME_SCALE * dt);
    banshee.MoveController(Vector3(), FALL_TIME_SCALE * dt);
}

void Enter(GameObject& banshee, BansheeRecord& record, int state, const char* animation, float now) {
    record.state = state;
    banshee.SetAnimation(animation);
    record.stateTime = now;
}

void Idle(GameObject& banshee, BansheeRecord& record, GameObject& player, float now) {
    Stand(banshee);
    const Vector3 position = banshee.GetPosition();
    if (LineOfSight(position, player.GetPosition())) {
        Enter(banshee, record, BansheeRecord::CRAWL, "BansheeCrawl", now);
        PlanPathToPlayer(position, record.path);
    }
}

void Crawl(GameObject& banshee, BansheeRecord& record, GameObject& player, float now) {
    const Vector3 position = banshee.GetPosition();
    const ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager();
    if (manager != nullptr && manager->HasPlayerWaypointChanged()) {
        PlanPathToPlayer(position, record.path);
    }
    const Vector3 playerPosition = player.GetPosition();
    Vector3 target = playerPosition;
    if (!record.path.empty() && !ClearPath(banshee, target, PATH_HALF_WIDTH, &PathFilter)) {
        const WaypointGraph* graph = Singleton<WaypointGraph>::Get();
        Vector3 node;
        // A node that is gone (or reached) leaves the path: the next one is aimed at instead.
        if (!graph->GetNodePosition(record.path.back(), node) || IsWithinRange(position, node, NODE_REACHED)) {
            record.path.pop_back();
        }
        if (!record.path.empty() && graph->GetNodePosition(record.path.back(), node)) {
            target = node;
        }
    }
    MoveToward(banshee, target, CRAWL_SPEED, CRAWL_TURN_RATE);
    if (std::fabs(position.y - playerPosition.y) < ATTACK_RANGE &&
        IsWithinRange(position, playerPosition, ATTACK_RANGE)) {
        Enter(banshee, record, BansheeRecord::ATTACK, "BansheeAttack", now);
    }
}

void Attack(GameObject& banshee, BansheeRecord& record, GameObject& player, float now) {
    const Vector3 position = banshee.GetPosition();
    const Vector3 playerPosition = player.GetPosition();
    Vector3 flat = playerPosition - position;
    flat.y = 0.0f;
    flat = Vec3Normalize(flat);
    // A player straight above or below has no direction to face or strike along.
    if (flat != Vector3()) {
        banshee.SetDirection(flat);
        if (std::max(record.stateTime, record.lastStrike) + STRIKE_INTERVAL < now) {
            PhysicsObject* struck = nullptr;
            if (Raycast(position, position + flat * STRIKE_REACH, &LivePlayersFilter, &struck) && struck != nullptr) {
                GameObject& hit = *AsGameObject(struck);
                hit.SetHealth(hit.GetHealth() - STRIKE_DAMAGE);
                record.lastStrike = now;
                if (hit.GetHealth() <= 0.0f && hit.GetRespawnTimer() <= 0.0f) {
                    hit.Die();
                }
            }
        }
    }
    if (!IsWithinRange(position, playerPosition, ATTACK_RANGE) && record.stateTime + ATTACK_HOLD < now) {
        Enter(banshee, record, BansheeRecord::CRAWL, "BansheeCrawl", now);
        PlanPathToPlayer(position, record.path);
    }
}

}  // namespace

BansheeRecord::BansheeRecord()
    : pitch(static_cast<float>(std::rand() % PITCH_STEPS) / static_cast<float>(PITCH_STEPS - 1)) {}

void BansheeThink(GameObject& banshee, BansheeRecord& record) {
    GameObject* player = FirstPlayer();
    if (player == nullptr) {
        return;
    }
    banshee.CheckLava(LAVA_RATE);
    const float now = ServerTime();
    switch (record.state) {
        case BansheeRecord::IDLE:
            Idle(banshee, record, *player, now);
            break;
        case BansheeRecord::CRAWL:
            Crawl(banshee, record, *player, now);
            break;
        case BansheeRecord::ATTACK:
            Attack(banshee, record, *player, now);
            break;
        case BansheeRecord::DYING:
            if (now > record.stateTime + DYING_TIME) {
                banshee.SetRemoveFlag(true);
            }
            break;
        default:
            break;
    }
    if (banshee.GetHealth() <= 0.0f && record.state != BansheeRecord::DYING) {
        Enter(banshee, record, BansheeRecord::DYING, "BansheeDeath", now);
    }
}

void BansheeResonanceHit(const BansheeRecord& record, GameObject& enemy, const GameObject& projectile) {
    const float p = projectile.GetPitch();
    const float closeness = 1.0f - std::fabs(p - record.pitch);
    enemy.SetHealth(enemy.GetHealth() - closeness * closeness * (1.25f - p) * 50.0f);
}
