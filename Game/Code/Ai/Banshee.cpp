#include "Ai/Banshee.h"

#include <cmath>
#include <cstdlib>

#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

constexpr float LAVA_RATE = 30.0f;
// A dying Banshee is removed this long after its death.
constexpr float DYING_TIME = 3.0f;

}  // namespace

BansheeRecord::BansheeRecord() : pitch(static_cast<float>(std::rand() % 1024) / 1023.0f) {}

float ServerTime() {
    const Timer* timer = Singleton<Server>::Get()->GetTimer();
    return timer != nullptr ? static_cast<float>(timer->GetTimeSinceStart()) : 0.0f;
}

void BansheeThink(GameObject& banshee, BansheeRecord& record) {
    const ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager();
    if (manager == nullptr || manager->GetPlayer(0) == nullptr) {
        return;
    }
    banshee.CheckLava(LAVA_RATE);
    const float now = ServerTime();
    if (record.state == BansheeRecord::DYING && now > record.stateTime + DYING_TIME) {
        banshee.SetRemoveFlag(true);
    }
    if (banshee.GetHealth() <= 0.0f && record.state != BansheeRecord::DYING) {
        banshee.SetAnimation("BansheeDeath");
        record.state = BansheeRecord::DYING;
        record.stateTime = now;
    }
}

void BansheeResonanceHit(const BansheeRecord& record, GameObject& enemy, const GameObject& projectile) {
    const float p = projectile.GetPitch();
    const float closeness = 1.0f - std::fabs(p - record.pitch);
    enemy.SetHealth(enemy.GetHealth() - closeness * closeness * (1.25f - p) * 50.0f);
}
