/*
 * Casts rays through the physics scene and reduces their hits to one answer, with the object met
 * on request. Raycast has the scene feed a RaycastReport, which decides hit by hit whether to go
 * on; LineOfSight and ClearPath negate what Raycast returns.
 */
#include "Physics/Raycast.h"

#include "Physics/Physics.h"
#include "Physics/PhysicsObject.h"
#include "Utility/Singleton.h"

bool LevelOnlyFilter(PhysicsObject* object) {
    return object != nullptr;
}

bool RaycastReport::OnHit(const Platform::RaycastHit& result) {
    if (result.distance <= 0.0f || result.shape == nullptr) {
        return true;
    }
    PhysicsObject* object = static_cast<PhysicsObject*>(result.shape->GetActor().GetUserData());
    // The null test keeps a cast without an ignored object from passing over the level, whose
    // object is null too.
    if ((object != nullptr && object == ignoredObject) || (filter != nullptr && filter(object))) {
        return true;
    }
    hit = true;
    hitObject = object;
    return false;
}

bool Raycast(const Vector3& from, const Vector3& to, RaycastFilter filter, PhysicsObject** out,
             const PhysicsObject* ignoredObject) {
    RaycastReport report(filter, ignoredObject);
    const Vector3 way = to - from;
    const float distance = Vec3Length(way);
    const Physics* physics = Singleton<Physics>::Find();
    Platform::Scene* scene = physics != nullptr ? physics->GetScene() : nullptr;
    // Equal points or a missing scene leave the report empty, so LineOfSight then answers true.
    if (scene != nullptr && distance > 0.0f) {
        scene->RaycastAllShapes(from, Vec3Normalize(way), report, Platform::ALL_SHAPES, 0xFFFFFFFF, distance);
    }
    if (out != nullptr) {
        *out = report.GetHitObject();
    }
    return report.HasHit();
}

bool LineOfSight(const Vector3& a, const Vector3& b) {
    return !Raycast(a, b, &LevelOnlyFilter, nullptr);
}

bool ClearPath(PhysicsObject& object, const Vector3& target, float halfWidth, RaycastFilter filter) {
    const Vector3 position = object.GetPosition();
    // A level offset square to the way: way (0, 0, 10) and halfWidth 0.5 give (-0.5, 0, 0).
    const Vector3 side = Vec3Normalize(Vec3Cross(target - position, Vector3(0.0f, 1.0f, 0.0f))) * halfWidth;
    if (Raycast(position + side, target + side, filter, nullptr, &object)) {
        return false;
    }
    return !Raycast(position - side, target - side, filter, nullptr, &object);
}
