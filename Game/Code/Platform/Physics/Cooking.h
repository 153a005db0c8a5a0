#pragma once

#include <cstdint>

// Triangle-mesh cooking: checks and packs a triangle list into the stream that
// PhysicsSdk::CreateTriangleMesh reads back. The cooking settings belong to an SDK
// (PhysicsSdk::GetCookingParams); everything runs on the main thread.
namespace Platform {

class PhysicsStream;

struct CookingParams {
    float skinWidth = 0.025f;  // recorded in the cooked mesh (TriangleMesh::GetSkinWidth)
};

// A triangle list: numVertices points and numTriangles index triples, each element found at
// its stride from the previous one. Points are three floats, indices three 32-bit integers.
struct TriangleMeshDesc {
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 0;
    uint32_t triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;  // no flag is defined; meshes are always two-sided
};

// Settings that cooking takes: a finite skin width of 0 or more.
bool AreUsableCookingParams(const CookingParams& params);

// Writes the mesh to the stream with the settings. Triangles whose indices are out of range,
// that repeat a vertex, have no area or touch a point that is not finite or beyond
// PHYSICS_VALUE_LIMIT are left out. False, with nothing written, when the description is
// unusable or no triangle is left.
bool CookTriangleMesh(const TriangleMeshDesc& desc, const CookingParams& params, PhysicsStream& stream);

}  // namespace Platform
