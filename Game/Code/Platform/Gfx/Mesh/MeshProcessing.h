#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Gfx/Mesh/Mesh.h"
#include "Platform/Math/Math.h"

namespace Gfx {

// Weld flags (the numbers of D3DX).
enum WeldFlags : uint32_t {
    WELDEPSILONS_WELDALL = 1,             // merge vertices whose positions match, whatever the rest
    WELDEPSILONS_WELDPARTIALMATCHES = 2,  // make components that match within epsilon identical
    WELDEPSILONS_DONOTREMOVEVERTICES = 4,
    WELDEPSILONS_DONOTSPLIT = 8,
};

// How far apart two components may be and still match when welding, per usage. The default
// (no record) is DEFAULT_WELD_EPSILON everywhere.
struct WeldEpsilons {
    float position = 0.0f;
    float normal = 0.0f;
    float textureCoordinate = 0.0f;
    float tangent = 0.0f;
    float binormal = 0.0f;
};
constexpr float DEFAULT_WELD_EPSILON = 1.0e-6f;

// The tangent frame of every vertex, written into a new mesh of the same layout, which must
// hold POSITION 0 (FLOAT3), NORMAL 0, TEXCOORD 0 (FLOAT2), TANGENT 0 and BINORMAL 0 (FLOAT3).
// The tangent follows increasing u and the binormal increasing v of TEXCOORD 0 (v runs down
// the picture, as the normal maps are drawn), both made perpendicular to the normal. Normals are
// read and normalised; a vertex without one (zero length) takes the average of its faces'
// normals. A vertex whose texture coordinates give no direction (a degenerate mapping) takes any
// frame perpendicular to its normal. The adjacency is checked (three entries per face, or
// empty) but the frame does not depend on it: no vertex is split.
Result ComputeTangentFrame(const Mesh& mesh, const std::vector<uint32_t>& adjacency, std::unique_ptr<Mesh>& result);

// Merges vertices in place. Vertices whose every component matches within the epsilons become
// one (the first in vertex order stays; the faces point at it); with
// WELDEPSILONS_WELDPARTIALMATCHES, a component that matches another vertex's within epsilon
// while the vertices differ elsewhere takes that vertex's value. faceRemap[face] is the face
// (faces keep their order); vertexRemap[new vertex] the old vertex it was; adjacency, when not
// empty, is renumbered in place (it must hold three entries per face).
Result WeldVertices(Mesh& mesh, uint32_t flags, const WeldEpsilons* epsilons, std::vector<uint32_t>& adjacency,
                    std::vector<uint32_t>& faceRemap, std::vector<uint32_t>& vertexRemap);

// The sphere around count positions, each the first three floats of a vertex of stride bytes:
// its centre the average of the positions, its radius the largest distance from the centre.
Result ComputeBoundingSphere(std::span<const uint8_t> vertices, uint32_t count, uint32_t stride, Vector3& centre,
                             float& radius);
// The box around the same positions.
Result ComputeBoundingBox(std::span<const uint8_t> vertices, uint32_t count, uint32_t stride, Vector3& minimum,
                          Vector3& maximum);

}  // namespace Gfx
