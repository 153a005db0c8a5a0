#include <algorithm>
#include <cmath>

#include "Platform/Physics/PhysicsLocal.h"

namespace Platform {

namespace {

// The body defaults the game was tuned with: a little angular damping, none linear.
constexpr float BODY_ANGULAR_DAMPING = 0.05f;

// Broadphase filter groups: static and kinematic actors meet only dynamic ones, triggers meet
// everything but other triggers, and an actor without collision meets nothing.
void FilterFor(const ActorLocal& actor, bool kinematic, int& group, int& mask) {
    if (actor.GetShapeLocal().IsTrigger()) {
        group = btBroadphaseProxy::SensorTrigger;
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::SensorTrigger;
    } else if (kinematic) {
        group = btBroadphaseProxy::KinematicFilter;
        mask = btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);
    } else if (actor.GetBody().getInvMass() > 0.0f) {
        group = btBroadphaseProxy::DefaultFilter;
        mask = btBroadphaseProxy::AllFilter;
    } else {
        group = btBroadphaseProxy::StaticFilter;
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    }
    if (actor.IsCollisionDisabled()) {
        mask = 0;
    }
}

// Half the smallest size of a convex shape: how far it may move in a sub-step before
// continuous collision detection sweeps it.
float SmallestHalfSize(const btCollisionShape& shape) {
    btVector3 minimum;
    btVector3 maximum;
    shape.getAabb(btTransform::getIdentity(), minimum, maximum);
    return 0.5f * (maximum - minimum).minAxis();
}

}  // namespace

ShapeLocal::ShapeLocal(ActorLocal& owner, const ShapeDesc& desc, std::unique_ptr<btCollisionShape> ownedShape,
                       btCollisionShape* shared)
    : actor(owner),
      type(desc.type),
      skinWidth(desc.skinWidth),
      flags(desc.flags),
      collisionGroup(desc.collisionGroup),
      owned(std::move(ownedShape)),
      shape(owned ? owned.get() : shared) {
    if (type == SHAPE_TRIANGLE_MESH && skinWidth < 0.0f && desc.mesh != nullptr) {
        skinWidth = desc.mesh->GetSkinWidth();
    }
}

Actor& ShapeLocal::GetActor() const {
    return actor;
}

ActorLocal::ActorLocal(SceneLocal& owner, const ActorDesc& desc, std::unique_ptr<btCollisionShape> owned,
                       btCollisionShape* shared, float bodyMass, ControllerLocal* controllerOwner)
    : scene(owner),
      controller(controllerOwner),
      userData(desc.userData),
      mass(bodyMass),
      flags(desc.flags),
      bodyFlags(0) {
    shape = std::make_unique<ShapeLocal>(*this, desc.shape, std::move(owned), shared);
    btCollisionShape* bulletShape = shape->GetBulletShape();
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (mass > 0.0f) {
        bulletShape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, bulletShape, inertia);
    info.m_startWorldTransform = btTransform(ToBullet(desc.orientation), ToBullet(desc.position));
    const SdkLocal& sdk = scene.GetSdk();
    info.m_linearSleepingThreshold =
        std::sqrt(std::max(0.0f, sdk.GetParameter(PARAMETER_SLEEP_LINEAR_VELOCITY_SQUARED)));
    info.m_angularSleepingThreshold =
        std::sqrt(std::max(0.0f, sdk.GetParameter(PARAMETER_SLEEP_ANGULAR_VELOCITY_SQUARED)));
    if (mass > 0.0f) {
        info.m_angularDamping = BODY_ANGULAR_DAMPING;
    }
    body = std::make_unique<btRigidBody>(info);
    // No gyroscopic terms: tumbling bodies keep their spin axis, as the game was tuned with.
    body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    body->setUserPointer(this);
    const bool kinematic = controller != nullptr;
    if (kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    }
    if (shape->IsTrigger()) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    if (mass > 0.0f) {
        // Fast bodies (shots, grenades) are swept so they do not pass through thin walls.
        const float halfSize = SmallestHalfSize(*bulletShape);
        body->setCcdMotionThreshold(halfSize);
        body->setCcdSweptSphereRadius(0.8f * halfSize);
    }
    ApplyMaterial(scene.GetMaterial());
    int group = 0;
    int mask = 0;
    FilterFor(*this, kinematic, group, mask);
    scene.GetWorld().addRigidBody(body.get(), group, mask);
    if ((desc.bodyFlags & BODY_DISABLE_GRAVITY) != 0) {
        RaiseBodyFlag(BODY_DISABLE_GRAVITY);
    }
}

ActorLocal::~ActorLocal() {
    scene.GetWorld().removeRigidBody(body.get());
}

