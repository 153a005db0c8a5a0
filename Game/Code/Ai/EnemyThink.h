#pragma once

#include "Network/EnemyBehaviour.h"
#include "Network/GameObject.h"
#include "Utility/Singleton.h"

// The behaviour of enemy state 8: hands the enemy to the behaviour its record's type word names
// (a Banshee or the Boss). Nothing for an enemy without a record, of another type, or flagged
// for removal.
void EnemyThink(GameObject& enemy);

// The object's AI record as the record type its type word names; null when it has no record,
// when the word names another type, or when the record is not of that type after all.
template <typename Record>
Record* RecordOfType(const GameObject& object) {
    AiRecord* record = object.GetAiRecord();
    return record != nullptr && record->GetTypeWord() == Record::TYPE_WORD ? dynamic_cast<Record*>(record) : nullptr;
}

// The enemies' side of the server's gameplay, each rule chosen by the enemy's record type: the
// Banshees and the Boss. The program makes it once, as Singleton<EnemyRules>: it is then the
// EnemyBehaviour of every server.
class EnemyRules : public EnemyBehaviour {
public:
    using SingletonInterfaces = SingletonInterfaceList<EnemyBehaviour>;

    EnemyRules();
    virtual ~EnemyRules();
    EnemyRules(const EnemyRules&) = delete;
    EnemyRules& operator=(const EnemyRules&) = delete;

    // A Banshee's record with its own pitch (which the enemy takes), the Boss's record.
    void SetUpEnemy(LevelObject object, GameObject& enemy) override;
    void Think(GameObject& enemy) override { EnemyThink(enemy); }
    // The Banshee's and the Boss's resonance hits.
    void ShotHit(GameObject& enemy, const GameObject& shot) override;
    // The Boss takes no harm from explosions.
    bool TakesExplosionDamage(const GameObject& enemy) const override;
    // A Banshee without health left starts dying.
    void ExplosionDamaged(GameObject& enemy) override;
};
