/*
 * Runs one physics scene: it builds the Bullet world, creates and destroys actors, casts rays,
 * steps time and gathers debug lines. Simulate advances Bullet in fixed sub-steps, and after each
 * one SubStepCallback leads to AfterSubStep, which compares the touching pairs with the previous
 * set and queues events. FetchResults later hands those events to the game's reports. Destroying
 * an actor also cleans the touch list and the queue, since both hold plain actor pointers. Rays
 * and drawing read the world directly and queue nothing.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "Platform/Physics/ControllerLocal.h"
#include "Platform/Physics/PhysicsLocal.h"

namespace Platform {

namespace {

// Every sub-step covers this much time, whatever the frame length, so results depend less on the
// frame rate.
constexpr float FIXED_STEP = 1.0f / 60.0f;
// One Simulate call covers at most 8/60 of a second, about 0.133. A call of 0.25 seconds holds
// about 15 steps; 8 run and Bullet drops the time of the rest.
constexpr int MAX_SUB_STEPS = 8;
constexpr int SOLVER_ITERATIONS = 4;
// The farthest a ray looks, whatever distance it is given.
constexpr float MAX_RAY_DISTANCE = 4.0f * PHYSICS_VALUE_LIMIT;

// Every shape uses material 0, so Bullet's product of the two coefficients would square it;
// the average keeps the material's own value.
btScalar CombineFriction(const btCollisionObject* body0, const btCollisionObject* body1) {
    // With both bodies at 0.5 the average stays 0.5, where the product would give 0.25.
    return 0.5f * (body0->getFriction() + body1->getFriction());
}
btScalar CombineRestitution(const btCollisionObject* body0, const btCollisionObject* body1) {
    return 0.5f * (body0->getRestitution() + body1->getRestitution());
}

// The world's user info is the scene pointer that the SceneLocal constructor passed to
// setInternalTickCallback; the cast relies on that being a SceneLocal.
void SubStepCallback(btDynamicsWorld* world, btScalar) {
    static_cast<SceneLocal*>(world->getWorldUserInfo())->AfterSubStep();
}

// A scene created with collision detection off lets no two actors meet.
class NoCollisionFilter final : public btOverlapFilterCallback {
public:
    // Once installed, this replaces Bullet's own group and mask test, so no pair is formed and no
    // contact is ever computed.
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return false; }
};

// Puts the smaller group in the high half, so the order of the arguments does not matter: groups 5
// and 2, or 2 and 5, both give 0x00020005.
uint32_t PairKey(uint16_t group0, uint16_t group1) {
    const uint16_t low = std::min(group0, group1);
    const uint16_t high = std::max(group0, group1);
    return (static_cast<uint32_t>(low) << 16) | high;
}

Color DebugColor(const btVector3& color) {
    return ColorFromFloats(color.x(), color.y(), color.z(), 1.0f);
}

// Every hit along a ray, in the order Bullet finds them.
class AllHitsCallback final : public btCollisionWorld::RayResultCallback {
public:
    struct Hit {
        float fraction;
        ActorLocal* actor;
    };

    AllHitsCallback(uint32_t shapesType, uint32_t groups) : shapesType(shapesType), groups(groups) {}

    // Replaces Bullet's filter group and mask test, so what a ray can hit depends on the tests
    // here alone. Triggers are passed through.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* actor = static_cast<const ActorLocal*>(object->getUserPointer());
        if (actor == nullptr || actor->GetShapeLocal().IsTrigger()) {
            return false;
        }
        // A controller's kinematic actor counts as dynamic here, since IsDynamic includes it.
        const uint32_t kind = actor->IsDynamic() ? DYNAMIC_SHAPES : STATIC_SHAPES;
        const uint16_t group = actor->GetShapeLocal().GetCollisionGroup();
        // Group 3 is tested against bit 8 of the mask. The bound of 32 comes before the shift,
        // because shifting a 32-bit value by 32 or more is undefined; shapes in such groups are
        // not hit.
        return (shapesType & kind) != 0 && group < 32 && (groups & (1u << group)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override {
        // One actor may be added several times, for instance when a ray crosses several triangles
        // of a mesh.
        hits.push_back({result.m_hitFraction, static_cast<ActorLocal*>(result.m_collisionObject->getUserPointer())});
        m_collisionObject = result.m_collisionObject;
        // Keeping the closest fraction at 1 lets the cast go on to the far end.
        return m_closestHitFraction;
    }

    std::vector<Hit> hits;

private:
    uint32_t shapesType;
    uint32_t groups;
};

}  // namespace

// Lines are only collected here; they stay in the renderable until the next Visualize clears it.
void DebugCollector::drawLine(const btVector3& from, const btVector3& to, const btVector3& color) {
    target.lines.push_back({FromBullet(from), FromBullet(to), DebugColor(color)});
}

void DebugCollector::drawTriangle(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& color,
                                  btScalar) {
    // Collision shapes are drawn as wireframes, over the rendered level: a mesh's triangles
    // become their edges.
    drawLine(a, b, color);
    // The remaining two edges close the loop. An edge shared by two triangles is drawn twice.
    drawLine(b, c, color);
    drawLine(c, a, color);
}

void DebugCollector::drawContactPoint(const btVector3& point, const btVector3&, btScalar, int, const btVector3& color) {
    target.points.push_back({FromBullet(point), DebugColor(color)});
}

void DebugCollector::reportErrorWarning(const char* warning) {
    std::fprintf(stderr, "Bullet: %s\n", warning);
}

void DebugCollector::draw3dText(const btVector3&, const char*) {
    // Debug shapes carry no text.
}

// The helper objects are built before the world that takes their raw pointers. The material and
// the debug collector merely store references at this point, so passing them a scene still under
// construction needs nothing from it yet.
SceneLocal::SceneLocal(SdkLocal& owner, const SceneDesc& desc)
    : sdk(owner), gravity(desc.gravity), material(*this), debugCollector(debugRenderable) {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    // Bullet's dynamic AABB tree serves every broad-phase kind: it needs no world bounds and is
    // coherent from step to step.
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    // Set before any actor exists: Bullet gives the world's gravity to a body as it is added.
    world->setGravity(ToBullet(gravity));
    // The solver effort of the SDK the game was tuned on: four iterations a sub-step.
    world->getSolverInfo().m_numIterations = SOLVER_ITERATIONS;
    if (!desc.collisionDetection) {
        noCollisionFilter = std::make_unique<NoCollisionFilter>();
        // The pair cache keeps a raw pointer, so the filter lives in a member that outlasts the
        // world.
        world->getPairCache()->setOverlapFilterCallback(noCollisionFilter.get());
    }
    // Actors the game moves by hand update their bounds themselves (ActorLocal::SetTransform).
    world->setForceUpdateAllAabbs(false);
    // By default Bullet makes this call after the sub-step, when the contact manifolds are up to
    // date. The second argument becomes the world's user info.
    world->setInternalTickCallback(&SubStepCallback, this);
    world->setDebugDrawer(&debugCollector);
    // These two hooks are global to Bullet, not part of one world, so they apply to every scene.
    // Each scene sets the same functions.
    gCalculateCombinedFrictionCallback = &CombineFriction;
    gCalculateCombinedRestitutionCallback = &CombineRestitution;
}

SceneLocal::~SceneLocal() {
    // Controllers are told first, while the actors and the world still exist.
    for (ControllerLocal* controller : controllers) {
        controller->DetachFromScene();
    }
    controllers.clear();
    pending.clear();
    touching.clear();
    // Each actor's destructor removes its body from the world, so this has to happen before the
    // world is destroyed.
    actors.clear();
    // The collector is the last member and is destroyed before the world, so the world's pointer
    // to it is dropped here.
    world->setDebugDrawer(nullptr);
}

// Checks the whole description before building the actor and returns null for a bad one, so a
// refused description leaves the scene as it was. Boxes and spheres get a shape of their own;
// meshes lend a shared one.
Actor* SceneLocal::CreateActor(const ActorDesc& desc) {
    if (!IsUsable(desc.position)) {
        return nullptr;
    }
    ActorDesc checked = desc;
    const float length = std::sqrt(desc.orientation.x * desc.orientation.x + desc.orientation.y * desc.orientation.y +
                                   desc.orientation.z * desc.orientation.z + desc.orientation.w * desc.orientation.w);
    // A quaternion too close to zero has no direction to normalize. The others are scaled to unit
    // length, so (0, 0, 0, 2) becomes (0, 0, 0, 1).
    if (!std::isfinite(length) || length < 1.0e-6f) {
        return nullptr;
    }
    checked.orientation = Quaternion{desc.orientation.x / length, desc.orientation.y / length,
                                     desc.orientation.z / length, desc.orientation.w / length};

    std::unique_ptr<btCollisionShape> owned;
    btCollisionShape* shared = nullptr;
    float volume = 0.0f;
    const ShapeDesc& shape = desc.shape;
    switch (shape.type) {
        case SHAPE_BOX: {
            const Vector3& h = shape.halfExtents;
            if (!IsUsable(h) || h.x <= 0.0f || h.y <= 0.0f || h.z <= 0.0f) {
                return nullptr;
            }
            auto box = std::make_unique<btBoxShape>(ToBullet(h));
            // Bullet keeps a box's outer size and rounds its edges by the margin; a skin width
            // asks for that rounding, as far as the box's size allows.
            if (shape.skinWidth >= 0.0f && std::isfinite(shape.skinWidth)) {
                // Half extents of 1, 0.5 and 2 allow a margin up to 0.2 * 0.5 = 0.1, so a skin
                // width of 0.15 is cut to 0.1. A negative or non-finite skin width leaves Bullet's
                // margin as it is.
                box->setMargin(std::min(shape.skinWidth, 0.2f * std::min({h.x, h.y, h.z})));
            }
            // Each side is twice its half extent, hence the factor 8: half extents of 0.5 give a
            // volume of 1.
            volume = 8.0f * h.x * h.y * h.z;
            owned = std::move(box);
            break;
        }
        case SHAPE_SPHERE:
            if (!IsUsable(shape.radius) || shape.radius <= 0.0f) {
                return nullptr;
            }
            // A Bullet sphere's margin is its radius; the skin width changes nothing.
            owned = std::make_unique<btSphereShape>(shape.radius);
            volume = 4.0f / 3.0f * SIMD_PI * shape.radius * shape.radius * shape.radius;
            break;
        case SHAPE_TRIANGLE_MESH:
            // A mesh serves only actors without a body: it has no volume here to derive a mass
            // from, and Bullet's BVH mesh shape is meant for geometry that does not move.
            if (desc.hasBody || !sdk.OwnsMesh(shape.mesh)) {
                return nullptr;
            }
            shared = static_cast<TriangleMeshLocal*>(shape.mesh)->GetBulletShape();
            break;
        default:
            return nullptr;
    }
    float mass = 0.0f;
    if (desc.hasBody) {
        mass = desc.density * volume;
        // The product is checked too, since it can overflow to infinity or underflow to zero. A
        // mass of zero would turn the requested body into a static actor.
        if (!std::isfinite(desc.density) || desc.density <= 0.0f || !std::isfinite(mass) || mass <= 0.0f) {
            return nullptr;
        }
    }
    return AddActor(std::make_unique<ActorLocal>(*this, checked, std::move(owned), shared, mass, nullptr));
}

// Skips the checks of CreateActor, so the caller must pass a usable position and positive extents.
// Zero mass together with an owner is what makes ActorLocal set the body up as kinematic.
ActorLocal* SceneLocal::CreateControllerActor(const Vector3& position, const Vector3& halfExtents,
                                              ControllerLocal& owner) {
    ActorDesc desc;
    desc.position = position;
    desc.shape.type = SHAPE_BOX;
    desc.shape.halfExtents = halfExtents;
    auto box = std::make_unique<btBoxShape>(ToBullet(halfExtents));
    box->setMargin(ControllerLocal::ShapeMargin(halfExtents));
    return AddActor(std::make_unique<ActorLocal>(*this, desc, std::move(box), nullptr, 0.0f, &owner));
}

// The returned pointer stays valid as the list grows, because the vector moves the owning pointers
// and not the actors.
ActorLocal* SceneLocal::AddActor(std::unique_ptr<ActorLocal> actor) {
    actors.push_back(std::move(actor));
    return actors.back().get();
}

void SceneLocal::ReleaseActor(Actor* actor) {
    auto* local = static_cast<ActorLocal*>(actor);
    auto found = std::find_if(actors.begin(), actors.end(),
                              [local](const std::unique_ptr<ActorLocal>& owned) { return owned.get() == local; });
    // The list is searched by address first, so a null or unknown pointer is never read. A
    // controller's actor is refused here and has to go through DestroyActor.
    if (found == actors.end() || local->GetController() != nullptr) {
        return;
    }
    DestroyActor(local);
}

bool SceneLocal::DestroyActor(ActorLocal* actor) {
    auto found = std::find_if(actors.begin(), actors.end(),
                              [actor](const std::unique_ptr<ActorLocal>& owned) { return owned.get() == actor; });
    if (found == actors.end()) {
        return false;
    }
    // No report may reach the actor, or its user object, once it is gone: its touches end
    // silently and its queued events are dropped.
    touching.erase(
        std::remove_if(touching.begin(), touching.end(),
                       [actor](const TouchPair& pair) { return pair.first == actor || pair.second == actor; }),
        touching.end());
    for (PendingEvent& event : pending) {
        if (event.actors[0] == actor || event.actors[1] == actor) {
            // The entry is blanked rather than erased, because FetchResults may be walking the
            // queue by index when a report releases an actor.
            event.actors[0] = nullptr;
            event.actors[1] = nullptr;
        }
    }
    // Deletes the actor, whose destructor takes the body out of the world. It comes last because
    // the code above still compares against the pointer.
    actors.erase(found);
    return true;
}

void SceneLocal::DetachController(ControllerLocal* controller) {
    controllers.erase(std::remove(controllers.begin(), controllers.end(), controller), controllers.end());
}

Material* SceneLocal::GetMaterialFromIndex(uint16_t index) {
    return index == 0 ? &material : nullptr;
}

void SceneLocal::ApplyMaterialToAll() {
    // Actors created later need no update: their constructor applies the current material.
    for (const std::unique_ptr<ActorLocal>& actor : actors) {
        actor->ApplyMaterial(material);
    }
}

// Replaces earlier flags for the pair instead of adding to them. A pair with no entry reads as 0,
// so its contacts are not reported.
void SceneLocal::SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags) {
    pairFlags[PairKey(group0, group1)] = flags;
}

uint32_t SceneLocal::GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const {
    auto found = pairFlags.find(PairKey(group0, group1));
    return found == pairFlags.end() ? 0 : found->second;
}

// Returns the number of hits handed to the report, including the one at which it asked to stop.
// Unusable input gives 0 without a cast.
int SceneLocal::RaycastAllShapes(const Vector3& origin, const Vector3& direction, RaycastCallback& report,
                                 uint32_t shapesType, uint32_t groups, float maxDistance) {
    const float length = Vec3Length(direction);
    if (!IsUsable(origin) || !std::isfinite(length) || length < 1.0e-6f || std::isnan(maxDistance) ||
        maxDistance <= 0.0f) {
        return 0;
    }
    const float distance = std::min(maxDistance, MAX_RAY_DISTANCE);
    const btVector3 from = ToBullet(origin);
    // The direction need not have unit length. The ray spans exactly the clamped distance, so a
    // hit fraction converts back by multiplying: 0.25 on a 50-unit ray is 12.5 units away.
    const btVector3 to = from + ToBullet(direction / length) * distance;
    AllHitsCallback callback(shapesType, groups);
    world->rayTest(from, to, callback);
    // Bullet reports hits in the order it finds them; the report gets them nearest first.
    std::stable_sort(
        callback.hits.begin(), callback.hits.end(),
        [](const AllHitsCallback::Hit& a, const AllHitsCallback::Hit& b) { return a.fraction < b.fraction; });
    int handed = 0;
    for (const AllHitsCallback::Hit& hit : callback.hits) {
        ++handed;
        // A false return ends the walk: with three hits and false at the second, the result is 2.
        if (!report.OnHit(RaycastHit{&hit.actor->GetShapeLocal(), hit.fraction * distance})) {
            break;
        }
    }
    return handed;
}

void SceneLocal::Simulate(float seconds) {
    // Zero, negative and non-finite times leave the world untouched and queue nothing.
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        return;
    }
    // Read at every call, so a changed parameter takes effect on the next step. The absolute value
    // makes its sign irrelevant.
    world->getSolverInfo().m_restitutionVelocityThreshold = std::fabs(sdk.GetParameter(PARAMETER_BOUNCE_THRESHOLD));
    world->stepSimulation(seconds, MAX_SUB_STEPS, FIXED_STEP);
}

// Runs inside Bullet's step, so it queues events and calls no report. If the last set was {AB, AC}
// and this one is {AB, AD}, then AD starts, AC ends and AB stays.
void SceneLocal::AfterSubStep() {
    // A pair touches while its contact manifold holds a point; comparing the touching pairs
    // with those of the previous sub-step gives the starts and the ends of touch.
    current.clear();
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int i = 0; i < manifoldCount; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        // Bullet can keep a manifold for a pair whose bounds overlap although the shapes have no
        // contact point; that is not a touch.
        if (manifold->getNumContacts() == 0) {
            continue;
        }
        auto* a = static_cast<ActorLocal*>(manifold->getBody0()->getUserPointer());
        auto* b = static_cast<ActorLocal*>(manifold->getBody1()->getUserPointer());
        if (a == nullptr || b == nullptr || a == b) {
            continue;
        }
        current.push_back(a < b ? TouchPair{a, b} : TouchPair{b, a});
    }
    std::sort(current.begin(), current.end());
    // A pair may own more than one manifold, and each would otherwise queue its own start.
    // Removing duplicates works because the sort has put equal pairs side by side.
    current.erase(std::unique(current.begin(), current.end()), current.end());

    std::vector<TouchPair> changed;
    std::set_difference(current.begin(), current.end(), touching.begin(), touching.end(), std::back_inserter(changed));
    for (const TouchPair& pair : changed) {
        QueueTouchEvent(pair, NOTIFY_ON_START_TOUCH);
    }
    changed.clear();
    std::set_difference(touching.begin(), touching.end(), current.begin(), current.end(), std::back_inserter(changed));
    for (const TouchPair& pair : changed) {
        QueueTouchEvent(pair, NOTIFY_ON_END_TOUCH);
    }
    changed.clear();
    std::set_intersection(current.begin(), current.end(), touching.begin(), touching.end(),
                          std::back_inserter(changed));
    for (const TouchPair& pair : changed) {
        if (pair.first->GetShapeLocal().IsTrigger() || pair.second->GetShapeLocal().IsTrigger()) {
            // Lasting contact matters to triggers alone; the 0 means neither start nor end and
            // becomes the stay status.
            QueueTouchEvent(pair, 0);
        }
    }
    // This sub-step's pairs become the set to compare with next time. The old ones land in the
    // working list, which is cleared before its next use.
    touching.swap(current);
}

// Turns a change of touch into a queued event if someone asked for it. Flags and groups are read
// now, so changing them before FetchResults does not alter events already queued.
void SceneLocal::QueueTouchEvent(const TouchPair& pair, uint32_t touchEvent) {
    const bool firstIsTrigger = pair.first->GetShapeLocal().IsTrigger();
    const bool secondIsTrigger = pair.second->GetShapeLocal().IsTrigger();
    if (firstIsTrigger || secondIsTrigger) {
        // Pairs are ordered by address, so the trigger can be on either side. It is put first, as
        // OnTrigger expects to receive it.
        ActorLocal* trigger = firstIsTrigger ? pair.first : pair.second;
        ActorLocal* other = firstIsTrigger ? pair.second : pair.first;
        // Only moving actors set a trigger off.
        if (other->GetShapeLocal().IsTrigger() || !other->IsDynamic()) {
            return;
        }
        const uint32_t status = touchEvent == NOTIFY_ON_START_TOUCH ? SHAPE_TRIGGER_ON_ENTER
                                : touchEvent == NOTIFY_ON_END_TOUCH ? SHAPE_TRIGGER_ON_LEAVE
                                                                    : SHAPE_TRIGGER_ON_STAY;
        if ((trigger->GetShapeLocal().GetFlags() & status) != 0) {
            pending.push_back({{trigger, other}, status, true});
        }
        return;
    }
    // The two actors keep their address order, so which one comes first carries no meaning for a
    // report.
    if ((GetActorGroupPairFlags(pair.first->GetGroup(), pair.second->GetGroup()) & touchEvent) != 0) {
        pending.push_back({{pair.first, pair.second}, touchEvent, false});
    }
}

bool SceneLocal::FetchResults() {
    // Indexes, not iterators: a report may release actors, which clears their queued events.
    for (size_t i = 0; i < pending.size(); ++i) {
        // A copy, because releasing an actor from inside a report writes to the queued entry.
        const PendingEvent event = pending[i];
        // DestroyActor blanks both pointers together, so the event is skipped even if one of the
        // actors still exists.
        if (event.actors[0] == nullptr || event.actors[1] == nullptr) {
            continue;
        }
        if (event.trigger) {
            if (triggerReport != nullptr) {
                triggerReport->OnTrigger(event.actors[0]->GetShapeLocal(), event.actors[1]->GetShapeLocal(),
                                         event.events);
            }
        } else if (contactReport != nullptr) {
            ContactPair pair;
            pair.actors[0] = event.actors[0];
            pair.actors[1] = event.actors[1];
            contactReport->OnContactNotify(pair, event.events);
        }
    }
    pending.clear();
    return true;
}

// Rebuilds the debug geometry from the actors' current transforms. The old geometry is cleared
// first, so turning the scale off leaves nothing to draw.
void SceneLocal::Visualize() {
    debugRenderable.points.clear();
    debugRenderable.lines.clear();
    debugRenderable.triangles.clear();
    const float scale = sdk.GetParameter(PARAMETER_VISUALIZATION_SCALE);
    // Written as a negation so that a NaN scale also stops here.
    if (!(scale > 0.0f)) {
        return;
    }
    const bool drawShapes = sdk.GetParameter(PARAMETER_VISUALIZE_COLLISION_SHAPES) > 0.0f;
    // The two parameters multiply: a scale of 2 and an axis setting of 0.5 give axes one unit
    // long.
    const float axisLength = scale * sdk.GetParameter(PARAMETER_VISUALIZE_ACTOR_AXES);
    for (const std::unique_ptr<ActorLocal>& actor : actors) {
        const btTransform& transform = actor->GetBody().getWorldTransform();
        if (drawShapes) {
            // Grey is static, blue is asleep and white is awake. Controllers' actors show white,
            // because IsSleeping is false without a simulated body.
            const btVector3 color = !actor->IsDynamic()   ? btVector3(0.6f, 0.6f, 0.6f)
                                    : actor->IsSleeping() ? btVector3(0.2f, 0.4f, 1.0f)
                                                          : btVector3(1.0f, 1.0f, 1.0f);
            world->debugDrawObject(transform, actor->GetShapeLocal().GetBulletShape(), color);
        }
        if (axisLength > 0.0f) {
            const btVector3 origin = transform.getOrigin();
            const btMatrix3x3& basis = transform.getBasis();
            for (int axis = 0; axis < 3; ++axis) {
                btVector3 color(0.0f, 0.0f, 0.0f);
                // Sets one colour channel for each axis: x is red, y is green and z is blue.
                color[axis] = 1.0f;
                debugCollector.drawLine(origin, origin + basis.getColumn(axis) * axisLength, color);
            }
        }
    }
}

}  // namespace Platform
