#pragma once

#include "Platform/Math/Math.h"
#include "Platform/Physics/PhysicsSdk.h"

class PhysicsObject;

// The server's ray queries. A filter gets the object a ray hit (null for the level) and
// returns true when the hit is to be ignored. The filters that tell objects apart by what they
// are in the game belong to the game objects' own layer.
using RaycastFilter = bool (*)(PhysicsObject* object);

// Ignores every object: only level geometry counts (LineOfSight).
bool LevelOnlyFilter(PhysicsObject* object);

// Keeps the first accepted hit of one cast: hits at distance 0 or less, hits on the cast's
// ignored object (when it has one) and hits the filter ignores are passed over; the first
// other one ends the cast.
class RaycastReport : public Platform::RaycastCallback {
public:
    explicit RaycastReport(RaycastFilter filter, const PhysicsObject* ignoredObject = nullptr)
        : filter(filter), ignoredObject(ignoredObject) {}
    bool OnHit(const Platform::RaycastHit& hit) override;

    PhysicsObject* GetHitObject() const { return hitObject; }
    bool HasHit() const { return hit; }

private:
    PhysicsObject* hitObject = nullptr;
    bool hit = false;
    RaycastFilter filter;
    // Only compared, never followed: the cast's own, so no query sees another's.
    const PhysicsObject* ignoredObject;
};

// True when a ray from one point to the other meets a hit the filter accepts; that hit's
// object (null for the level) goes to out when out is given. Hits on the ignored object, when
// one is given, never count. The scene hands hits nearest first, so the accepted hit is the
// nearest one. Nothing is found without a scene.
bool Raycast(const Vector3& from, const Vector3& to, RaycastFilter filter, PhysicsObject** out,
             const PhysicsObject* ignoredObject = nullptr);
// True when no level geometry lies between the points; objects never block the sight.
bool LineOfSight(const Vector3& a, const Vector3& b);
// True when two rays, halfWidth to either side of the way from the object to the target,
// meet nothing the filter accepts other than the object itself.
bool ClearPath(PhysicsObject& object, const Vector3& target, float halfWidth, RaycastFilter filter);
