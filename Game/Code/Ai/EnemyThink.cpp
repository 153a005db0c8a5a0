/*
 * Ties enemies to their behaviour through the AI record attached at set-up, whose type then picks
 * the think step, shot damage and explosion rule.
 */
#include "Ai/EnemyThink.h"

#include <memory>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Ai/Steering.h"
#include "Utility/Singleton.h"

void EnemyThink(GameObject& enemy) {
    // Without the flag test a dying Boss awaiting removal could run its ending again.
    if (enemy.GetAiRecord() == nullptr || enemy.IsFlaggedForRemoval()) {
        return;
    }
    if (BansheeRecord* banshee = RecordOfType<BansheeRecord>(enemy)) {
        BansheeThink(enemy, *banshee);
    } else if (BossRecord* boss = RecordOfType<BossRecord>(enemy)) {
        BossThink(enemy, *boss);
    }
}

EnemyRules::EnemyRules() = default;

EnemyRules::~EnemyRules() = default;

void EnemyRules::SetUpEnemy(LevelObject object, GameObject& enemy) {
    if (object == LevelObject::BANSHEE) {
        auto record = std::make_unique<BansheeRecord>();
        // The pitch is read first, since the move below leaves record null.
        enemy.SetPitch(record->pitch);
        enemy.SetAiRecord(std::move(record));
    } else if (object == LevelObject::BOSS) {
        enemy.SetAiRecord(std::make_unique<BossRecord>());
    }
}

void EnemyRules::ShotHit(GameObject& enemy, const GameObject& shot) {
    if (const BansheeRecord* banshee = RecordOfType<BansheeRecord>(enemy)) {
        // With both pitches 0.5 this costs 0.75 x 50 = 37.5 health; BansheeThink notices a death.
        BansheeResonanceHit(*banshee, enemy, shot);
    } else if (RecordOfType<BossRecord>(enemy) != nullptr) {
        BossResonanceHit(enemy, shot);
    }
}

bool EnemyRules::TakesExplosionDamage(const GameObject& enemy) const {
    // An enemy without a record also answers true.
    return RecordOfType<BossRecord>(enemy) == nullptr;
}

void EnemyRules::ExplosionDamaged(GameObject& enemy) {
    BansheeRecord* banshee = RecordOfType<BansheeRecord>(enemy);
    if (banshee != nullptr && enemy.GetHealth() <= 0.0f) {
        // Enters DYING at once, so BansheeThink only has to count the 3 s from this stateTime.
        enemy.SetAnimation("BansheeDeath");
        banshee->state = BansheeRecord::DYING;
        banshee->stateTime = ServerTime();
    }
}
