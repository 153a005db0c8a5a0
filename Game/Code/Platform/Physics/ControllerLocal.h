#pragma once

// The box character controller behind Controller.h; only the layer's sources include this.

#include <memory>
#include <vector>

#include "Platform/Physics/PhysicsLocal.h"

namespace Platform {

class ControllerLocal final : public Controller {
public:
    // The description is already checked and clamped by the manager.
    ControllerLocal(SceneLocal& scene, const BoxControllerDesc& desc);
    ~ControllerLocal() override;

    bool Move(const Vector3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags) override;
    bool SetPosition(const Vector3& position) override;
    Vector3 GetPosition() const override { return FromBullet(position); }
    Vector3 GetExtents() const override { return extents; }
    Actor* GetActor() const override { return actor; }

    // The scene is going away with the actor: the controller stays, but moves no more.
    void DetachFromScene();
    // The rounding of the box's edges, which lets it glide over seams between triangles.
    static float ShapeMargin(const Vector3& halfExtents);

private:
    struct SweepResult {
        bool hit = false;
        float fraction = 1.0f;
        btVector3 normal{0.0f, 0.0f, 0.0f};
        ActorLocal* actor = nullptr;
    };
    // One way of carrying out a move, from the controller's position.
    struct Attempt {
        btVector3 position;
        uint32_t flags = 0;
        bool downHit = false;
        btVector3 downNormal{0.0f, 1.0f, 0.0f};
        std::vector<ActorLocal*> touched;
    };

    Attempt Try(const btVector3& motion, float stepUp, uint32_t activeGroups, float minDistance) const;
    // Moves straight up (distance > 0) or down (distance < 0) until something is met; returns
    // how far it went.
    float VerticalPass(Attempt& attempt, float distance, uint32_t activeGroups, SweepResult& sweep) const;
    // Moves horizontally, sliding along what it meets.
    void SidePass(Attempt& attempt, btVector3 motion, uint32_t activeGroups, float minDistance) const;
    SweepResult Sweep(const btVector3& from, const btVector3& to, uint32_t activeGroups) const;
    void ReportTouches(const std::vector<ActorLocal*>& touched);

    SceneLocal* scene;
    ActorLocal* actor = nullptr;
    btVector3 position;
    Vector3 extents;
    std::unique_ptr<btBoxShape> sweepShape;
    float slopeLimit;
    float skinWidth;
    float stepOffset;
    ControllerHitCallback* callback;
};

}  // namespace Platform
