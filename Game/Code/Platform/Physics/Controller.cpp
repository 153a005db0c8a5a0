/*
 * Moves upright boxes through a Bullet world by convex sweeps and owns the controllers made from
 * checked descriptions. A move is worked out as an attempt of up to three passes, up, sideways and
 * down, each starting where the last one ended and adding to the same flags and touched actors.
 * Nothing in the controller changes until an attempt is accepted; then its position is stored, the
 * actor follows and the callback is told. A controller registers with its scene, so whichever of
 * the two goes first has to break the tie.
 */
#include <algorithm>
#include <cmath>

#include "Platform/Physics/ControllerLocal.h"

namespace Platform {

namespace {

// Collide-and-slide gives up after this many contacts in one side pass (a corner takes two).
constexpr int MAX_SIDE_SLIDES = 4;
// A hit whose normal does not face the motion by at least this much is grazing or behind the
// box (a floor under a sideways move, a wall being left): it does not stop the move.
constexpr float GRAZING_LIMIT = -1.0e-3f;

// The nearest shape a controller's box meets along a sweep, among those it collides with.
class ControllerSweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    // The direction is normalized here, so from and to must differ; Sweep returns early for a
    // zero-length path.
    ControllerSweepCallback(const btVector3& from, const btVector3& to, const ActorLocal* self, uint32_t activeGroups)
        : ClosestConvexResultCallback(from, to),
          direction((to - from).normalized()),
          self(self),
          activeGroups(activeGroups) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* actor = static_cast<const ActorLocal*>(object->getUserPointer());
        // The controller's own actor stands where the sweep starts and would block every move, so
        // it is passed over like triggers and actors with collision disabled.
        if (actor == nullptr || actor == self || actor->IsCollisionDisabled() || actor->GetShapeLocal().IsTrigger()) {
            return false;
        }
        const uint16_t group = actor->GetShapeLocal().GetCollisionGroup();
        // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
        // Group 5 collides when bit 0x20 of the mask is set.
        return group < 32 && (activeGroups & (1u << group)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Moving along (1, 0, 0), a floor normal (0, 1, 0) gives 0 and is ignored, while a wall
        // normal (-1, 0, 0) gives -1 and counts. Returning the unchanged closest fraction keeps
        // the search open for a hit farther along.
        if (normal.dot(direction) > GRAZING_LIMIT) {
            return m_closestHitFraction;
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

private:
    btVector3 direction;
    const ActorLocal* self;
    uint32_t activeGroups;
};

bool AllUsable(const BoxControllerDesc& desc) {
    return IsUsable(desc.position) && IsUsable(desc.extents) && IsUsable(desc.slopeLimit) && IsUsable(desc.skinWidth) &&
           IsUsable(desc.stepOffset);
}

}  // namespace

float ControllerLocal::ShapeMargin(const Vector3& halfExtents) {
    // A tenth of the smallest half extent, capped at 1: a least half extent of 5 gives 0.5, one of
    // 20 gives 1.
    return std::min(1.0f, 0.1f * std::min({halfExtents.x, halfExtents.y, halfExtents.z}));
}

ControllerLocal::ControllerLocal(SceneLocal& owner, const BoxControllerDesc& desc)
    : scene(&owner),
      position(ToBullet(desc.position)),
      extents(desc.extents),
      slopeLimit(desc.slopeLimit),
      skinWidth(desc.skinWidth),
      stepOffset(desc.stepOffset),
      callback(desc.callback) {
    sweepShape = std::make_unique<btBoxShape>(ToBullet(extents));
    sweepShape->setMargin(ShapeMargin(extents));
    actor = owner.CreateControllerActor(desc.position, extents, *this);
    owner.AttachController(this);
}

ControllerLocal::~ControllerLocal() {
    // After DetachFromScene both pointers are null, and the scene must not be called again.
    if (scene != nullptr) {
        scene->DestroyActor(actor);
        scene->DetachController(this);
    }
}

void ControllerLocal::DetachFromScene() {
    scene = nullptr;
    actor = nullptr;
}

bool ControllerLocal::SetPosition(const Vector3& newPosition) {
    if (!IsUsable(newPosition)) {
        return false;
    }
    position = ToBullet(newPosition);
    // Without a scene only the stored position changes, and the call still succeeds.
    if (actor != nullptr) {
        actor->SetGlobalPosition(newPosition);
    }
    return true;
}

bool ControllerLocal::Move(const Vector3& displacement, uint32_t activeGroups, float minDistance,
                           uint32_t& collisionFlags) {
    collisionFlags = 0;
    // The flags are already cleared here, so a refused move reports no contact.
    if (scene == nullptr || !IsUsable(displacement) || !std::isfinite(minDistance)) {
        return false;
    }
    const btVector3 motion = ToBullet(displacement);
    const bool sideways = btVector3(motion.x(), 0.0f, motion.z()).length() >= minDistance;
    // A sideways move first lifts the box by the step offset, so it climbs what is lower than
    // that, and then lets it down again onto whatever is below.
    Attempt result = Try(motion, sideways ? stepOffset : 0.0f, activeGroups, minDistance);
    if (sideways && stepOffset > 0.0f && result.downHit && result.downNormal.y() < slopeLimit &&
        result.position.y() > position.y() + skinWidth) {
        // The step put the box higher up on a slope too steep to walk: the move is made again
        // without it, so the slope stops the box as a wall would.
        result = Try(motion, 0.0f, activeGroups, minDistance);
    }
    // Try works from the stored position without changing it, so the second attempt starts where
    // the first did and none of the first one's flags or touches survive.
    position = result.position;
    collisionFlags = result.flags;
    actor->FollowController(position);
    // Reported last, so that a callback asking for the position gets the one after the move.
    ReportTouches(result.touched);
    return true;
}

ControllerLocal::Attempt ControllerLocal::Try(const btVector3& motion, float stepUp, uint32_t activeGroups,
                                              float minDistance) const {
    Attempt attempt;
    attempt.position = position;
    const float rise = std::max(motion.y(), 0.0f);
    const float fall = std::max(-motion.y(), 0.0f);
    SweepResult sweep;

    float climbed = 0.0f;
    // The step lift and any upward motion share one sweep. With a step of 20 and a rise of 3 the
    // box tries to climb 23.
    if (stepUp + rise >= minDistance) {
        climbed = VerticalPass(attempt, stepUp + rise, activeGroups, sweep);
        // A ceiling met by the step lift alone raises no flag, though its actor still counts as
        // touched.
        if (sweep.hit && rise > 0.0f) {
            attempt.flags |= CONTROLLER_COLLISION_UP;
        }
    }

    SidePass(attempt, btVector3(motion.x(), 0.0f, motion.z()), activeGroups, minDistance);

    // Only the part of the climb that was not asked for is taken back, plus any fall. Climbing 23
    // with a rise of 3 gives 20 down; a ceiling stopping the same climb at 2 gives 0, so the rise
    // achieved is kept.
    const float down = std::max(0.0f, climbed - rise) + fall;
    if (down >= minDistance) {
        VerticalPass(attempt, -down, activeGroups, sweep);
        if (sweep.hit) {
            attempt.flags |= CONTROLLER_COLLISION_DOWN;
            attempt.downHit = true;
            attempt.downNormal = sweep.normal;
        }
    }
    return attempt;
}

float ControllerLocal::VerticalPass(Attempt& attempt, float distance, uint32_t activeGroups, SweepResult& sweep) const {
    const float length = std::fabs(distance);
    const btVector3 direction(0.0f, distance > 0.0f ? 1.0f : -1.0f, 0.0f);
    const btVector3 target = attempt.position + direction * length;
    sweep = Sweep(attempt.position, target, activeGroups);
    if (!sweep.hit) {
        attempt.position = target;
        return length;
    }
    // Stops a skin width short of the contact: a hit at fraction 0.5 of 20 with a skin of 0.01
    // moves 9.99. The lower bound of 0 keeps a box already inside the skin from being pushed
    // backwards.
    const float moved = std::max(0.0f, sweep.fraction * length - skinWidth);
    attempt.position += direction * moved;
    attempt.touched.push_back(sweep.actor);
    return moved;
}

void ControllerLocal::SidePass(Attempt& attempt, btVector3 motion, uint32_t activeGroups, float minDistance) const {
    for (int slide = 0; slide < MAX_SIDE_SLIDES; ++slide) {
        const float length = motion.length();
        // The test against 0 guards the division below when minDistance is 0 or negative.
        if (length < minDistance || length <= 0.0f) {
            return;
        }
        const btVector3 direction = motion / length;
        const SweepResult sweep = Sweep(attempt.position, attempt.position + motion, activeGroups);
        if (!sweep.hit) {
            attempt.position += motion;
            return;
        }
        const float moved = std::max(0.0f, sweep.fraction * length - skinWidth);
        attempt.position += direction * moved;
        attempt.flags |= CONTROLLER_COLLISION_SIDES;
        attempt.touched.push_back(sweep.actor);
        // Slide along what was met, staying level: only its horizontal facing takes motion
        // away, so a slope too steep to climb blocks like a wall.
        btVector3 facing(sweep.normal.x(), 0.0f, sweep.normal.z());
        // A nearly vertical normal has no horizontal facing to slide along and could not be
        // normalized, so the pass ends here.
        if (facing.length2() < 1.0e-8f) {
            return;
        }
        facing.normalize();
        btVector3 remaining = direction * (length - moved);
        // Takes out the part of the leftover motion that points into the wall. Motion (3, 0, 4)
        // stopped halfway by a wall facing (-1, 0, 0), with a skin of 0.01, has (1.506, 0, 2.008)
        // left, which becomes (0, 0, 2.008) for the next slide.
        remaining -= facing * remaining.dot(facing);
        motion = remaining;
    }
}

ControllerLocal::SweepResult ControllerLocal::Sweep(const btVector3& from, const btVector3& to,
                                                    uint32_t activeGroups) const {
    SweepResult result;
    // Callers take a result without a hit as a free path, so an empty mask lets the full distance
    // through.
    if (activeGroups == 0 || (to - from).length2() <= 0.0f) {
        return result;
    }
    ControllerSweepCallback found(from, to, actor, activeGroups);
    const btQuaternion upright = btQuaternion::getIdentity();
    scene->GetWorld().convexSweepTest(sweepShape.get(), btTransform(upright, from), btTransform(upright, to), found);
    if (!found.hasHit()) {
        return result;
    }
    result.hit = true;
    result.fraction = found.m_closestHitFraction;
    result.normal = found.m_hitNormalWorld.normalized();
    // Not null, because needsCollision turns away objects without an actor.
    result.actor = static_cast<ActorLocal*>(found.m_hitCollisionObject->getUserPointer());
    return result;
}

void ControllerLocal::ReportTouches(const std::vector<ActorLocal*>& touched) {
    if (callback == nullptr) {
        return;
    }
    std::vector<ActorLocal*> reported;
    for (ActorLocal* other : touched) {
        // One actor can stop several passes of a move, such as the same mesh met sideways and
        // below, yet it is reported once, in order of first touch.
        if (other == nullptr || std::find(reported.begin(), reported.end(), other) != reported.end()) {
            continue;
        }
        reported.push_back(other);
        if (ControllerLocal* otherController = other->GetController()) {
            callback->OnControllerHit(*this, *otherController);
        } else {
            callback->OnShapeHit(*this, other->GetShapeLocal());
        }
    }
}

ControllerManager::ControllerManager() = default;

// Defined here because destroying the list needs the complete ControllerLocal, which the public
// header only declares.
ControllerManager::~ControllerManager() = default;

Controller* ControllerManager::createController(Scene* scene, const BoxControllerDesc& desc) {
    // The check has to precede the clamping below, since std::max and std::clamp would let a NaN
    // through. Negative extents are refused, while an extent of 0 is raised to 0.05.
    if (scene == nullptr || !AllUsable(desc) || desc.extents.x < 0.0f || desc.extents.y < 0.0f ||
        desc.extents.z < 0.0f) {
        return nullptr;
    }
    BoxControllerDesc checked = desc;
    checked.extents.x = std::max(desc.extents.x, CONTROLLER_MIN_EXTENT);
    checked.extents.y = std::max(desc.extents.y, CONTROLLER_MIN_EXTENT);
    checked.extents.z = std::max(desc.extents.z, CONTROLLER_MIN_EXTENT);
    checked.slopeLimit = std::clamp(desc.slopeLimit, 0.0f, 1.0f);
    checked.skinWidth = std::max(desc.skinWidth, 0.0f);
    checked.stepOffset = std::max(desc.stepOffset, 0.0f);
    // Each controller is allocated on its own, so pointers handed out stay valid when the list
    // grows.
    controllers.push_back(std::make_unique<ControllerLocal>(*static_cast<SceneLocal*>(scene), checked));
    return controllers.back().get();
}

bool ControllerManager::Owns(const Controller* controller) const {
    return std::any_of(
        controllers.begin(), controllers.end(),
        [controller](const std::unique_ptr<ControllerLocal>& owned) { return owned.get() == controller; });
}

void ControllerManager::releaseController(Controller& controller) {
    auto found = std::find_if(
        controllers.begin(), controllers.end(),
        [&controller](const std::unique_ptr<ControllerLocal>& owned) { return owned.get() == &controller; });
    if (found != controllers.end()) {
        // Erasing the entry deletes the controller, so the caller's reference is dead from here
        // on.
        controllers.erase(found);
    }
}

}  // namespace Platform
