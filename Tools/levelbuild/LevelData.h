#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The compiled level, lump by lump, in the records of the level file format: a version 20
// VBSP (planes, texture data and info, vertices, edges, surface edges, faces, lighting, nodes,
// leaves, leaf faces, a world model, the visibility lump and the entity text) and the appended
// section (per face vertex a tangent and a binormal, the cluster-to-cluster visibility matrix
// and the waypoint links).
namespace LevelBuild {

struct Float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct PlaneRecord {
    Float3 normal;
    float distance = 0.0f;
    int32_t type = 0;  // 0, 1, 2: facing along x, y, z
};

struct TextureDataRecord {
    Float3 reflectivity;
    int32_t nameIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct TextureInfoRecord {
    float textureVectors[2][4] = {};   // texels per unit along s and t, and the offsets
    float lightmapVectors[2][4] = {};  // luxels per unit, and the offsets
    int32_t flags = 0;
    int32_t textureData = 0;
};

struct FaceRecord {
    uint16_t plane = 0;
    uint8_t side = 0;
    int32_t firstSurfaceEdge = 0;
    int16_t edgeCount = 0;
    int16_t textureInfo = 0;
    int32_t lightingOffset = -1;  // byte offset into the lighting lump
    float area = 0.0f;
    int32_t lightmapMins[2] = {0, 0};
    int32_t lightmapSize[2] = {0, 0};  // luxel steps: (size + 1) samples along each axis
    int32_t sourceFace = 0;
};

struct NodeRecord {
    int32_t plane = 0;
    int32_t children[2] = {0, 0};  // >= 0 a node, < 0 the leaf -(child + 1)
    int16_t mins[3] = {0, 0, 0};
    int16_t maxs[3] = {0, 0, 0};
};

struct LeafRecord {
    int32_t contents = 0;  // 0 empty, 1 solid
    int16_t cluster = -1;
    int16_t mins[3] = {0, 0, 0};
    int16_t maxs[3] = {0, 0, 0};
    uint16_t firstLeafFace = 0;
    uint16_t leafFaceCount = 0;
};

struct ModelRecord {
    Float3 mins;
    Float3 maxs;
    Float3 origin;
    int32_t headNode = 0;
    int32_t firstFace = 0;
    int32_t faceCount = 0;
};

struct CompiledLevel {
    std::vector<PlaneRecord> planes;
    std::vector<TextureDataRecord> textureData;
    std::vector<std::string> textureNames;
    std::vector<TextureInfoRecord> textureInfo;
    std::vector<Float3> vertices;
    std::vector<std::pair<uint16_t, uint16_t>> edges;
    std::vector<int32_t> surfaceEdges;
    std::vector<FaceRecord> faces;
    std::vector<uint8_t> lighting;  // red, green, blue, exponent per sample
    std::vector<NodeRecord> nodes;
    std::vector<LeafRecord> leaves;
    std::vector<uint16_t> leafFaces;
    ModelRecord world;
    std::string entityText;

    int32_t clusterCount = 0;
    std::vector<uint8_t> visibility;  // clusterCount rows of clusterCount bytes
    // Per face, per face vertex: the tangent and the binormal, in engine space.
    std::vector<std::array<Float4, 2>> tangentFrames;
    // Waypoint links grouped by their node, in ascending node order.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> linkGroups;
};

}  // namespace LevelBuild
