#include <algorithm>
#include <cmath>

#include "Platform/Physics/PhysicsLocal.h"
#include "Platform/Physics/PhysicsStream.h"

namespace Platform {

namespace {

// The SDK parameters the layer knows, with their defaults, and what each becomes in Bullet.
// Values are kept per number and read where Bullet needs them, so the order of setting does not
// matter.
struct ParameterEntry {
    int number;
    float defaultValue;
};

const ParameterEntry PARAMETERS[] = {
    // Squared speeds: the square roots become the linear and angular sleeping thresholds of
    // bodies made afterwards (Bullet compares plain speeds and lets a body sleep after 2 s of
    // simulated time below both).
    {PARAMETER_SLEEP_LINEAR_VELOCITY_SQUARED, 0.0225f},
    {PARAMETER_SLEEP_ANGULAR_VELOCITY_SQUARED, 0.0196f},
    // A negative relative speed; its magnitude becomes the solver's restitution velocity
    // threshold, below which a contact does not bounce.
    {PARAMETER_BOUNCE_THRESHOLD, -2.0f},
    // The visualisation scale: 0 draws nothing; it also scales the drawn actor axes.
    {PARAMETER_VISUALIZATION_SCALE, 0.0f},
    // Draw each actor's axes, this long times the scale.
    {PARAMETER_VISUALIZE_ACTOR_AXES, 0.0f},
    // Draw every collision shape as a wireframe.
    {PARAMETER_VISUALIZE_COLLISION_SHAPES, 0.0f},
    // Has no Bullet counterpart; the value is kept and reads back.
    {PARAMETER_56, 0.0f},
};

bool ReadCount(PhysicsStream& stream, uint32_t limit, uint32_t& count) {
    count = stream.ReadDword();
    return count <= limit;
}

}  // namespace

SdkLocal::SdkLocal() {
    for (const ParameterEntry& entry : PARAMETERS) {
        parameters[entry.number] = entry.defaultValue;
    }
}

SdkLocal::~SdkLocal() {
    scenes.clear();
    meshes.clear();
}

bool SdkLocal::SetParameter(int parameter, float value) {
    auto found = parameters.find(parameter);
    if (found == parameters.end() || !std::isfinite(value)) {
        return false;
    }
    found->second = value;
    return true;
}

float SdkLocal::GetParameter(int parameter) const {
    auto found = parameters.find(parameter);
    return found == parameters.end() ? 0.0f : found->second;
}

Scene* SdkLocal::CreateScene(const SceneDesc& desc) {
    if (!IsUsable(desc.gravity)) {
        return nullptr;
    }
    scenes.push_back(std::make_unique<SceneLocal>(*this, desc));
    return scenes.back().get();
}

void SdkLocal::ReleaseScene(Scene* scene) {
    auto found = std::find_if(scenes.begin(), scenes.end(),
                              [scene](const std::unique_ptr<SceneLocal>& owned) { return owned.get() == scene; });
    if (found != scenes.end()) {
        scenes.erase(found);
    }
}

bool SdkLocal::InitCooking() {
    cookingParams = CookingParams();
    return true;
}

void SdkLocal::SetCookingParams(const CookingParams& params) {
    if (AreUsableCookingParams(params)) {
        cookingParams = params;
    }
}

bool SdkLocal::CookTriangleMesh(const TriangleMeshDesc& desc, PhysicsStream& stream) const {
    return Platform::CookTriangleMesh(desc, cookingParams, stream);
}

TriangleMesh* SdkLocal::CreateTriangleMesh(PhysicsStream& stream) {
    if (stream.ReadDword() != COOKED_MESH_MAGIC || stream.ReadDword() != COOKED_MESH_VERSION) {
        return nullptr;
    }
    const float skinWidth = stream.ReadFloat();
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    if (!std::isfinite(skinWidth) || !ReadCount(stream, COOKED_MESH_MAX_VERTICES, vertexCount) ||
        !ReadCount(stream, COOKED_MESH_MAX_TRIANGLES, triangleCount) || vertexCount < 3 || triangleCount == 0) {
        return nullptr;
    }
    std::vector<float> vertices(static_cast<size_t>(vertexCount) * 3);
    stream.ReadBuffer(vertices.data(), vertices.size() * sizeof(float));
    if (!std::all_of(vertices.begin(), vertices.end(), [](float v) { return IsUsable(v); })) {
        return nullptr;
    }
    std::vector<uint32_t> read(static_cast<size_t>(triangleCount) * 3);
    stream.ReadBuffer(read.data(), read.size() * sizeof(uint32_t));
    // The cooker writes no triangle that repeats a corner: one that does is damaged data.
    std::vector<int> indices(read.size());
    for (size_t i = 0; i < read.size(); i += 3) {
        const uint32_t a = read[i];
        const uint32_t b = read[i + 1];
        const uint32_t c = read[i + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount || a == b || b == c || a == c) {
            return nullptr;
        }
        indices[i] = static_cast<int>(a);
        indices[i + 1] = static_cast<int>(b);
        indices[i + 2] = static_cast<int>(c);
    }
    meshes.push_back(std::make_unique<TriangleMeshLocal>(std::move(vertices), std::move(indices), skinWidth));
    return meshes.back().get();
}

void SdkLocal::Visualize(DebugRenderCallback& renderer) {
    for (const std::unique_ptr<SceneLocal>& scene : scenes) {
        renderer.RenderData(scene->GetDebugRenderable());
    }
}

bool SdkLocal::OwnsMesh(const TriangleMesh* mesh) const {
    return std::any_of(meshes.begin(), meshes.end(),
                       [mesh](const std::unique_ptr<TriangleMeshLocal>& owned) { return owned.get() == mesh; });
}

TriangleMeshLocal::TriangleMeshLocal(std::vector<float> vertexData, std::vector<int> indexData, float skin)
    : vertices(std::move(vertexData)), indices(std::move(indexData)), skinWidth(skin) {
    meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices.size() / 3), vertices.data(), static_cast<int>(3 * sizeof(float)));
    // The surface stays where the level has it: a concave shape's margin would thicken it for
    // boxes but not for spheres, which Bullet tests against triangles directly.
    shape = std::make_unique<btBvhTriangleMeshShape>(meshInterface.get(), true, true);
}

std::unique_ptr<PhysicsSdk> CreatePhysicsSdk(uint32_t version) {
    if (version != PHYSICS_SDK_VERSION) {
        return nullptr;
    }
    return std::make_unique<SdkLocal>();
}

}  // namespace Platform
