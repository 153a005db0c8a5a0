#pragma once

#include <cstdint>

#include "Platform/Math/Math.h"

// The records of a level file (".qmp"): a version 20 VBSP behind a leading 4-byte offset of the
// appended section, all numbers little-endian. Each struct holds one element of its lump in
// file order; MapFileReader decodes them field by field.

namespace MapFormat {

constexpr int LUMP_COUNT = 64;
constexpr int BSP_VERSION = 20;
// The BSP header starts 4 bytes into the file: lump offsets count from there.
constexpr int64_t BSP_START = 4;
constexpr int64_t LUMP_DIRECTORY_OFFSET = 12;

enum Lump : int {
    LUMP_ENTITIES = 0,
    LUMP_PLANES = 1,
    LUMP_TEXTURE_DATA = 2,
    LUMP_VERTICES = 3,
    LUMP_VISIBILITY = 4,
    LUMP_NODES = 5,
    LUMP_TEXTURE_INFO = 6,
    LUMP_FACES = 7,
    LUMP_LIGHTING = 8,
    LUMP_LEAVES = 10,
    LUMP_EDGES = 12,
    LUMP_SURFACE_EDGES = 13,
    LUMP_LEAF_FACES = 16,
    LUMP_LEAF_BRUSHES = 17,
    LUMP_TEXTURE_NAME_DATA = 43,
    LUMP_TEXTURE_NAME_TABLE = 44,
};

// Element sizes in bytes.
constexpr int PLANE_SIZE = 20;
constexpr int TEXTURE_DATA_SIZE = 32;
constexpr int VERTEX_SIZE = 12;
constexpr int NODE_SIZE = 32;
constexpr int TEXTURE_INFO_SIZE = 72;
constexpr int FACE_SIZE = 56;
constexpr int LIGHTING_SAMPLE_SIZE = 4;
constexpr int LEAF_SIZE = 32;
constexpr int EDGE_SIZE = 4;
constexpr int SURFACE_EDGE_SIZE = 4;
constexpr int LEAF_FACE_SIZE = 2;
constexpr int LEAF_BRUSH_SIZE = 2;
constexpr int TEXTURE_NAME_TABLE_SIZE = 4;
constexpr int LUMP_ENTRY_SIZE = 16;
// A tangent or binormal of the appended section: x, y, z, w.
constexpr int APPENDED_VECTOR_SIZE = 16;

// A lump directory entry; `offset` is made absolute (file offset) when the directory is read.
struct LumpEntry {
    int64_t offset = 0;
    int32_t length = 0;
    int32_t version = 0;
    char fourCc[4] = {0, 0, 0, 0};
};

struct BspPlane {
    Vector3 normal;
    float distance = 0.0f;
    int32_t type = 0;
};

struct BspTextureData {
    Vector3 reflectivity;
    int32_t nameIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
};

struct BspNode {
    int32_t planeIndex = 0;
    // 0 or more: a node; negative c: leaf -(c + 1).
    int32_t children[2] = {0, 0};
    int16_t mins[3] = {0, 0, 0};
    int16_t maxs[3] = {0, 0, 0};
    uint16_t firstFace = 0;
    uint16_t faceCount = 0;
    int16_t area = 0;
    int16_t reserved = 0;
};

struct BspTextureInfo {
    // s and t rows: x, y, z, offset, in texels per unit.
    float textureVectors[2][4] = {};
    // The same for lightmap luxels.
    float lightmapVectors[2][4] = {};
    int32_t flags = 0;
    int32_t textureDataIndex = 0;
};

struct BspFace {
    uint16_t planeIndex = 0;
    uint8_t side = 0;
    uint8_t onNode = 0;
    int32_t firstSurfaceEdge = 0;
    int16_t edgeCount = 0;
    int16_t textureInfoIndex = 0;
    int16_t displacementIndex = 0;
    int16_t fogVolumeId = 0;
    uint8_t styles[4] = {0, 0, 0, 0};
    // Byte offset into the lighting lump; -1 for a face without a lightmap.
    int32_t lightingOffset = -1;
    float area = 0.0f;
    int32_t lightmapMins[2] = {0, 0};
    int32_t lightmapSize[2] = {0, 0};
    int32_t sourceFace = 0;
    uint16_t primitiveCount = 0;
    uint16_t firstPrimitive = 0;
    uint32_t smoothingGroups = 0;
};

struct BspLeaf {
    int32_t contents = 0;
    // Negative: outside the level.
    int16_t cluster = -1;
    int16_t areaFlags = 0;
    int16_t mins[3] = {0, 0, 0};
    int16_t maxs[3] = {0, 0, 0};
    uint16_t firstLeafFace = 0;
    uint16_t leafFaceCount = 0;
    uint16_t firstLeafBrush = 0;
    uint16_t leafBrushCount = 0;
    int16_t waterDataId = 0;
    int16_t reserved = 0;
};

struct BspEdge {
    uint16_t vertices[2] = {0, 0};
};

// The visibility lump's per-cluster byte offsets (kept, not used).
struct VisibilityOffsets {
    int32_t pvs = 0;
    int32_t pas = 0;
};

}  // namespace MapFormat
