// Reading a level file: the header, the lump directory, every lump the level uses and the
// appended section, each checked against the file and against the lumps it indexes before
// anything is built from it.

#include <cstring>
#include <limits>

#include "Graphics/LevelWaypoints.h"
#include "Graphics/LightmapAtlas.h"
#include "Graphics/Map.h"
#include "Graphics/MapFileReader.h"
#include "Utility/Singleton.h"

using namespace MapFormat;

namespace {

// Shares of the loading progress, adding up to 1: ReadLevel stores the running total after each
// stage, so about 0.1, 0.7, 0.9 and 1.0.
constexpr float PROGRESS_GEOMETRY = 0.1f;
constexpr float PROGRESS_TREE = 0.6f;
constexpr float PROGRESS_LIGHTING = 0.2f;
constexpr float PROGRESS_APPENDED = 0.1f;

// Indices of 16 or 32 bits widen to int64_t without loss, and the sign is tested before the cast,
// which would turn -1 into a huge number. An empty array accepts no index.
bool InRange(int64_t index, size_t count) {
    return index >= 0 && static_cast<uint64_t>(index) < count;
}

// A run of count elements from first lies inside an array of size elements.
bool RunInRange(int64_t first, int64_t count, size_t size) {
    // Both values are non-negative by the time they are added as unsigned 64-bit numbers, so the
    // sum cannot wrap. An empty run may start right at the end: first 10, count 0, size 10 passes.
    return first >= 0 && count >= 0 && static_cast<uint64_t>(first) + static_cast<uint64_t>(count) <= size;
}

}  // namespace

// Runs in two phases. Up to the setting of loaded, every step can refuse the file, and each check
// follows the reads of the arrays it indexes; after that the steps rely on those checks and none
// reports failure.
bool Map::ReadLevel(MapFileReader& file) {
    std::vector<uint8_t> bytes;
    // Three 4-byte fields: the appended section's offset, the identifier and the version. The lump
    // directory follows directly at byte 12.
    if (!file.Read(0, 12, bytes)) {
        return false;
    }
    ByteCursor header(bytes);
    // Counts from the start of the file, unlike the lump offsets, so BSP_START is not added to it.
    appendedOffset = header.U32();
    char identifier[4];
    for (char& c : identifier) {
        c = static_cast<char>(header.U8());
    }
    const int32_t version = header.I32();
    if (std::memcmp(identifier, "VBSP", 4) != 0 || version != BSP_VERSION) {
        return false;
    }

    float progress = 0.0f;
    std::vector<BspFace> fileFaces;
    std::vector<int32_t> nameTable;
    // These arrays come before the faces because CheckFaces looks up vertices, edges, surface
    // edges, planes and texture data.
    if (!ReadDirectory(file) || !ReadLump(file, LUMP_VERTICES, VERTEX_SIZE, vertices) ||
        !ReadLump(file, LUMP_EDGES, EDGE_SIZE, edges) ||
        !ReadLump(file, LUMP_SURFACE_EDGES, SURFACE_EDGE_SIZE, surfaceEdges) ||
        !ReadLump(file, LUMP_PLANES, PLANE_SIZE, planes) ||
        !ReadLump(file, LUMP_TEXTURE_DATA, TEXTURE_DATA_SIZE, textureData)) {
        return false;
    }
    // One entry per texture-data record. The inner lists, one per atlas page, are sized further
    // down, once the lightmaps have been placed.
    faceLists.assign(textureData.size(), {});
    if (!ReadLump(file, LUMP_TEXTURE_INFO, TEXTURE_INFO_SIZE, textureInfo) ||
        !ReadLump(file, LUMP_TEXTURE_NAME_TABLE, TEXTURE_NAME_TABLE_SIZE, nameTable) ||
        !ReadLump(file, LUMP_FACES, FACE_SIZE, fileFaces) || !CheckFaces(fileFaces)) {
        return false;
    }
    // Only the table's length counts: a texture's name index is the name's place in lump 43.
    textureNameIndex.resize(nameTable.size());
    for (size_t i = 0; i < textureNameIndex.size(); ++i) {
        textureNameIndex[i] = static_cast<int>(i);
    }
    // The checks and reads below walk faces rather than the local fileFaces, so the records must
    // be in place before the texture name, lighting and appended section steps.
    LoadFaces(fileFaces);
    progress += PROGRESS_GEOMETRY;
    StoreProgress(progress);

    // CheckTextureNames stands last because it compares against textureNames, which
    // ReadTextureNames fills.
    if (!ReadLump(file, LUMP_NODES, NODE_SIZE, nodes) || !ReadLump(file, LUMP_LEAVES, LEAF_SIZE, leaves) ||
        !ReadLump(file, LUMP_LEAF_FACES, LEAF_FACE_SIZE, leafFaces) ||
        !ReadLump(file, LUMP_LEAF_BRUSHES, LEAF_BRUSH_SIZE, leafBrushes) || !ReadTextureNames(file) ||
        !ReadVisibilityLump(file) || !CheckTextureNames()) {
        return false;
    }
    progress += PROGRESS_TREE;
    StoreProgress(progress);

    // The appended section is read and checked here, before any entity is handed on, so that a
    // file refused for its last bytes has created nothing.
    if (!ReadBytesLump(file, LUMP_LIGHTING, lighting) || !ReadBytesLump(file, LUMP_ENTITIES, entityText) ||
        !CheckLighting() || !ReadAppendedSection(file) || !CheckTree()) {
        return false;
    }
    // Set ahead of LoadEntities, so code run by an entity's loader already finds the flag true.
    loaded = true;
    LoadEntities();
    LoadLightmaps();
    progress += PROGRESS_LIGHTING;
    StoreProgress(progress);

    // Read only after LoadLightmaps, which adds a tile to the atlas for each lit face.
    const size_t pageCount = static_cast<size_t>(Singleton<LightmapAtlas>::Get()->GetPageCount());
    for (std::vector<std::vector<int>>& pages : faceLists) {
        pages.resize(pageCount);
    }

    // Comes after LoadEntities, so the waypoint links reach a LevelWaypoints that exists once the
    // entities are loaded.
    ApplyAppendedSection();
    BuildGeometry();
    progress += PROGRESS_APPENDED;
    StoreProgress(progress);
    return true;
}

