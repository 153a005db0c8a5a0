#pragma once

// The physics layer's own room: the Bullet objects behind the interfaces of PhysicsSdk.h and
// Controller.h. Only the layer's sources include this header.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Physics/Controller.h"
#include "Platform/Physics/PhysicsSdk.h"

namespace Platform {

class SceneLocal;
class SdkLocal;

inline btVector3 ToBullet(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBullet(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
// Both sides take x, y, z and then w, so the scalar part stays last in either direction.
inline btQuaternion ToBullet(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBullet(const btQuaternion& q) {
    return Quaternion{q.x(), q.y(), q.z(), q.w()};
}

// A value the simulation may take: finite and within PHYSICS_VALUE_LIMIT.
inline bool IsUsable(float value) {
    // The limit itself passes, for either sign; NaN and the infinities fail.
    return std::isfinite(value) && std::fabs(value) <= PHYSICS_VALUE_LIMIT;
}
inline bool IsUsable(const Vector3& v) {
    return IsUsable(v.x) && IsUsable(v.y) && IsUsable(v.z);
}

// btTriangleIndexVertexArray reads the arrays it is given in place, and the BVH shape keeps a
// pointer to that interface. Members are destroyed in reverse order, so the shape goes first, then
// the interface, then the arrays.
class TriangleMeshLocal final : public TriangleMesh {
public:
    TriangleMeshLocal(std::vector<float> vertices, std::vector<int> indices, float skinWidth);
    // Three floats make a vertex, so 12 floats count as 4 vertices; indices are grouped by three
    // in the same way.
    uint32_t GetVertexCount() const override { return static_cast<uint32_t>(vertices.size() / 3); }
    uint32_t GetTriangleCount() const override { return static_cast<uint32_t>(indices.size() / 3); }
    float GetSkinWidth() const override { return skinWidth; }
    btBvhTriangleMeshShape* GetBulletShape() const { return shape.get(); }

private:
    std::vector<float> vertices;
    std::vector<int> indices;
    float skinWidth;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

class ActorLocal;

// Either owns its Bullet shape (a box or sphere) or borrows one that a triangle mesh shares among
// actors. A mesh shape described with a negative skin width takes the mesh's own instead.
class ShapeLocal final : public Shape {
public:
    ShapeLocal(ActorLocal& actor, const ShapeDesc& desc, std::unique_ptr<btCollisionShape> owned,
               btCollisionShape* shared);
    Actor& GetActor() const override;
    ShapeType GetType() const override { return type; }
    float GetSkinWidth() const override { return skinWidth; }
    uint32_t GetFlags() const override { return flags; }

    // One bit of SHAPE_TRIGGER_ANY is enough. Such a shape gets no contact response, is skipped by
    // rays, and reports through the trigger callback instead of the contact one.
    bool IsTrigger() const { return (flags & SHAPE_TRIGGER_ANY) != 0; }
    uint16_t GetCollisionGroup() const { return collisionGroup; }
    btCollisionShape* GetBulletShape() const { return shape; }

private:
    ActorLocal& actor;
    ShapeType type;
    float skinWidth;
    uint32_t flags;
    uint16_t collisionGroup;
    // Empty when the shape is shared. It must stay declared before the raw pointer below, whose
    // initializer reads it.
    std::unique_ptr<btCollisionShape> owned;
    // The shape in use, from either source; not to be deleted through this pointer.
    btCollisionShape* shape;
};

class ControllerLocal;

// The constructor arguments decide which of three kinds an actor is: a mass above zero makes a
// simulated body, a controller makes a kinematic one, and neither makes a static one. The
// constructor enters the body into the scene's world and the destructor takes it out, so the world
// must outlive the actor.
class ActorLocal final : public Actor {
public:
    // Takes a body already built for the shape; adds it to the scene's world.
    ActorLocal(SceneLocal& scene, const ActorDesc& desc, std::unique_ptr<btCollisionShape> owned,
               btCollisionShape* shared, float mass, ControllerLocal* controller);
    ~ActorLocal() override;

    void* GetUserData() const override { return userData; }
    void SetUserData(void* data) override { userData = data; }
    uint16_t GetGroup() const override { return group; }
    void SetGroup(uint16_t value) override { group = value; }
    Shape& GetShape() const override { return *shape; }
    // Wider than HasBody: a controller's actor has no inverse mass but still counts as dynamic,
    // which lets it set off triggers and be found by rays that ask for dynamic shapes.
    bool IsDynamic() const override { return body->getInvMass() > 0.0f || IsKinematic(); }
    float GetMass() const override { return mass; }

    Vector3 GetGlobalPosition() const override;
    void SetGlobalPosition(const Vector3& position) override;
    Quaternion GetGlobalOrientation() const override;
    void SetGlobalOrientation(const Quaternion& orientation) override;
    Vector3 GetLinearVelocity() const override;
    void SetLinearVelocity(const Vector3& velocity) override;
    Vector3 GetAngularVelocity() const override;
    void SetAngularVelocity(const Vector3& velocity) override;

    // Raising or clearing a flag does nothing on a static actor, so ReadBodyFlag keeps returning
    // false there.
    void RaiseBodyFlag(uint32_t flag) override;
    void ClearBodyFlag(uint32_t flag) override;
    bool ReadBodyFlag(uint32_t flag) const override;

    // With Bullet's default gDeactivationTime of 2 seconds, a counter of 0.5 starts the slow-time
    // count at 1.5, leaving half a second before sleep. Counters of 2 or more start it at zero.
    void WakeUp(float wakeCounter) override;
    void PutToSleep() override;
    bool IsSleeping() const override;

    // True just for bodies moved by forces. Velocity setters, WakeUp and PutToSleep test this, so
    // they leave static and kinematic actors alone.
    bool HasBody() const { return body->getInvMass() > 0.0f; }
    bool IsKinematic() const { return body->isKinematicObject(); }
    // The constructor reads this to choose the broadphase mask, and a mask of zero makes the body
    // meet nothing.
    bool IsCollisionDisabled() const { return (flags & ACTOR_DISABLE_COLLISION) != 0; }
    ShapeLocal& GetShapeLocal() const { return *shape; }
    ControllerLocal* GetController() const { return controller; }
    btRigidBody& GetBody() const { return *body; }
    SceneLocal& GetScene() const { return scene; }
    // Applies the scene's material 0 to the body.
    void ApplyMaterial(const Material& material);
    // Moves a kinematic actor to follow its controller, keeping its orientation.
    void FollowController(const btVector3& position);

private:
    void SetTransform(const btTransform& transform, bool teleport);

    SceneLocal& scene;
    // Declared before the body because the body points to the Bullet shape: the body is then
    // destroyed first.
    std::unique_ptr<ShapeLocal> shape;
    std::unique_ptr<btRigidBody> body;
    // Null for an actor made by CreateActor. When set, ReleaseActor refuses the actor.
    ControllerLocal* controller;
    void* userData;
    float mass;
    uint32_t flags;
    uint32_t bodyFlags;
    // Chooses the pair flags for contact reports; it is separate from the shape's collision group,
    // which filters rays.
    uint16_t group = 0;
};

// The setters ignore NaN and infinities and clamp the rest. Bullet bodies hold copies of
// restitution and dynamic friction, so a change to either is pushed to every actor of the scene.
class MaterialLocal final : public Material {
public:
    explicit MaterialLocal(SceneLocal& scene) : scene(scene) {}
    void SetRestitution(float value) override;
    float GetRestitution() const override { return restitution; }
    void SetStaticFriction(float value) override;
    float GetStaticFriction() const override { return staticFriction; }
    void SetDynamicFriction(float value) override;
    float GetDynamicFriction() const override { return dynamicFriction; }

private:
    SceneLocal& scene;
    float restitution = 0.0f;
    float staticFriction = 0.5f;
    float dynamicFriction = 0.5f;
};

// Collects what Bullet draws of the scene, as points and lines.
class DebugCollector final : public btIDebugDraw {
public:
    explicit DebugCollector(DebugRenderable& target) : target(target) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawTriangle(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& color,
                      btScalar alpha) override;
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int lifeTime,
                          const btVector3& color) override;
    void reportErrorWarning(const char* warning) override;
    void draw3dText(const btVector3& location, const char* text) override;
    void setDebugMode(int mode) override { debugMode = mode; }
    int getDebugMode() const override { return debugMode; }

private:
    DebugRenderable& target;
    int debugMode = DBG_DrawWireframe;
};

// One simulated world with its actors. Simulate fills the event queue and FetchResults empties it
// into the reports, so callbacks run outside Bullet's step.
class SceneLocal final : public Scene {
public:
    SceneLocal(SdkLocal& sdk, const SceneDesc& desc);
    ~SceneLocal() override;

    Actor* CreateActor(const ActorDesc& desc) override;
    void ReleaseActor(Actor* actor) override;
    size_t GetActorCount() const override { return actors.size(); }
    Material* GetMaterialFromIndex(uint16_t index) override;
    Vector3 GetGravity() const override { return gravity; }
    // The reports are borrowed, not owned. With none set, FetchResults discards the events meant
    // for it.
    void SetContactReport(ContactCallback* report) override { contactReport = report; }
    void SetTriggerReport(TriggerCallback* report) override { triggerReport = report; }
    void SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags) override;
    uint32_t GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const override;
    int RaycastAllShapes(const Vector3& origin, const Vector3& direction, RaycastCallback& report, uint32_t shapesType,
                         uint32_t groups, float maxDistance) override;
    void Simulate(float seconds) override;
    bool FetchResults() override;
    void Visualize() override;
    const DebugRenderable& GetDebugRenderable() const override { return debugRenderable; }

    btDiscreteDynamicsWorld& GetWorld() { return *world; }
    const SdkLocal& GetSdk() const { return sdk; }
    const MaterialLocal& GetMaterial() const { return material; }
    // The kinematic box that follows a controller.
    ActorLocal* CreateControllerActor(const Vector3& position, const Vector3& halfExtents, ControllerLocal& owner);
    // Deletes any actor of this scene, a controller's included, after dropping it from every
    // touch and pending event. False when the actor is not in this scene.
    bool DestroyActor(ActorLocal* actor);
    void AttachController(ControllerLocal* controller) { controllers.push_back(controller); }
    void DetachController(ControllerLocal* controller);
    void ApplyMaterialToAll();
    // Called by Bullet after every fixed sub-step.
    void AfterSubStep();

private:
    // Two actors that touch, the lower address first so a pair has one spelling.
    struct TouchPair {
        ActorLocal* first;
        ActorLocal* second;
        // A strict order by address, needed by the sort and by the set operations that compare two
        // sub-steps.
        bool operator<(const TouchPair& o) const { return first != o.first ? first < o.first : second < o.second; }
        bool operator==(const TouchPair& o) const { return first == o.first && second == o.second; }
    };
    // A touch or trigger event waiting for FetchResults; actor pointers are cleared when an
    // actor is released before then.
    struct PendingEvent {
        ActorLocal* actors[2];
        // One NOTIFY_ON bit for a contact, or one SHAPE_TRIGGER_ON bit for a trigger.
        uint32_t events;
        bool trigger;  // actors[0] holds the trigger shape
    };

    ActorLocal* AddActor(std::unique_ptr<ActorLocal> actor);
    void QueueTouchEvent(const TouchPair& pair, uint32_t touchEvent);

    SdkLocal& sdk;
    Vector3 gravity;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> noCollisionFilter;
    // Holds raw pointers to the five objects above, so it comes after them and is destroyed before
    // them.
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    MaterialLocal material;
    // After the world, because each actor's destructor removes its body from it.
    std::vector<std::unique_ptr<ActorLocal>> actors;
    // Borrowed; DetachController takes an entry out.
    std::vector<ControllerLocal*> controllers;
    ContactCallback* contactReport = nullptr;
    TriggerCallback* triggerReport = nullptr;
    // Keyed by PairKey, which gives both orders of two groups the same entry.
    std::map<uint32_t, uint32_t> pairFlags;
    // Sorted and without duplicates, as the set operations in AfterSubStep require.
    std::vector<TouchPair> touching;
    // Working list of AfterSubStep, kept as a member to reuse its storage. Between sub-steps it
    // holds outdated pairs and must not be read.
    std::vector<TouchPair> current;
    std::vector<PendingEvent> pending;
    DebugRenderable debugRenderable;
    // Writes into the renderable above, which must therefore be declared first.
    DebugCollector debugCollector;
};

class SdkLocal final : public PhysicsSdk {
public:
    SdkLocal();
    ~SdkLocal() override;

    bool SetParameter(int parameter, float value) override;
    float GetParameter(int parameter) const override;
    Scene* CreateScene(const SceneDesc& desc) override;
    void ReleaseScene(Scene* scene) override;
    bool InitCooking() override;
    CookingParams GetCookingParams() const override { return cookingParams; }
    void SetCookingParams(const CookingParams& params) override;
    bool CookTriangleMesh(const TriangleMeshDesc& desc, PhysicsStream& stream) const override;
    TriangleMesh* CreateTriangleMesh(PhysicsStream& stream) override;
    void Visualize(DebugRenderCallback& renderer) override;

    // Lets CreateActor refuse a mesh that does not belong to this SDK before using its Bullet
    // shape.
    bool OwnsMesh(const TriangleMesh* mesh) const;

private:
    std::map<int, float> parameters;
    CookingParams cookingParams;
    // Meshes outlive the scenes whose actors use them: members are destroyed in reverse order.
    std::vector<std::unique_ptr<TriangleMeshLocal>> meshes;
    std::vector<std::unique_ptr<SceneLocal>> scenes;
};

// The cooked mesh's tag, version and limits, shared by the cooker and the reader.
constexpr uint32_t COOKED_MESH_MAGIC = 0x4D545351;  // "QSTM"
constexpr uint32_t COOKED_MESH_VERSION = 1;
// This is 16,777,216. Three components for each vertex or triangle come to 50,331,648, which still
// fits a uint32_t.
constexpr uint32_t COOKED_MESH_MAX_VERTICES = 1u << 24;
constexpr uint32_t COOKED_MESH_MAX_TRIANGLES = 1u << 24;

}  // namespace Platform
