/*
 * Sets the simulation up in dependency order, puts actors and controllers into it for game
 * objects, steps it and takes it down again. Until Initialize has produced a scene, the creating
 * methods add nothing to the simulation. An object points at its actor and the actor's user data
 * points back, so the two links are made together and ReleaseObject is the way to undo them. The
 * creating methods release what the object held first, so a second call replaces the actor.
 */
#include "Physics/Physics.h"

#include <algorithm>
#include <cstdio>

#include "Physics/DebugRenderer.h"
#include "Physics/PhysicsObject.h"
#include "Physics/PhysicsReports.h"
#include "Physics/Stream.h"
#include "Platform/Physics/Controller.h"
#include "Platform/Physics/Cooking.h"
#include "Platform/Physics/PhysicsSdk.h"
#include "System/ServerHost.h"
#include "Utility/Singleton.h"

namespace {

// The SDK parameters, in the order they are set.
struct ParameterSetting {
    int number;
    float value;
};
// Applied before the scene is created. The two sleep values are squared speeds: 10 stands for
// about 3.16 units per second.
const ParameterSetting PARAMETER_SETTINGS[] = {
    {Platform::PARAMETER_56, 0.5f},
    {Platform::PARAMETER_BOUNCE_THRESHOLD, -2.0f},
    {Platform::PARAMETER_VISUALIZATION_SCALE, 1.0f},
    {Platform::PARAMETER_VISUALIZE_COLLISION_SHAPES, 1.0f},
    {Platform::PARAMETER_VISUALIZE_ACTOR_AXES, 1.0f},
    {Platform::PARAMETER_SLEEP_LINEAR_VELOCITY_SQUARED, 10.0f},
    {Platform::PARAMETER_SLEEP_ANGULAR_VELOCITY_SQUARED, 10.0f},
};

constexpr float MATERIAL_RESTITUTION = 0.35f;
constexpr float MATERIAL_STATIC_FRICTION = 0.9f;
constexpr float MATERIAL_DYNAMIC_FRICTION = 0.7f;

// A tick longer than this still steps the scene by only this much, five times over.
constexpr float MAX_TICK_STEP = 1.0f / 60.0f;
// The scene's clock runs five times as fast as the server's: a body with a velocity of 10 covers
// about 50 units per server second.
constexpr float PHYSICS_TIME_SCALE = 5.0f;

// Used both to cook the level mesh and to describe its shape, so the two agree.
constexpr float LEVEL_SKIN_WIDTH = 2.0f;
constexpr float BOX_SKIN_WIDTH = 10.0f;
constexpr float SPHERE_SKIN_WIDTH = 2.0f;
constexpr float CONTROLLER_SKIN_WIDTH = 0.01f;
// The limit is a cosine, so steeper slopes need a smaller value: 60 degrees would be 0.5.
constexpr float CONTROLLER_SLOPE_LIMIT = 0.70710678f;  // cos 45 degrees
constexpr float CONTROLLER_STEP_OFFSET = 20.0f;

// Touch notices are requested for this group paired with itself, so an actor put in another group
// gets none through that request. PhysicsObject::ResizeController writes the same group as a plain
// 0.
constexpr uint16_t OBJECT_GROUP = 0;

}  // namespace

Physics::Physics() {
    name = "Physics";
}

// Defined here because destroying the unique_ptr members needs the complete types, which the
// header only forward-declares. After an earlier Stop, Shutdown finds no SDK and has nothing left
// to release.
Physics::~Physics() {
    Shutdown();
}

// An existing SDK makes this return at once, even one whose scene could not be created; a new
// attempt then needs Shutdown first.
void Physics::Initialize() {
    if (sdk != nullptr) {
        return;
    }
    sdk = Platform::CreatePhysicsSdk(Platform::PHYSICS_SDK_VERSION);
    if (sdk == nullptr) {
        std::fprintf(stderr, "Quelmarvik: Could not create the Novodex PhysicsSDK.\n");
        return;
    }
    debugRenderer = std::make_unique<DebugRenderer>();
    controllerManager = std::make_unique<Platform::ControllerManager>();
    for (const ParameterSetting& setting : PARAMETER_SETTINGS) {
        sdk->SetParameter(setting.number, setting.value);
    }

    Platform::SceneDesc sceneDesc;
    sceneDesc.gravity = SCENE_GRAVITY;
    sceneDesc.broadPhase = Platform::BROADPHASE_COHERENT;
    sceneDesc.collisionDetection = true;
    scene = sdk->CreateScene(sceneDesc);
    if (scene == nullptr) {
        return;
    }
    // Material 0 is the scene's default, and the shapes described below name no other, so these
    // values govern them.
    Platform::Material* material = scene->GetMaterialFromIndex(0);
    material->SetRestitution(MATERIAL_RESTITUTION);
    material->SetStaticFriction(MATERIAL_STATIC_FRICTION);
    material->SetDynamicFriction(MATERIAL_DYNAMIC_FRICTION);

    // The scene gets a bare pointer, so the report must outlive it; Shutdown releases the scene
    // before the reports for this reason. The same holds for the trigger report.
    contactReport = std::make_unique<ContactReport>();
    scene->SetContactReport(contactReport.get());
    scene->SetActorGroupPairFlags(OBJECT_GROUP, OBJECT_GROUP,
                                  Platform::NOTIFY_ON_START_TOUCH | Platform::NOTIFY_ON_END_TOUCH);
    // Not registered with the scene; it is only kept for callers of GetRaycastReport.
    raycastReport = std::make_unique<PhysicsRaycastReport>();
    triggerReport = std::make_unique<TriggerReport>();
    scene->SetTriggerReport(triggerReport.get());
}

