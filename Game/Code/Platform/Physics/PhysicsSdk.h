#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Math/Math.h"
#include "Platform/Physics/Cooking.h"

// The rigid-body physics the game server runs on: an SDK object with its parameters, one scene
// per hosted level with gravity and material 0, actors with one box, sphere or triangle-mesh
// shape, contact and trigger reports, all-hits ray casts and debug shapes. Built over Bullet;
// nothing here exposes Bullet's own types.
namespace Platform {

class PhysicsStream;
class Actor;
class Shape;

// The SDK interface version the game asks for; CreatePhysicsSdk refuses any other.
constexpr uint32_t PHYSICS_SDK_VERSION = 0x02020000;

// Positions, sizes and speeds beyond this magnitude (level units) are refused, as are values that
// are not finite: they never reach the simulation.
constexpr float PHYSICS_VALUE_LIMIT = 1.0e6f;

// The SDK parameters the game sets, by number (PhysicsSdk.cpp maps each onto Bullet).
enum PhysicsParameter : int {
    PARAMETER_SLEEP_LINEAR_VELOCITY_SQUARED = 2,
    PARAMETER_SLEEP_ANGULAR_VELOCITY_SQUARED = 3,
    PARAMETER_BOUNCE_THRESHOLD = 4,
    PARAMETER_VISUALIZATION_SCALE = 9,
    PARAMETER_VISUALIZE_ACTOR_AXES = 37,
    PARAMETER_VISUALIZE_COLLISION_SHAPES = 39,
    PARAMETER_56 = 56,
};

enum BroadPhaseType : int {
    BROADPHASE_QUADRATIC = 0,
    BROADPHASE_FULL = 1,
    BROADPHASE_COHERENT = 2,
};

struct SceneDesc {
    Vector3 gravity;
    BroadPhaseType broadPhase = BROADPHASE_COHERENT;
    bool collisionDetection = true;
};

enum ShapeType : int {
    SHAPE_BOX,
    SHAPE_SPHERE,
    SHAPE_TRIANGLE_MESH,
};

// Shape flags: a trigger shape reports overlaps to the trigger report instead of colliding.
enum ShapeFlag : uint32_t {
    SHAPE_TRIGGER_ON_ENTER = 1,
    SHAPE_TRIGGER_ON_LEAVE = 2,
    SHAPE_TRIGGER_ON_STAY = 4,
    SHAPE_TRIGGER_ANY = SHAPE_TRIGGER_ON_ENTER | SHAPE_TRIGGER_ON_LEAVE | SHAPE_TRIGGER_ON_STAY,
};

// Actor flag 1: the actor takes part in no contact (rays still find it).
enum ActorFlag : uint32_t {
    ACTOR_DISABLE_COLLISION = 1,
};

// Body flag 1: gravity does not act on the body.
enum BodyFlag : uint32_t {
    BODY_DISABLE_GRAVITY = 1,
};

// Actor-group pair flags: which touches between actors of two groups are reported.
enum ContactPairFlag : uint32_t {
    NOTIFY_ON_START_TOUCH = 2,
    NOTIFY_ON_END_TOUCH = 4,
};

// Which shapes a ray looks at: those of static actors, of dynamic (including kinematic) ones, or both.
enum ShapesType : uint32_t {
    STATIC_SHAPES = 1,
    DYNAMIC_SHAPES = 2,
    ALL_SHAPES = STATIC_SHAPES | DYNAMIC_SHAPES,
};

class TriangleMesh;

struct ShapeDesc {
    ShapeType type = SHAPE_BOX;
    Vector3 halfExtents;           // box
    float radius = 0.0f;           // sphere
    TriangleMesh* mesh = nullptr;  // triangle mesh (static actors only)
    float skinWidth = -1.0f;       // negative: the default (a mesh's cooked skin width)
    uint32_t flags = 0;            // ShapeFlag
    uint16_t collisionGroup = 0;   // the group a controller's active-group mask selects
};

struct ActorDesc {
    Vector3 position;
    Quaternion orientation;
    ShapeDesc shape;
    bool hasBody = false;    // dynamic when set, static otherwise
    float density = 1.0f;    // of a body: its mass is density times the shape's volume
    uint32_t flags = 0;      // ActorFlag
    uint32_t bodyFlags = 0;  // BodyFlag
    void* userData = nullptr;
};

class Material {
public:
    virtual ~Material() = default;
    virtual void SetRestitution(float value) = 0;
    virtual float GetRestitution() const = 0;
    virtual void SetStaticFriction(float value) = 0;
    virtual float GetStaticFriction() const = 0;
    virtual void SetDynamicFriction(float value) = 0;
    virtual float GetDynamicFriction() const = 0;
};

class Shape {
public:
    virtual ~Shape() = default;
    virtual Actor& GetActor() const = 0;
    virtual ShapeType GetType() const = 0;
    virtual float GetSkinWidth() const = 0;
    virtual uint32_t GetFlags() const = 0;
};

class Actor {
public:
    virtual ~Actor() = default;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    // The actor group that the pair flags look at.
    virtual uint16_t GetGroup() const = 0;
    virtual void SetGroup(uint16_t group) = 0;
    virtual Shape& GetShape() const = 0;
    virtual bool IsDynamic() const = 0;
    virtual float GetMass() const = 0;

