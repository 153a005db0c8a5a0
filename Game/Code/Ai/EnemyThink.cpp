#include "Ai/EnemyThink.h"

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Network/GameObject.h"

void EnemyThink(GameObject& enemy) {
    AiRecord* record = enemy.GetAiRecord();
    if (record == nullptr || enemy.IsFlaggedForRemoval()) {
        return;
    }
    switch (record->GetTypeWord()) {
        case BansheeRecord::TYPE_WORD:
            BansheeThink(enemy, static_cast<BansheeRecord&>(*record));
            break;
        case BossRecord::TYPE_WORD:
            BossThink(enemy, static_cast<BossRecord&>(*record));
            break;
        default:
            break;
    }
}
