#pragma once

#include "Platform/Math/Math.h"

namespace Platform {
class Actor;
class Controller;
}  // namespace Platform

// The base of everything on the server that owns a physics actor or a box character
// controller. Physics creates and releases both; the operations here act on them and do
// nothing (getters give zero) while the needed one is missing. Character-controlled objects
// also keep a vertical speed of their own and fall by the controller gravity.
class PhysicsObject {
public:
    PhysicsObject() = default;
    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;

    // The actor's global position; for a controlled object the controller's actor.
    virtual Vector3 GetPosition();
    virtual void SetPosition(Vector3 position);
    virtual void SetControllerPosition(Vector3 position);
    virtual Vector3 GetControllerPosition();
    virtual Vector3 GetLinearVelocity();
    virtual void SetLinearVelocity(Vector3 velocity);
    virtual Vector3 GetAngularVelocity();
    virtual void SetAngularVelocity(Vector3 velocity);
    virtual Quaternion GetOrientation();
    virtual void SetOrientation(Quaternion orientation);
    // True unless the body's gravity-off flag is raised.
    virtual bool HasGravity();
    // True clears the gravity-off flag, false raises it.
    virtual void SetGravity(bool gravity);
    virtual void PutToSleep();
    // Wakes the actor for 0.4 s of simulated time.
    virtual void WakeUp();
    // Replaces the controller by one of the given half extents at the same position (skin
    // width 0.1); vertical speed, grounded and the extents field stay as they are.
    virtual void ResizeController(Vector3 halfExtents);

    // The touches the scene reports (the start and the end of one alike), of the level or of
    // the other object given. They come from inside the scene's step or a controller move, so
    // they may only record, never create or release actors. This base keeps nothing of them.
    virtual void OnTouchLevel() {}
    virtual void OnTouchObject(PhysicsObject&) {}
    // Whether a move of the object's controller still touches what it runs into; when not,
    // neither the object nor what it runs into is told of the touch.
    virtual bool MakesControllerTouches() const { return true; }

    // Starts a jump of the given upward speed when grounded.
    void Jump(float speed);
    // Lets the controller gravity act for dt seconds (twice over: the fall rule of the game).
    void ApplyGravity(float dt);
    // Moves the controller: the horizontal part of the displacement as given, the vertical
    // part from the vertical speed over dt; in no-clip the whole displacement, through
    // everything.
    void MoveController(Vector3 displacement, float dt);

    Platform::Actor* GetActor() const { return actor; }
    void SetActor(Platform::Actor* value) { actor = value; }
    Platform::Controller* GetController() const { return controller; }
    void SetController(Platform::Controller* value) { controller = value; }
    float GetVerticalSpeed() const { return verticalSpeed; }
    void SetVerticalSpeed(float value) { verticalSpeed = value; }
    // The last controller move touched something below while falling.
    bool IsGrounded() const { return grounded; }
    void SetGrounded(bool value) { grounded = value; }
    Vector3 GetExtents() const { return extents; }
    void SetExtents(Vector3 value) { extents = value; }
    Vector3 GetTargetExtents() const { return targetExtents; }
    void SetTargetExtents(Vector3 value) { targetExtents = value; }
    float GetBlend() const { return blend; }
    void SetBlend(float value) { blend = value; }

protected:
    // Not deleted through this base: each derived class is deleted as itself.
    ~PhysicsObject() = default;

private:
    Platform::Actor* actor = nullptr;
    Platform::Controller* controller = nullptr;
    float verticalSpeed = 0.0f;
    bool grounded = false;
    Vector3 extents;
    Vector3 targetExtents;
    float blend = 0.0f;
};