// Reads all 64 entries of 16 bytes, 1024 bytes in one go. Lengths and offsets are not judged here
// but when a lump is read, so a bad entry for a lump the level does not use refuses nothing.
bool Map::ReadDirectory(MapFileReader& file) {
    std::vector<uint8_t> bytes;
    if (!file.Read(LUMP_DIRECTORY_OFFSET, LUMP_COUNT * LUMP_ENTRY_SIZE, bytes)) {
        return false;
    }
    ByteCursor cursor(bytes);
    for (LumpEntry& entry : lumpDirectory) {
        Decode(cursor, entry);
        // A stored offset of 2000 becomes 2004 in the file. The field has 64 bits, so the addition
        // cannot overflow a 32-bit value.
        entry.offset += BSP_START;
    }
    return !cursor.Failed();
}

// The type of Record selects the Decode overload, and elementSize must equal the bytes that
// overload consumes. If Decode takes more, the cursor fails and the lump is refused; if it takes
// less, every record after the first is read from the wrong place without an error.
template <typename Record>
bool Map::ReadLump(MapFileReader& file, int lump, int elementSize, std::vector<Record>& records) {
    const LumpEntry& entry = lumpDirectory[static_cast<size_t>(lump)];
    records.clear();
    // Tested before the cast to unsigned, where a negative length would become an enormous count.
    if (entry.length < 0) {
        return false;
    }
    // A partial element at the end is ignored: 50 bytes of 12-byte vertices give 4 records, and 48
    // bytes are read.
    const uint64_t count = static_cast<uint64_t>(entry.length) / static_cast<uint64_t>(elementSize);
    std::vector<uint8_t> bytes;
    // An empty lump skips the read, so its offset does not matter.
    if (count > 0 && !file.Read(entry.offset, count * static_cast<uint64_t>(elementSize), bytes)) {
        return false;
    }
    records.resize(static_cast<size_t>(count));
    ByteCursor cursor(bytes);
    for (Record& record : records) {
        Decode(cursor, record);
    }
    lumpCount[static_cast<size_t>(lump)] = static_cast<uint32_t>(count);
    return !cursor.Failed();
}

