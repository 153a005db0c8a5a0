#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Math/Math.h"

// Box character controllers: axis-aligned boxes standing along +Y that move by convex sweeps
// against the scene, slide along what they meet, climb steps up to a step offset, refuse slopes
// steeper than a limit, and say what they touched. Each has a kinematic actor in the scene that
// follows it, so rigid bodies and rays meet it like any other actor.
namespace Platform {

class Actor;
class Scene;
class Shape;
class Controller;

// Collision flags a move gives back.
enum ControllerCollisionFlag : uint32_t {
    CONTROLLER_COLLISION_SIDES = 1,
    CONTROLLER_COLLISION_UP = 2,
    CONTROLLER_COLLISION_DOWN = 4,  // touching below
};

// What a controller does about what it touched: with ACTION_NONE it neither pushes nor is
// pushed, and what it touched blocks it.
enum ControllerAction : int {
    CONTROLLER_ACTION_NONE = 0,
};

// Told, at the end of each move, of every shape and every other controller the move touched.
class ControllerHitCallback {
public:
    virtual ~ControllerHitCallback() = default;
    virtual ControllerAction OnShapeHit(Controller& controller, Shape& shape) = 0;
    virtual ControllerAction OnControllerHit(Controller& controller, Controller& other) = 0;
};

struct BoxControllerDesc {
    Vector3 position;                // the box's centre
    Vector3 extents;                 // half extents; each is raised to at least CONTROLLER_MIN_EXTENT
    float slopeLimit = 0.70710678f;  // cosine of the steepest slope it walks onto
    float skinWidth = 0.01f;         // gap it keeps from what it meets
    float stepOffset = 20.0f;        // highest step it climbs
    ControllerHitCallback* callback = nullptr;
};

// A box with no size would make the sweeps meaningless; this is the least half extent.
constexpr float CONTROLLER_MIN_EXTENT = 0.05f;

class Controller {
public:
    virtual ~Controller() = default;

    // Moves by the displacement against the shapes whose collision group is in activeGroups
    // (a mask of 0 passes through everything). Passes shorter than minDistance are skipped.
    // Returns false, without moving, for a displacement that is not finite or out of range.
    virtual bool Move(const Vector3& displacement, uint32_t activeGroups, float minDistance,
                      uint32_t& collisionFlags) = 0;
    // Puts the box's centre there at once, without meeting anything.
    virtual bool SetPosition(const Vector3& position) = 0;
    virtual Vector3 GetPosition() const = 0;
    virtual Vector3 GetExtents() const = 0;
    // Null once the scene it lived in was released.
    virtual Actor* GetActor() const = 0;
};

class ControllerLocal;

// Makes and owns every character controller.
class ControllerManager {
public:
    ControllerManager();
    // Releases every controller still made.
    ~ControllerManager();
    ControllerManager(const ControllerManager&) = delete;
    ControllerManager& operator=(const ControllerManager&) = delete;

    // Null when there is no scene or the description holds a value that is not finite or out
    // of range.
    Controller* createController(Scene* scene, const BoxControllerDesc& desc);
    // Deletes the controller and its actor; a controller this manager did not make is left alone.
    void releaseController(Controller& controller);
    // True for a controller this manager made and has not released.
    bool Owns(const Controller* controller) const;
    size_t GetControllerCount() const { return controllers.size(); }

private:
    std::vector<std::unique_ptr<ControllerLocal>> controllers;
};

}  // namespace Platform