    virtual Vector3 GetGlobalPosition() const = 0;
    virtual void SetGlobalPosition(const Vector3& position) = 0;
    virtual Quaternion GetGlobalOrientation() const = 0;
    virtual void SetGlobalOrientation(const Quaternion& orientation) = 0;
    // Velocities of a static actor read zero and cannot be set.
    virtual Vector3 GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const Vector3& velocity) = 0;
    virtual Vector3 GetAngularVelocity() const = 0;
    virtual void SetAngularVelocity(const Vector3& velocity) = 0;

    // Body flags; a static actor has no body, so these do nothing and read false.
    virtual void RaiseBodyFlag(uint32_t flag) = 0;
    virtual void ClearBodyFlag(uint32_t flag) = 0;
    virtual bool ReadBodyFlag(uint32_t flag) const = 0;

    // Keeps the body awake for at least the given seconds of simulated time.
    virtual void WakeUp(float wakeCounter) = 0;
    // Stops the body and lets it sleep until something touches or wakes it.
    virtual void PutToSleep() = 0;
    virtual bool IsSleeping() const = 0;
};

// The two actors of a touch, in the order the scene found them.
struct ContactPair {
    Actor* actors[2] = {nullptr, nullptr};
};

// Told of the start and end of every touch whose actor groups' pair flags ask for it.
class ContactCallback {
public:
    virtual ~ContactCallback() = default;
    virtual void OnContactNotify(ContactPair& pair, uint32_t events) = 0;
};

// Told when a shape enters, stays in or leaves a trigger shape (status: the ShapeFlag bit).
class TriggerCallback {
public:
    virtual ~TriggerCallback() = default;
    virtual void OnTrigger(Shape& triggerShape, Shape& otherShape, uint32_t status) = 0;
};

struct RaycastHit {
    Shape* shape = nullptr;
    float distance = 0.0f;
};

// Given each hit of a ray, nearest first; returning false ends the cast.
class RaycastCallback {
public:
    virtual ~RaycastCallback() = default;
    virtual bool OnHit(const RaycastHit& hit) = 0;
};

struct DebugPoint {
    Vector3 position;
    Color color = 0;
};
struct DebugLine {
    Vector3 from;
    Vector3 to;
    Color color = 0;
};
struct DebugTriangle {
    Vector3 corners[3];
    Color color = 0;
};

// The debug shapes a scene prepared.
struct DebugRenderable {
    std::vector<DebugPoint> points;
    std::vector<DebugLine> lines;
    std::vector<DebugTriangle> triangles;
};

