#include "Physics/PhysicsReports.h"

#include "Network/GameObject.h"

namespace {

GameObject* UserObject(const Platform::Actor* actor) {
    return actor != nullptr ? static_cast<GameObject*>(actor->GetUserData()) : nullptr;
}

// Both objects touched each other, or the one present touched the level.
void RecordTouch(GameObject* a, GameObject* b) {
    if (a != nullptr && b != nullptr) {
        a->AddState(GameObject::STATE_TOUCHED_OBJECT);
        a->SetContactPartner(b);
        b->AddState(GameObject::STATE_TOUCHED_OBJECT);
        b->SetContactPartner(a);
    } else if (a != nullptr) {
        a->AddState(GameObject::STATE_TOUCHED_LEVEL);
    } else if (b != nullptr) {
        b->AddState(GameObject::STATE_TOUCHED_LEVEL);
    }
}

}  // namespace

void ContactReport::OnContactNotify(Platform::ContactPair& pair, uint32_t) {
    RecordTouch(UserObject(pair.actors[0]), UserObject(pair.actors[1]));
}

Platform::ControllerAction ControllerHitReport::OnShapeHit(Platform::Controller& controller, Platform::Shape& shape) {
    GameObject* a = UserObject(controller.GetActor());
    GameObject* b = UserObject(&shape.GetActor());
    if (a != nullptr && a->GetHealth() <= 0.0f) {
        return Platform::CONTROLLER_ACTION_NONE;
    }
    RecordTouch(a, b);
    return Platform::CONTROLLER_ACTION_NONE;
}

Platform::ControllerAction ControllerHitReport::OnControllerHit(Platform::Controller&, Platform::Controller&) {
    return Platform::CONTROLLER_ACTION_NONE;
}

ControllerHitReport& GetControllerHitReport() {
    static ControllerHitReport report;
    return report;
}

bool PhysicsRaycastReport::OnHit(const Platform::RaycastHit&) {
    // The trace request's ray changes nothing: every hit is passed over and the cast goes on.
    return true;
}

void TriggerReport::OnTrigger(Platform::Shape&, Platform::Shape&, uint32_t) {
    // Trigger events change no object: the game's volumes are solid shapes with contact reports.
}
