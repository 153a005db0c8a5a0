#pragma once

#include "Network/GameObject.h"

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