// Keeps a lump as raw bytes, including any incomplete element at its end; only the stored element
// count is rounded down.
bool Map::ReadBytesLump(MapFileReader& file, int lump, std::vector<uint8_t>& bytes) {
    const LumpEntry& entry = lumpDirectory[static_cast<size_t>(lump)];
    bytes.clear();
    if (entry.length < 0) {
        return false;
    }
    if (entry.length > 0 && !file.Read(entry.offset, static_cast<uint64_t>(entry.length), bytes)) {
        return false;
    }
    // Lighting is counted in 4-byte samples, other byte lumps in bytes: 4096 bytes of lighting
    // count as 1024.
    const int elementSize = lump == LUMP_LIGHTING ? LIGHTING_SAMPLE_SIZE : 1;
    lumpCount[static_cast<size_t>(lump)] = static_cast<uint32_t>(bytes.size() / static_cast<size_t>(elementSize));
    return true;
}

bool Map::ReadTextureNames(MapFileReader& file) {
    std::vector<uint8_t> bytes;
    if (!ReadBytesLump(file, LUMP_TEXTURE_NAME_DATA, bytes)) {
        return false;
    }
    // Each name ends with a NUL; text after the last NUL is no name.
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            // A name's position in textureNames is its index, so empty names are kept too: the
            // bytes "a", NUL, NUL, "b", NUL give "a", "" and "b".
            textureNames.emplace_back(reinterpret_cast<const char*>(bytes.data() + start), i - start);
            start = i + 1;
        }
    }
    LoadLevelTextures();
    return true;
}

// The lump opens with a cluster count, followed by one pair of 32-bit offsets per cluster. The
// clusterCount set here holds only until ApplyAppendedSection replaces it with the appended
// section's.
bool Map::ReadVisibilityLump(MapFileReader& file) {
    std::vector<uint8_t> bytes;
    if (!ReadBytesLump(file, LUMP_VISIBILITY, bytes)) {
        return false;
    }
    if (bytes.empty()) {
        clusterCount = 0;
        return true;
    }
    ByteCursor cursor(bytes);
    const int32_t count = cursor.I32();
    // Each cluster needs 8 bytes, so 100 clusters need 800 after the count. Checking this before
    // the resize keeps a false count from allocating more than the lump can back.
    if (cursor.Failed() || count < 0 || static_cast<uint64_t>(count) * 8 > cursor.GetRemaining()) {
        return false;
    }
    visibilityOffsets.resize(static_cast<size_t>(count));
    for (VisibilityOffsets& offsets : visibilityOffsets) {
        offsets.pvs = cursor.I32();
        offsets.pas = cursor.I32();
    }
    clusterCount = count;
    // Replaces the byte count that ReadBytesLump stored for this lump with the number of clusters.
    lumpCount[LUMP_VISIBILITY] = static_cast<uint32_t>(count);
    return true;
}

// Walks the section front to back: face vertex count, tangent and binormal vectors, cluster count
// and visibility matrix, then groups of links. Everything is parked in appended, and
// ApplyAppendedSection hands it out once the whole file has been accepted.
bool Map::ReadAppendedSection(MapFileReader& file) {
    uint64_t faceVertexCount = 0;
    for (const FaceRecord& record : faces) {
        // CheckFaces has ensured at least 3 edges per face, so the cast never sees a negative
        // number.
        faceVertexCount += static_cast<uint64_t>(record.face.edgeCount);
    }
    int64_t offset = appendedOffset;
    std::vector<uint8_t> bytes;
    // The count must match exactly, since the vectors carry no face numbers and are dealt out
    // purely by face order.
    if (!file.Read(offset, 4, bytes) || ByteCursor(bytes).U32() != faceVertexCount) {
        return false;
    }
    offset += 4;
    // Two vectors of 16 bytes per face vertex: 10 vertices take 320 bytes.
    const uint64_t vectorBytes = faceVertexCount * 2 * APPENDED_VECTOR_SIZE;
    if (!file.Read(offset, vectorBytes, bytes)) {
        return false;
    }
    offset += static_cast<int64_t>(vectorBytes);
    appended.vectors.resize(static_cast<size_t>(faceVertexCount * 2));
    ByteCursor vectors(bytes);
    for (Vector4& vector : appended.vectors) {
        vector = vectors.Vec4();
    }

    if (!file.Read(offset, 4, bytes)) {
        return false;
    }
    offset += 4;
    const uint64_t clusters = ByteCursor(bytes).U32();
    // The count must leave room for its C x C matrix (which also keeps it within an int).
    if (clusters > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        !file.Read(offset, clusters * clusters, appended.visibility)) {
        return false;
    }
    appended.clusterCount = static_cast<uint32_t>(clusters);
    offset += static_cast<int64_t>(clusters * clusters);

    if (!file.Read(offset, 4, bytes)) {
        return false;
    }
    offset += 4;
    const uint32_t groupCount = ByteCursor(bytes).U32();
    // A false groupCount does no harm to memory: nothing is reserved from it, and the first group
    // that runs past the file ends the loop with false.
    for (uint32_t group = 0; group < groupCount; ++group) {
        if (!file.Read(offset, 8, bytes)) {
            return false;
        }
        offset += 8;
        ByteCursor head(bytes);
        const int from = static_cast<int>(head.U32());
        const uint32_t linkCount = head.U32();
        if (!file.Read(offset, static_cast<uint64_t>(linkCount) * 4, bytes)) {
            return false;
        }
        offset += static_cast<int64_t>(linkCount) * 4;
        ByteCursor targets(bytes);
        for (uint32_t i = 0; i < linkCount; ++i) {
            // Groups are flattened into pairs: a group from 5 with targets 7 and 9 yields (5, 7)
            // and (5, 9).
            appended.links.emplace_back(from, static_cast<int>(targets.U32()));
        }
    }
    return true;
}