void Physics::Update() {
    const ServerHost* server = Singleton<ServerHost>::Find();
    if (paused || scene == nullptr || server == nullptr) {
        return;
    }
    // A tick of 1/30 s is cut to 1/60 s and advances the scene by about 0.083 s; the rest is
    // dropped, not caught up later. A tick of 0.01 s advances it by 0.05 s.
    const float dt = std::min(server->GetTickStep(), MAX_TICK_STEP);
    scene->Simulate(dt * PHYSICS_TIME_SCALE);
    // Completes the step just started; its results must be fetched before the next Simulate.
    scene->FetchResults();
}

// Objects are not told: their actor and controller pointers dangle from here on. ReleaseObject may
// still be called on them and then only clears the fields.
void Physics::Shutdown() {
    if (sdk != nullptr) {
        // Controllers go first: each takes its actor out of the scene, which must still exist.
        controllerManager.reset();
        if (scene != nullptr) {
            sdk->ReleaseScene(scene);
        }
        debugRenderer.reset();
        contactReport.reset();
        raycastReport.reset();
        triggerReport.reset();
        sdk.reset();
    }
    scene = nullptr;
    // A pause does not carry over to the next Initialize.
    paused = false;
}

// Cooks the triangles into a byte stream, reads a mesh back from it and gives that mesh to a new
// actor. The old level actor goes first, so when a later step fails the level has no actor.
void Physics::CookLevelMesh(PhysicsObject& level, const Vector3* vertices, uint32_t vertexCount,
                            const std::vector<int>& triangleIndices) {
    if (sdk == nullptr || scene == nullptr) {
        return;
    }
    static_assert(sizeof(Vector3) == 12, "level points are three packed floats");
    static_assert(sizeof(int) == 4, "level indices are 32-bit");
    ReleaseObject(level);

    Platform::TriangleMeshDesc meshDesc;
    meshDesc.numVertices = vertexCount;
    // Division drops an incomplete last triple: 7 indices give 2 triangles.
    meshDesc.numTriangles = static_cast<uint32_t>(triangleIndices.size() / 3);
    // Both strides rest on the size assertions above: three floats to a point, three ints to a
    // triangle.
    meshDesc.pointStrideBytes = 12;
    meshDesc.triangleStrideBytes = 12;
    meshDesc.points = vertices;
    meshDesc.triangles = triangleIndices.data();
    meshDesc.flags = 0;

    sdk->InitCooking();
    // Read, changed and written back, so that the other cooking parameters keep their values.
    Platform::CookingParams params = sdk->GetCookingParams();
    params.skinWidth = LEVEL_SKIN_WIDTH;
    sdk->SetCookingParams(params);

    // A level with no usable triangle gets no actor rather than an empty mesh.
    MemoryWriteStream written;
    if (!sdk->CookTriangleMesh(meshDesc, written)) {
        return;
    }
    MemoryReadStream read(written.GetData(), written.GetUsedSize());
    Platform::TriangleMesh* mesh = sdk->CreateTriangleMesh(read);
    if (mesh == nullptr) {
        return;
    }

    Platform::ActorDesc actorDesc;
    actorDesc.shape.type = Platform::SHAPE_TRIANGLE_MESH;
    actorDesc.shape.mesh = mesh;
    actorDesc.shape.skinWidth = LEVEL_SKIN_WIDTH;
    Platform::Actor* actor = scene->CreateActor(actorDesc);
    level.SetActor(actor);
    if (actor != nullptr) {
        actor->SetGroup(OBJECT_GROUP);
        // Null marks the level: other actors made here carry their PhysicsObject, so code reading
        // user data must expect null.
        actor->SetUserData(nullptr);
    }
}

