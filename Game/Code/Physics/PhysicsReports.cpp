#include "Physics/PhysicsReports.h"

#include "Physics/PhysicsObject.h"

namespace {

// Every actor of an object holds the PhysicsObject that owns it; the level's holds none.
PhysicsObject* UserObject(const Platform::Actor* actor) {
    return actor != nullptr ? static_cast<PhysicsObject*>(actor->GetUserData()) : nullptr;
}

// Both objects touched each other, or the one present touched the level.
void RecordTouch(PhysicsObject* a, PhysicsObject* b) {
    if (a != nullptr && b != nullptr) {
        a->OnTouchObject(*b);
        b->OnTouchObject(*a);
    } else if (a != nullptr) {
        a->OnTouchLevel();
    } else if (b != nullptr) {
        b->OnTouchLevel();
    }
}

}  // namespace

void ContactReport::OnContactNotify(Platform::ContactPair& pair, uint32_t) {
    RecordTouch(UserObject(pair.actors[0]), UserObject(pair.actors[1]));
}

Platform::ControllerAction ControllerHitReport::OnShapeHit(Platform::Controller& controller, Platform::Shape& shape) {
    PhysicsObject* a = UserObject(controller.GetActor());
    PhysicsObject* b = UserObject(&shape.GetActor());
    if (a != nullptr && !a->MakesControllerTouches()) {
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
