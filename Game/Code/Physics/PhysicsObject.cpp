/*
 * Passes reads and writes on to the actor or controller, and moves characters by a vertical speed
 * kept here instead of by the scene's gravity. A character's step is ApplyGravity followed by
 * MoveController; the grounded flag that the move leaves behind decides what the next Jump and
 * ApplyGravity do.
 */
#include "Physics/PhysicsObject.h"

#include "Physics/Physics.h"
#include "Platform/Physics/Controller.h"
#include "Platform/Physics/PhysicsSdk.h"
#include "System/ServerHost.h"
#include "Utility/Singleton.h"

namespace {

// Counted on the scene's clock, which runs at five times the server's: 0.4 s pass in 0.08 s of
// ticks.
constexpr float WAKE_COUNTER = 0.4f;
// Moves shorter than this are not made.
constexpr float CONTROLLER_MIN_DISTANCE = 0.001f;
// Shape collision group 0, the group of every shape of the game.
constexpr uint32_t ACTIVE_GROUPS = 1;
constexpr float RESIZED_SKIN_WIDTH = 0.1f;

// No-clip is the server's rule: without a server it is off.
bool NoClip() {
    const ServerHost* server = Singleton<ServerHost>::Find();
    return server != nullptr && server->IsNoClip();
}

}  // namespace

Vector3 PhysicsObject::GetPosition() {
    return actor != nullptr ? actor->GetGlobalPosition() : Vector3();
}

void PhysicsObject::SetPosition(Vector3 position) {
    if (actor != nullptr) {
        actor->SetGlobalPosition(position);
    }
}

void PhysicsObject::SetControllerPosition(Vector3 position) {
    if (controller != nullptr) {
        controller->SetPosition(position);
    }
}

Vector3 PhysicsObject::GetControllerPosition() {
    return controller != nullptr ? controller->GetPosition() : Vector3();
}

Vector3 PhysicsObject::GetLinearVelocity() {
    return actor != nullptr ? actor->GetLinearVelocity() : Vector3();
}

void PhysicsObject::SetLinearVelocity(Vector3 velocity) {
    if (actor != nullptr) {
        actor->SetLinearVelocity(velocity);
    }
}

Vector3 PhysicsObject::GetAngularVelocity() {
    return actor != nullptr ? actor->GetAngularVelocity() : Vector3();
}

void PhysicsObject::SetAngularVelocity(Vector3 velocity) {
    if (actor != nullptr) {
        actor->SetAngularVelocity(velocity);
    }
}

Quaternion PhysicsObject::GetOrientation() {
    // All zeros is no rotation, not even the identity; callers must not rotate by it.
    return actor != nullptr ? actor->GetGlobalOrientation() : Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
}

void PhysicsObject::SetOrientation(Quaternion orientation) {
    if (actor != nullptr) {
        actor->SetGlobalOrientation(orientation);
    }
}

bool PhysicsObject::HasGravity() {
    // Also false without an actor, so false alone does not prove that the flag is raised.
    return actor != nullptr && !actor->ReadBodyFlag(Platform::BODY_DISABLE_GRAVITY);
}

void PhysicsObject::SetGravity(bool gravity) {
    if (actor == nullptr) {
        return;
    }
    if (gravity) {
        actor->ClearBodyFlag(Platform::BODY_DISABLE_GRAVITY);
    } else {
        actor->RaiseBodyFlag(Platform::BODY_DISABLE_GRAVITY);
    }
}

void PhysicsObject::PutToSleep() {
    if (actor != nullptr) {
        actor->PutToSleep();
    }
}

void PhysicsObject::WakeUp() {
    if (actor != nullptr) {
        actor->WakeUp(WAKE_COUNTER);
    }
}

// Builds a new controller in the old one's place. If that fails, the object is left with neither
// controller nor actor.
void PhysicsObject::ResizeController(Vector3 halfExtents) {
    if (controller == nullptr || Singleton<Physics>::Find() == nullptr) {
        return;
    }
    Physics* physics = Singleton<Physics>::Get();
    Platform::ControllerManager* manager = physics->GetControllerManager();
    if (manager == nullptr || !manager->Owns(controller)) {
        return;
    }
    // User data and position must be read now, because the actor goes with the controller.
    // GetPosition is virtual, so an override also decides where the new controller stands.
    void* object = actor != nullptr ? actor->GetUserData() : nullptr;
    const Vector3 position = GetPosition();
    manager->releaseController(*controller);
    controller = nullptr;
    actor = nullptr;

    controller = manager->createController(physics->GetScene(),
                                           Physics::ControllerDesc(position, halfExtents, RESIZED_SKIN_WIDTH));
    if (controller == nullptr) {
        return;
    }
    actor = controller->GetActor();
    if (actor != nullptr) {
        // The group Physics gives its actors; touch notices depend on it.
        actor->SetGroup(0);
        actor->SetUserData(object);
    }
}

void PhysicsObject::Jump(float speed) {
    if (grounded) {
        // Clearing the flag blocks a second jump in the air and keeps the next ApplyGravity from
        // zeroing the new speed.
        grounded = false;
        verticalSpeed = speed;
    }
}

void PhysicsObject::ApplyGravity(float dt) {
    if (NoClip()) {
        return;
    }
    // Stops speed from building up while standing. The pull added below still leaves it negative,
    // which MoveController needs to find the ground again: with dt 0.01 it is -1.96.
    if (grounded) {
        verticalSpeed = 0.0f;
    }
    verticalSpeed += dt * 2.0f * Physics::CONTROLLER_GRAVITY.y;
}

void PhysicsObject::MoveController(Vector3 displacement, float dt) {
    if (controller == nullptr) {
        return;
    }
    uint32_t collisionFlags = 0;
    uint32_t activeGroups = ACTIVE_GROUPS;
    if (NoClip()) {
        // An empty group mask lets the controller pass through everything, and the caller's
        // vertical displacement stays in use.
        activeGroups = 0;
    } else {
        // Replaces the caller's value: a speed of 50 over 0.01 s lifts the controller by 1 unit.
        displacement.y = dt * 2.0f * verticalSpeed;
    }
    controller->Move(displacement, activeGroups, CONTROLLER_MIN_DISTANCE, collisionFlags);
    // Contact below counts only while falling, so a jump's first move, still touching the floor,
    // does not end the jump.
    grounded = (collisionFlags & Platform::CONTROLLER_COLLISION_DOWN) != 0 && verticalSpeed < 0.0f;
}