namespace {

// The steps CreateBox and CreateSphere share once the shape is described.
Platform::Actor* CreateObjectActor(Platform::Scene& scene, PhysicsObject& object, Platform::ActorDesc& desc,
                                   Vector3 position, float density, bool gravity, bool collidable, bool dynamic) {
    desc.hasBody = dynamic;
    desc.density = density;
    if (!collidable) {
        desc.flags |= Platform::ACTOR_DISABLE_COLLISION;
    }
    desc.position = position;
    desc.orientation = Quaternion();
    Platform::Actor* actor = scene.CreateActor(desc);
    object.SetActor(actor);
    if (actor == nullptr) {
        return nullptr;
    }
    // The flag belongs to a made actor, so it can only be raised after creation.
    if (!gravity) {
        actor->RaiseBodyFlag(Platform::BODY_DISABLE_GRAVITY);
    }
    actor->SetGroup(OBJECT_GROUP);
    // The actor keeps the object's address, so the object must be released before it is destroyed.
    actor->SetUserData(&object);
    return actor;
}

}  // namespace

void Physics::CreateBox(PhysicsObject& object, Vector3 position, Vector3 size, float density, bool gravity,
                        bool collidable, bool dynamic) {
    if (scene == nullptr) {
        return;
    }
    // An object holds one actor: one it had before would be left in the scene pointing at it.
    ReleaseObject(object);
    Platform::ActorDesc desc;
    desc.shape.type = Platform::SHAPE_BOX;
    // The shape is measured from its centre: a size of 10, 20, 30 becomes 5, 10, 15.
    desc.shape.halfExtents = size / 2.0f;
    desc.shape.skinWidth = BOX_SKIN_WIDTH;
    CreateObjectActor(*scene, object, desc, position, density, gravity, collidable, dynamic);
}

void Physics::CreateSphere(PhysicsObject& object, Vector3 position, float radius, float density, bool gravity,
                           bool collidable, bool dynamic) {
    if (scene == nullptr) {
        return;
    }
    ReleaseObject(object);
    Platform::ActorDesc desc;
    desc.shape.type = Platform::SHAPE_SPHERE;
    desc.shape.radius = radius;
    desc.shape.skinWidth = SPHERE_SKIN_WIDTH;
    CreateObjectActor(*scene, object, desc, position, density, gravity, collidable, dynamic);
}

// Static and shared with PhysicsObject::ResizeController, so a resized controller keeps the same
// slope and step limits and differs only in extents and skin width.
Platform::BoxControllerDesc Physics::ControllerDesc(Vector3 position, Vector3 extents, float skinWidth) {
    Platform::BoxControllerDesc desc;
    desc.position = position;
    desc.extents = extents;
    desc.slopeLimit = CONTROLLER_SLOPE_LIMIT;
    desc.skinWidth = skinWidth;
    desc.stepOffset = CONTROLLER_STEP_OFFSET;
    desc.callback = &GetControllerHitReport();
    return desc;
}

// The fall state is reset and the extents are stored even when no scene exists or the controller
// cannot be made.
void Physics::CreateController(PhysicsObject& object, Vector3 position, Vector3 extents, float, bool, bool, bool) {
    object.SetVerticalSpeed(0.0f);
    object.SetGrounded(false);
    if (scene != nullptr) {
        ReleaseObject(object);
        Platform::Controller* controller =
            controllerManager->createController(scene, ControllerDesc(position, extents, CONTROLLER_SKIN_WIDTH));
        object.SetController(controller);
        // The controller brings its own actor. The object stores both pointers, and ReleaseObject
        // relies on their belonging together.
        Platform::Actor* actor = controller != nullptr ? controller->GetActor() : nullptr;
        object.SetActor(actor);
        if (actor != nullptr) {
            actor->SetGroup(OBJECT_GROUP);
            actor->SetUserData(&object);
        }
    }
    object.SetExtents(extents);
}

void Physics::ReleaseObject(PhysicsObject& object) {
    Platform::Controller* controller = object.GetController();
    Platform::Actor* actor = object.GetActor();
    // A controlled object's actor is its controller's own, which goes with the controller:
    // releasing it as well would release it twice.
    if (controller != nullptr && controllerManager != nullptr && controllerManager->Owns(controller)) {
        // Compared before the controller is released, as its actor cannot be asked for afterwards.
        // A different actor is still released below.
        if (actor == controller->GetActor()) {
            actor = nullptr;
        }
        controllerManager->releaseController(*controller);
    }
    if (actor != nullptr && scene != nullptr) {
        scene->ReleaseActor(actor);
    }
    // Cleared in all cases, so a second release does nothing.
    object.SetController(nullptr);
    object.SetActor(nullptr);
}

void Physics::DebugRender() {
    if (sdk == nullptr || scene == nullptr) {
        return;
    }
    scene->Visualize();
    // The renderer exists whenever the SDK does, as Initialize and Shutdown make and drop them
    // together.
    sdk->Visualize(*debugRenderer);
}
