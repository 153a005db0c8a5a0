/*
 * Runs one enemy's behaviour for a call, trying its record as a Banshee's first and as the Boss's
 * only when that fails.
 */
#include "Ai/EnemyThink.h"

#include "Ai/Banshee.h"
#include "Ai/Boss.h"

void EnemyThink(GameObject& enemy) {
    if (enemy.GetAiRecord() == nullptr || enemy.IsFlaggedForRemoval()) {
        return;
    }
    if (BansheeRecord* banshee = RecordOfType<BansheeRecord>(enemy)) {
        BansheeThink(enemy, *banshee);
    } else if (BossRecord* boss = RecordOfType<BossRecord>(enemy)) {
        BossThink(enemy, *boss);
    }
}
