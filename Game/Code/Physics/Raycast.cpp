/*
 * Answers yes-or-no questions about straight lines through the scene. Raycast puts a report on the
 * stack, the scene hands it hits through OnHit, and the filter decides which hit ends the cast.
 * LineOfSight and ClearPath are the same query with a fixed filter and the answer negated.
 */
#include "Physics/Raycast.h"

#include "Network/GameObject.h"
#include "Physics/Physics.h"
#include "Utility/Singleton.h"

namespace {

// The lava plane's record (the level-entity loader gives it one) begins with this word.
constexpr uint32_t LAVA_MARKER_WORD = 1;

}  // namespace

bool LevelOnlyFilter(GameObject* object) {
    return object != nullptr;
}

bool LivePlayersFilter(GameObject* object) {
    return object == nullptr || object->GetKind() != GameObject::KIND_PLAYER || object->GetHealth() <= 0.0f;
}

bool LavaMarkerFilter(GameObject* object) {
    return object == nullptr || object->GetKind() != GameObject::KIND_LEVEL_OBJECT ||
           object->GetAiRecord() == nullptr || object->GetAiRecord()->GetTypeWord() != LAVA_MARKER_WORD;
}

bool PathFilter(GameObject* object) {
    if (object == nullptr) {
        return false;
    }
    return object->GetKind() == GameObject::KIND_PLAYER || object->GetKind() == GameObject::KIND_PROJECTILE;
}

bool RaycastReport::OnHit(const Platform::RaycastHit& result) {
    if (result.distance <= 0.0f || result.shape == nullptr) {
        return true;
    }
    GameObject* object = static_cast<GameObject*>(result.shape->GetActor().GetUserData());
    // A level hit has a null object, so the null test keeps a query without an ignored object from
    // passing over the level.
    if ((object != nullptr && object == ignoredObject) || (filter != nullptr && filter(object))) {
        return true;
    }
    // A flag of its own is needed because an accepted level hit leaves hitObject null.
    hit = true;
    hitObject = object;
    return false;
}

bool Raycast(const Vector3& from, const Vector3& to, RaycastFilter filter, GameObject** out,
             const GameObject* ignoredObject) {
    RaycastReport report(filter, ignoredObject);
    const Vector3 way = to - from;
    const float distance = Vec3Length(way);
    Platform::Scene* scene = Singleton<Physics>::Exists() ? Singleton<Physics>::Get()->GetScene() : nullptr;
    // Points that coincide give no direction to normalize, so they count as no hit.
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

bool ClearPath(GameObject& object, const Vector3& target, float halfWidth) {
    const Vector3 position = object.GetPosition();
    // The cross product with the up axis is horizontal and square to the way. For a target 10
    // units along x it is (0, 0, 10), so a halfWidth of 0.5 puts the rays at z +0.5 and -0.5.
    const Vector3 side = Vec3Normalize(Vec3Cross(target - position, Vector3(0.0f, 1.0f, 0.0f))) * halfWidth;
    if (Raycast(position + side, target + side, &PathFilter, nullptr, &object)) {
        return false;
    }
    return !Raycast(position - side, target - side, &PathFilter, nullptr, &object);
}