// Indexes appended.vectors without a bounds check, because ReadAppendedSection sized it from the
// same faces. Neither their order nor their edge counts may change between the two calls.
void Map::ApplyAppendedSection() {
    size_t next = 0;
    for (FaceRecord& record : faces) {
        const size_t count = static_cast<size_t>(record.face.edgeCount);
        record.appendedTangents.resize(count);
        record.appendedBinormals.resize(count);
        for (size_t k = 0; k < count; ++k) {
            // Tangent and binormal alternate, and next runs on across faces: after a first face of
            // 4 edges, the second starts at vector 8.
            record.appendedTangents[k] = appended.vectors[next++];
            record.appendedBinormals[k] = appended.vectors[next++];
        }
    }
    clusterCount = static_cast<int32_t>(appended.clusterCount);
    visibility = std::move(appended.visibility);
    // Without a LevelWaypoints the links are dropped by the reset below.
    if (LevelWaypoints* waypoints = Singleton<LevelWaypoints>::Find()) {
        for (const auto& [from, to] : appended.links) {
            waypoints->AddLink(from, to);
        }
    }
    appended = AppendedSection{};
}

// Follows each face along both chains of indices, to its texture data and through surface edges
// and edges to its vertices, so later code can look these up unchecked.
bool Map::CheckFaces(const std::vector<BspFace>& fileFaces) const {
    for (const BspFace& face : fileFaces) {
        // A polygon needs three corners: the tangent window and the triangle fan assume it.
        if (face.edgeCount < 3 || !RunInRange(face.firstSurfaceEdge, face.edgeCount, surfaceEdges.size()) ||
            !InRange(face.planeIndex, planes.size()) || !InRange(face.textureInfoIndex, textureInfo.size())) {
            return false;
        }
        const int32_t dataIndex = textureInfo[static_cast<size_t>(face.textureInfoIndex)].textureDataIndex;
        if (!InRange(dataIndex, textureData.size())) {
            return false;
        }
        const BspTextureData& data = textureData[static_cast<size_t>(dataIndex)];
        if (data.width <= 0 || data.height <= 0) {
            return false;
        }
        for (int k = 0; k < face.edgeCount; ++k) {
            const int64_t surfaceEdge = surfaceEdges[static_cast<size_t>(face.firstSurfaceEdge + k)];
            // The sign of a surface edge gives the direction: 5 starts at vertex 0 of edge 5, -5
            // at vertex 1 of the same edge. The 64-bit type lets even the lowest 32-bit value be
            // negated.
            const int64_t edge = surfaceEdge > 0 ? surfaceEdge : -surfaceEdge;
            if (!InRange(edge, edges.size())) {
                return false;
            }
            const uint16_t vertex = edges[static_cast<size_t>(edge)].vertices[surfaceEdge > 0 ? 0 : 1];
            if (!InRange(vertex, vertices.size())) {
                return false;
            }
        }
    }
    return true;
}

// Only texture data that some face uses is checked. The two lookups need no test of their own, as
// CheckFaces has already proved them.
bool Map::CheckTextureNames() const {
    // A face's name index picks both its name and its draw list, one per texture-data entry.
    for (const FaceRecord& record : faces) {
        const BspTextureInfo& info = textureInfo[static_cast<size_t>(record.face.textureInfoIndex)];
        const int32_t nameIndex = textureData[static_cast<size_t>(info.textureDataIndex)].nameIndex;
        if (!InRange(nameIndex, textureNames.size()) || !InRange(nameIndex, faceLists.size())) {
            return false;
        }
    }
    return true;
}