// Receives the scenes' debug shapes from the SDK.
class DebugRenderCallback {
public:
    virtual ~DebugRenderCallback() = default;
    virtual void RenderData(const DebugRenderable& data) = 0;
};

class Scene {
public:
    virtual ~Scene() = default;

    // Null when the description is not valid (a non-finite or out-of-range value, a size or
    // density of 0 or less, a mesh on a dynamic actor or a mesh of another SDK).
    virtual Actor* CreateActor(const ActorDesc& desc) = 0;
    // Removes the actor from every pending report and deletes it. Actors of character
    // controllers go with their controller instead.
    virtual void ReleaseActor(Actor* actor) = 0;
    virtual size_t GetActorCount() const = 0;

    // Material 0 is every shape's material; other indexes give null.
    virtual Material* GetMaterialFromIndex(uint16_t index) = 0;
    virtual Vector3 GetGravity() const = 0;

    virtual void SetContactReport(ContactCallback* report) = 0;
    virtual void SetTriggerReport(TriggerCallback* report) = 0;
    // Pair flags are symmetric: (a, b) and (b, a) are one entry.
    virtual void SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags) = 0;
    virtual uint32_t GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const = 0;

    // Casts a ray from origin along a unit direction up to maxDistance against the shapes of the
    // given kinds whose collision group is in the mask, handing every hit to the report, nearest
    // first, until the report returns false. Trigger shapes are not hit. Returns the number of
    // hits handed over.
    virtual int RaycastAllShapes(const Vector3& origin, const Vector3& direction, RaycastCallback& report,
                                 uint32_t shapesType, uint32_t groups, float maxDistance) = 0;

    // Advances the scene by the given seconds, in fixed sub-steps of 1/60 s, at most 8 a call.
    virtual void Simulate(float seconds) = 0;
    // Hands the touches and trigger events of the last simulation to the reports.
    virtual bool FetchResults() = 0;

    // Prepares the debug shapes the SDK's visualisation parameters ask for.
    virtual void Visualize() = 0;
    virtual const DebugRenderable& GetDebugRenderable() const = 0;
};

// A cooked triangle mesh, made by the SDK from a stream; it lives as long as the SDK.
class TriangleMesh {
public:
    virtual ~TriangleMesh() = default;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;
    // The skin width the mesh was cooked with.
    virtual float GetSkinWidth() const = 0;
};

class PhysicsSdk {
public:
    virtual ~PhysicsSdk() = default;

    // False for a parameter number the layer does not know (the value is then ignored).
    virtual bool SetParameter(int parameter, float value) = 0;
    virtual float GetParameter(int parameter) const = 0;

    virtual Scene* CreateScene(const SceneDesc& desc) = 0;
    // Deletes the scene with its actors; controllers left in it stop moving.
    virtual void ReleaseScene(Scene* scene) = 0;

    // The cooking settings of this SDK: the defaults when it is made and after InitCooking;
    // settings that cooking cannot take are ignored.
    virtual bool InitCooking() = 0;
    virtual CookingParams GetCookingParams() const = 0;
    virtual void SetCookingParams(const CookingParams& params) = 0;
    // Writes the mesh to the stream with this SDK's cooking settings (Platform::CookTriangleMesh).
    virtual bool CookTriangleMesh(const TriangleMeshDesc& desc, PhysicsStream& stream) const = 0;
    // Reads a mesh written by CookTriangleMesh; null when the data is not a valid cooked mesh.
    virtual TriangleMesh* CreateTriangleMesh(PhysicsStream& stream) = 0;

    // Hands every scene's prepared debug shapes to the renderer.
    virtual void Visualize(DebugRenderCallback& renderer) = 0;
};

// Null when the version is not PHYSICS_SDK_VERSION.
std::unique_ptr<PhysicsSdk> CreatePhysicsSdk(uint32_t version);

}  // namespace Platform
