#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Math/Math.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

namespace Platform {
struct BoxControllerDesc;
class ControllerManager;
class PhysicsSdk;
class Scene;
}  // namespace Platform

class ContactReport;
class DebugRenderer;
class PhysicsObject;
class PhysicsRaycastReport;
class TriggerReport;

// The server's physics system "Physics": owns the physics SDK, the scene of the hosted level,
// the character-controller manager and the reports; cooks the level's triangles into a static
// actor, creates and releases the actors and controllers of game objects, and steps the scene
// once a server tick. Without an SDK or a scene every operation that needs one does nothing.
class Physics : public ServerSystem, public ServerMessageListener {
public:
    // The scene's gravity and the controllers' own, in level units per second squared.
    static constexpr Vector3 SCENE_GRAVITY{0.0f, -100.0f, 0.0f};
    static constexpr Vector3 CONTROLLER_GRAVITY{0.0f, -98.0f, 0.0f};

    Physics();
    ~Physics() override;

    // The system's start and stop.
    void Start() override { Initialize(); }
    void Stop() override { Shutdown(); }
    // Creates the SDK, the scene with its material and reports, and the controller manager.
    void Initialize();
    // Steps the scene by five times the server's tick step, the step capped at 1/60 s; nothing
    // while no server is there to give the step.
    void Update() override;
    // Releases the scene and the SDK and deletes what the system owns.
    void Shutdown();

    // Builds the level's static actor, stored in level's actor field, from the engine-space
    // vertex positions and the index triples into them; unusable triangles are left out.
    void CookLevelMesh(PhysicsObject& level, const Vector3* vertices, uint32_t vertexCount,
                       const std::vector<int>& triangleIndices);
    // The actors below hold their object as user data. A box actor of the given full size;
    // static unless dynamic.
    void CreateBox(PhysicsObject& object, Vector3 position, Vector3 size, float density, bool gravity, bool collidable,
                   bool dynamic);
    void CreateSphere(PhysicsObject& object, Vector3 position, float radius, float density, bool gravity,
                      bool collidable, bool dynamic);
    // A box character controller of the given half extents; the last four values have no effect.
    void CreateController(PhysicsObject& object, Vector3 position, Vector3 extents, float density, bool gravity,
                          bool collidable, bool dynamic);
    // Releases the object's controller (with its actor) or its actor, and clears both fields.
    void ReleaseObject(PhysicsObject& object);
    // Hands the scene's debug shapes to the debug renderer.
    void DebugRender();

    // The box controller every controlled object gets: up axis Y, slopes up to 45 degrees,
    // steps up to 20 units, the one controller hit report.
    static Platform::BoxControllerDesc ControllerDesc(Vector3 position, Vector3 extents, float skinWidth);

    Platform::PhysicsSdk* GetSdk() const { return sdk.get(); }
    Platform::Scene* GetScene() const { return scene; }
    Platform::ControllerManager* GetControllerManager() const { return controllerManager.get(); }
    PhysicsRaycastReport* GetRaycastReport() const { return raycastReport.get(); }
    DebugRenderer* GetDebugRenderer() const { return debugRenderer.get(); }
    bool IsPaused() const { return paused; }
    void SetPaused(bool value) { paused = value; }

private:
    std::unique_ptr<Platform::PhysicsSdk> sdk;
    Platform::Scene* scene = nullptr;
    std::unique_ptr<DebugRenderer> debugRenderer;
    std::unique_ptr<Platform::ControllerManager> controllerManager;
    std::unique_ptr<ContactReport> contactReport;
    std::unique_ptr<PhysicsRaycastReport> raycastReport;
    std::unique_ptr<TriggerReport> triggerReport;
    bool paused = false;
};
