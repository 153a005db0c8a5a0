/*
 * Each filter tests for null, which stands for the level, before it reads the object's kind,
 * health or record.
 */
#include "Network/GameObjectFilters.h"

#include "Network/GameObject.h"

bool LivePlayersFilter(PhysicsObject* hit) {
    const GameObject* object = AsGameObject(hit);
    return object == nullptr || object->GetKind() != GameObject::KIND_PLAYER || object->GetHealth() <= 0.0f;
}

bool LavaMarkerFilter(PhysicsObject* hit) {
    const GameObject* object = AsGameObject(hit);
    // A boulder spawner's record has word 0, so it is ignored just like a level object without a
    // record.
    return object == nullptr || object->GetKind() != GameObject::KIND_LEVEL_OBJECT ||
           object->GetAiRecord() == nullptr || object->GetAiRecord()->GetTypeWord() != LavaMarkerRecord::TYPE_WORD;
}

bool PathFilter(PhysicsObject* hit) {
    const GameObject* object = AsGameObject(hit);
    if (object == nullptr) {
        // Unlike in the other two filters, the level counts as a hit here.
        return false;
    }
    return object->GetKind() == GameObject::KIND_PLAYER || object->GetKind() == GameObject::KIND_PROJECTILE;
}