Vector3 ActorLocal::GetGlobalPosition() const {
    return FromBullet(body->getWorldTransform().getOrigin());
}

void ActorLocal::SetGlobalPosition(const Vector3& position) {
    if (!IsUsable(position)) {
        return;
    }
    btTransform transform = body->getWorldTransform();
    transform.setOrigin(ToBullet(position));
    SetTransform(transform, true);
}

Quaternion ActorLocal::GetGlobalOrientation() const {
    return FromBullet(body->getWorldTransform().getRotation());
}

void ActorLocal::SetGlobalOrientation(const Quaternion& orientation) {
    btQuaternion rotation = ToBullet(orientation);
    const float length = rotation.length();
    if (!std::isfinite(length) || length < 1.0e-6f) {
        return;
    }
    rotation /= length;
    btTransform transform = body->getWorldTransform();
    transform.setRotation(rotation);
    SetTransform(transform, false);
}

void ActorLocal::SetTransform(const btTransform& transform, bool teleport) {
    body->setWorldTransform(transform);
    // Bullet takes a kinematic body's speed from the change since its last sub-step: a
    // teleport carries none, while turning a controller's actor keeps the speed of its walk.
    if (teleport || !IsKinematic()) {
        body->setInterpolationWorldTransform(transform);
    }
    if (HasBody()) {
        body->activate(true);
    }
    scene.GetWorld().updateSingleAabb(body.get());
}

void ActorLocal::FollowController(const btVector3& position) {
    btTransform transform = body->getWorldTransform();
    transform.setOrigin(position);
    body->setWorldTransform(transform);
    scene.GetWorld().updateSingleAabb(body.get());
}

Vector3 ActorLocal::GetLinearVelocity() const {
    return IsDynamic() ? FromBullet(body->getLinearVelocity()) : Vector3();
}

void ActorLocal::SetLinearVelocity(const Vector3& velocity) {
    if (!HasBody() || !IsUsable(velocity)) {
        return;
    }
    body->setLinearVelocity(ToBullet(velocity));
    body->activate(true);
}

Vector3 ActorLocal::GetAngularVelocity() const {
    return IsDynamic() ? FromBullet(body->getAngularVelocity()) : Vector3();
}

void ActorLocal::SetAngularVelocity(const Vector3& velocity) {
    if (!HasBody() || !IsUsable(velocity)) {
        return;
    }
    body->setAngularVelocity(ToBullet(velocity));
    body->activate(true);
}

void ActorLocal::RaiseBodyFlag(uint32_t flag) {
    if (!IsDynamic()) {
        return;
    }
    bodyFlags |= flag;
    if ((flag & BODY_DISABLE_GRAVITY) != 0) {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
}

void ActorLocal::ClearBodyFlag(uint32_t flag) {
    if (!IsDynamic()) {
        return;
    }
    bodyFlags &= ~flag;
    if ((flag & BODY_DISABLE_GRAVITY) != 0) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        if (HasBody()) {
            body->setGravity(scene.GetWorld().getGravity());
            body->activate(true);
        }
    }
}

bool ActorLocal::ReadBodyFlag(uint32_t flag) const {
    return (bodyFlags & flag) != 0;
}

void ActorLocal::WakeUp(float wakeCounter) {
    if (!HasBody() || !std::isfinite(wakeCounter)) {
        return;
    }
    body->activate(true);
    // Bullet lets a body sleep once it has been slow for gDeactivationTime; starting the count
    // that far along keeps it awake for the wake counter.
    body->setDeactivationTime(std::max(0.0f, gDeactivationTime - std::max(0.0f, wakeCounter)));
}

void ActorLocal::PutToSleep() {
    if (!HasBody()) {
        return;
    }
    body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->setActivationState(ISLAND_SLEEPING);
}

bool ActorLocal::IsSleeping() const {
    return HasBody() && body->getActivationState() == ISLAND_SLEEPING;
}

void ActorLocal::ApplyMaterial(const Material& material) {
    // Bullet has one sliding friction: the dynamic friction. The static friction has no
    // counterpart and is only kept by the material.
    body->setFriction(material.GetDynamicFriction());
    body->setRestitution(material.GetRestitution());
}

void MaterialLocal::SetRestitution(float value) {
    if (std::isfinite(value)) {
        restitution = std::clamp(value, 0.0f, 1.0f);
        scene.ApplyMaterialToAll();
    }
}

void MaterialLocal::SetStaticFriction(float value) {
    if (std::isfinite(value)) {
        staticFriction = std::max(0.0f, value);
    }
}

void MaterialLocal::SetDynamicFriction(float value) {
    if (std::isfinite(value)) {
        dynamicFriction = std::max(0.0f, value);
        scene.ApplyMaterialToAll();
    }
}

}  // namespace Platform
