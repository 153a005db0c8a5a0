#include "Ai/Boss.h"

#include <cmath>

#include "Ai/Banshee.h"
#include "Graphics/Map.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Scripting/ScriptManager.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// The credits start this long after the Boss's death.
constexpr float DYING_TIME = 2.5f;
// A shot this near the Boss's pitch while it attacks hurts it.
constexpr float RESONANCE_WINDOW = 0.1f;

GameObject* FirstPlayer() {
    const ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager();
    return manager != nullptr ? manager->GetPlayer(0) : nullptr;
}

}  // namespace

void BossThink(GameObject& boss, BossRecord& record) {
    if (FirstPlayer() == nullptr) {
        return;
    }
    const float now = ServerTime();
    if (record.state == BossRecord::DYING && record.stateTime + DYING_TIME < now) {
        Map* map = Singleton<Map>::Get();
        map->SetCreditsActive(true);
        map->SetObjectiveTimer(0.0f);
        if (Singleton<ScriptManager>::Exists()) {
            Singleton<ScriptManager>::Get()->RunString("DisableKeys()");
        }
        boss.SetRemoveFlag(true);
    }
    if (boss.GetHealth() <= 0.0f && record.state != BossRecord::DYING) {
        boss.SetAnimation("BossDeath");
        record.state = BossRecord::DYING;
        record.stateTime = now;
        Singleton<DebugOutput>::Get()->ConsolePrint("BossDie");
    }
}

void BossResonanceHit(GameObject& enemy, const GameObject& projectile) {
    auto* record = dynamic_cast<BossRecord*>(enemy.GetAiRecord());
    if (record == nullptr) {
        return;
    }
    const float p = projectile.GetPitch();
    const float now = ServerTime();
    if (record->state == BossRecord::ATTACK && std::fabs(p - record->pitch) < RESONANCE_WINDOW) {
        record->state = BossRecord::HURT;
        enemy.SetAnimation("BossHurt");
        record->stateTime = now;
    }
    if (record->state == BossRecord::HURT || record->state == BossRecord::STOMP) {
        enemy.SetHealth(enemy.GetHealth() - (1.25f - p) * 50.0f);
    } else if (record->state == BossRecord::PATROL) {
        if (GameObject* player = FirstPlayer()) {
            record->target = player->GetPosition();
        }
        record->state = BossRecord::CHASE;
        enemy.SetAnimation("BossWalk");
        record->stateTime = now;
    }
}
