#pragma once

#include <cstddef>
#include <vector>

#include "Graphics/MapFormat.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

// One vertex of the level's vertex buffer: the 100-byte layout of the map vertex declaration.
struct LevelVertex {
    Vector3 position;  // engine space
    float w = 0.0f;    // (x + z) - floor(x + z)
    Vector3 normal;    // the face's N
    float u = 0.0f;    // texture coordinates
    float v = 0.0f;
    float lightmapU = 0.0f;  // lightmap coordinates in the atlas page
    float lightmapV = 0.0f;
    Vector3 tangent;   // the face's S
    Vector3 binormal;  // the face's T
    Vector4 appendedTangent;
    Vector4 appendedBinormal;
};
static_assert(sizeof(LevelVertex) == 100);
static_assert(offsetof(LevelVertex, normal) == 16);
static_assert(offsetof(LevelVertex, u) == 28);
static_assert(offsetof(LevelVertex, lightmapU) == 36);
static_assert(offsetof(LevelVertex, tangent) == 44);
static_assert(offsetof(LevelVertex, binormal) == 56);
static_assert(offsetof(LevelVertex, appendedTangent) == 68);
static_assert(offsetof(LevelVertex, appendedBinormal) == 84);

// The fixed-format code the level's vertex buffer is made with; what the vertices hold is told
// by the map vertex declaration below, which drawing sets.
constexpr uint32_t LEVEL_VERTEX_FVF = 0x192;

// The map vertex declaration: one stream of LevelVertex records.
constexpr Gfx::VertexElement LEVEL_VERTEX_ELEMENTS[] = {
    {0, 0, Gfx::DECLTYPE_FLOAT4, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_POSITION, 0},
    {0, 16, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_NORMAL, 0},
    {0, 28, Gfx::DECLTYPE_FLOAT2, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 0},
    {0, 36, Gfx::DECLTYPE_FLOAT2, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 1},
    {0, 44, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TANGENT, 0},
    {0, 56, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_BINORMAL, 0},
    {0, 68, Gfx::DECLTYPE_FLOAT4, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 2},
    {0, 84, Gfx::DECLTYPE_FLOAT4, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 3},
    Gfx::DECL_END,
};

// One drawable face of the level: its file record, its tangent frame and bounding sphere, and
// per face vertex the texture and lightmap coordinates and the appended tangent frame.
struct FaceRecord {
    MapFormat::BspFace face;
    Vector3 normal;    // N
    Vector3 tangent;   // S
    Vector3 binormal;  // T
    Vector3 centre;    // engine space
    float radius = 0.0f;
    std::vector<float> textureU;
    std::vector<float> textureV;
    std::vector<float> lightmapU;
    std::vector<float> lightmapV;
    // The lightmap atlas page; set only for faces with lightmap samples.
    int atlasPage = -1;
    std::vector<Vector4> appendedTangents;
    std::vector<Vector4> appendedBinormals;
    // Index of the face's first vertex in the vertex buffer.
    int firstVertex = 0;
    // The vertex-array index of each face vertex, in order.
    std::vector<int> vertexIndices;
};