// Guards the unchecked indexing in LoadLightmaps. An offset of -1 means no lightmap and passes;
// any other negative one is refused.
bool Map::CheckLighting() const {
    for (const FaceRecord& record : faces) {
        const BspFace& face = record.face;
        if (face.lightingOffset == -1) {
            continue;
        }
        // Sizes this large cannot fit a lighting lump; the bound keeps the products below exact.
        constexpr int32_t LARGEST_SIZE = 1 << 28;
        if (face.lightingOffset < 0 || face.lightmapSize[0] < 0 || face.lightmapSize[1] < 0 ||
            face.lightmapSize[0] > LARGEST_SIZE || face.lightmapSize[1] > LARGEST_SIZE) {
            return false;
        }
        // The stored sizes are one less than the number of samples: 7 by 3 means 8 x 4 = 32
        // samples, or 128 bytes from the face's offset.
        const uint64_t samples =
            (static_cast<uint64_t>(face.lightmapSize[0]) + 1) * (static_cast<uint64_t>(face.lightmapSize[1]) + 1);
        if (!RunInRange(face.lightingOffset, static_cast<int64_t>(samples * LIGHTING_SAMPLE_SIZE), lighting.size())) {
            return false;
        }
    }
    return true;
}

bool Map::CheckTree() const {
    // Every index the walks follow points inside its array.
    std::vector<int> parents(nodes.size(), 0);
    for (const BspNode& node : nodes) {
        if (!InRange(node.planeIndex, planes.size()) || !RunInRange(node.firstFace, node.faceCount, faces.size())) {
            return false;
        }
        // A child of -1 is leaf 0 and -8 is leaf 7; widening before the arithmetic keeps the
        // lowest 32-bit value exact.
        for (const int32_t child : node.children) {
            if (child >= 0) {
                if (!InRange(child, nodes.size())) {
                    return false;
                }
                // A node that names the same child twice counts as two parents and is refused
                // below.
                ++parents[static_cast<size_t>(child)];
            } else if (!InRange(-(static_cast<int64_t>(child) + 1), leaves.size())) {
                return false;
            }
        }
    }
    for (const BspLeaf& leaf : leaves) {
        if (!RunInRange(leaf.firstLeafFace, leaf.leafFaceCount, leafFaces.size())) {
            return false;
        }
        // Needs the appended cluster count, hence ReadAppendedSection runs before this check. With
        // no appended clusters the leaves' clusters are not limited, and negative ones always
        // pass.
        if (appended.clusterCount > 0 && leaf.cluster >= 0 &&
            static_cast<uint32_t>(leaf.cluster) >= appended.clusterCount) {
            return false;
        }
    }
    for (const uint16_t face : leafFaces) {
        if (!InRange(face, faces.size())) {
            return false;
        }
    }
    // The nodes form trees: no node has two parents, the root none, and every node hangs below
    // a root within the depth limit, so no walk can cycle or overflow the stack.
    if (!parents.empty() && parents[0] != 0) {
        return false;
    }
    std::vector<bool> reached(nodes.size(), false);
    // An explicit stack of nodes and depths, roots at depth 1, so that even an overly deep tree is
    // measured without recursion.
    std::vector<std::pair<int32_t, int>> pending;
    for (size_t root = 0; root < nodes.size(); ++root) {
        if (parents[root] > 1) {
            return false;
        }
        // Node 0 is not the only possible root: any node without a parent starts a tree of its
        // own.
        if (parents[root] == 0) {
            pending.emplace_back(static_cast<int32_t>(root), 1);
        }
    }
    // Ends without looking at reached, because a node with at most one parent is pushed at most
    // once.
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > MAX_TREE_DEPTH) {
            return false;
        }
        reached[static_cast<size_t>(node)] = true;
        for (const int32_t child : nodes[static_cast<size_t>(node)].children) {
            if (child >= 0) {
                pending.emplace_back(child, depth + 1);
            }
        }
    }
    // Nodes 3 and 4 naming each other have one parent each, so they pass the parent count but are
    // never pushed; only this test finds them.
    for (const bool wasReached : reached) {
        if (!wasReached) {
            return false;  // a node on a cycle of its own
        }
    }
    return true;
}
