#include "Platform/Physics/Cooking.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Physics/PhysicsLocal.h"
#include "Platform/Physics/PhysicsStream.h"

namespace Platform {

namespace {

Vector3 ReadPoint(const TriangleMeshDesc& desc, uint32_t index) {
    // Copied bytewise because a stride need not keep the floats aligned. The index is widened
    // before multiplying, so the offset is not cut to 32 bits where size_t is wider.
    float xyz[3];
    std::memcpy(xyz, static_cast<const uint8_t*>(desc.points) + static_cast<size_t>(index) * desc.pointStrideBytes,
                sizeof(xyz));
    return Vector3(xyz[0], xyz[1], xyz[2]);
}

void ReadTriangle(const TriangleMeshDesc& desc, uint32_t triangle, uint32_t corners[3]) {
    std::memcpy(corners,
                static_cast<const uint8_t*>(desc.triangles) + static_cast<size_t>(triangle) * desc.triangleStrideBytes,
                3 * sizeof(uint32_t));
}

// A triangle with no area gives a collision normal of no direction.
bool HasArea(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 normal = Vec3Cross(b - a, c - a);
    // The squared length of the cross product is four times the squared area. Legs of 0.01 at a
    // right angle give 1e-8, which passes.
    const float area2 = Vec3LengthSquared(normal);
    return std::isfinite(area2) && area2 > 1.0e-12f;
}

}  // namespace

bool AreUsableCookingParams(const CookingParams& params) {
    return std::isfinite(params.skinWidth) && params.skinWidth >= 0.0f;
}

bool CookTriangleMesh(const TriangleMeshDesc& desc, const CookingParams& params, PhysicsStream& stream) {
    if (!AreUsableCookingParams(params) || desc.points == nullptr || desc.triangles == nullptr ||
        desc.pointStrideBytes < 3 * sizeof(float) || desc.triangleStrideBytes < 3 * sizeof(uint32_t) ||
        desc.numVertices > COOKED_MESH_MAX_VERTICES || desc.numTriangles > COOKED_MESH_MAX_TRIANGLES) {
        return false;
    }
    // Only the points that kept triangles use are written, renumbered in order of first use.
    std::vector<int64_t> remap(desc.numVertices, -1);
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    for (uint32_t triangle = 0; triangle < desc.numTriangles; ++triangle) {
        uint32_t corners[3];
        ReadTriangle(desc, triangle, corners);
        if (corners[0] >= desc.numVertices || corners[1] >= desc.numVertices || corners[2] >= desc.numVertices ||
            corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) {
            continue;
        }
        const Vector3 points[3] = {ReadPoint(desc, corners[0]), ReadPoint(desc, corners[1]),
                                   ReadPoint(desc, corners[2])};
        if (!IsUsable(points[0]) || !IsUsable(points[1]) || !IsUsable(points[2]) ||
            !HasArea(points[0], points[1], points[2])) {
            continue;
        }
        for (int corner = 0; corner < 3; ++corner) {
            int64_t& mapped = remap[corners[corner]];
            if (mapped < 0) {
                mapped = static_cast<int64_t>(vertices.size() / 3);
                vertices.push_back(points[corner].x);
                vertices.push_back(points[corner].y);
                vertices.push_back(points[corner].z);
            }
            indices.push_back(static_cast<uint32_t>(mapped));
        }
    }
    if (indices.empty()) {
        return false;
    }
    stream.StoreDword(COOKED_MESH_MAGIC);
    stream.StoreDword(COOKED_MESH_VERSION);
    stream.StoreFloat(params.skinWidth);
    stream.StoreDword(static_cast<uint32_t>(vertices.size() / 3));
    stream.StoreDword(static_cast<uint32_t>(indices.size() / 3));
    stream.StoreBuffer(vertices.data(), vertices.size() * sizeof(float));
    stream.StoreBuffer(indices.data(), indices.size() * sizeof(uint32_t));
    return true;
}

}  // namespace Platform
