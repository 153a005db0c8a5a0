#pragma once

#include "Platform/Physics/Controller.h"
#include "Platform/Physics/PhysicsSdk.h"

// The reports through which the scene tells the game about touches. An actor's user pointer
// leads to the PhysicsObject that owns it; a null user pointer is the level. Each touch goes to
// the objects' touch operations: when both are objects each is told of the other (the first
// actor's first), otherwise the one present is told it touched the level.

// Installed in the scene: told of the start and the end of every touch alike.
class ContactReport : public Platform::ContactCallback {
public:
    void OnContactNotify(Platform::ContactPair& pair, uint32_t events) override;
};

// The hit report of every character controller. Nothing happens for a controller whose object
// makes no controller touches; controllers touching controllers do nothing.
class ControllerHitReport : public Platform::ControllerHitCallback {
public:
    Platform::ControllerAction OnShapeHit(Platform::Controller& controller, Platform::Shape& shape) override;
    Platform::ControllerAction OnControllerHit(Platform::Controller& controller, Platform::Controller& other) override;
};

// The one controller hit report, which lives as long as the program.
ControllerHitReport& GetControllerHitReport();

// Handed to the trace request: lets the cast go on past every hit, keeping nothing.
class PhysicsRaycastReport : public Platform::RaycastCallback {
public:
    bool OnHit(const Platform::RaycastHit& hit) override;
};

// Installed in the scene: a trigger event changes no object.
class TriggerReport : public Platform::TriggerCallback {
public:
    void OnTrigger(Platform::Shape& triggerShape, Platform::Shape& otherShape, uint32_t status) override;
};
