/*
 * Turns a compiled level into one byte vector in memory, which a separate step then writes to
 * disk. Each lump is built in its own little-endian buffer and then joined on behind a zeroed
 * directory, whose entries are patched as each lump's position becomes known. The appended section
 * follows the last lump, and its offset is patched into the first four bytes at that point. The
 * order and width of the writes are the file format itself, so changing either changes what a
 * reader finds.
 */
#include "QmpWriter.h"

#include <cstring>
#include <fstream>

namespace LevelBuild {

namespace {

constexpr int LUMP_COUNT = 64;
constexpr int VERSION = 20;
constexpr uint32_t HEADER_OFFSET = 4;  // the BSP header follows the leading offset

// The values are positions in the file's directory as well as indexes into the lumps vector, so
// they cannot be renumbered. Numbers left out here stay as empty lumps.
enum LumpNumber : int {
    ENTITIES = 0,
    PLANES = 1,
    TEXTURE_DATA = 2,
    VERTICES = 3,
    VISIBILITY = 4,
    NODES = 5,
    TEXTURE_INFO = 6,
    FACES = 7,
    LIGHTING = 8,
    LEAVES = 10,
    EDGES = 12,
    SURFACE_EDGES = 13,
    MODELS = 14,
    LEAF_FACES = 16,
    LEAF_BRUSHES = 17,
    TEXTURE_NAME_DATA = 43,
    TEXTURE_NAME_TABLE = 44,
};

// Little-endian output.
class ByteWriter {
public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t value) { bytes.push_back(value); }
    void U16(uint16_t value) {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void I16(int16_t value) { U16(static_cast<uint16_t>(value)); }
    void U32(uint32_t value) {
        // Shifting sends the lowest byte first whatever the host's byte order: 0x12345678 becomes
        // 78 56 34 12.
        for (int shift = 0; shift < 32; shift += 8) {
            U8(static_cast<uint8_t>(value >> shift));
        }
    }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value) {
        uint32_t bits;
        // Copies the float's bit pattern; a cast would convert the value to an integer instead.
        std::memcpy(&bits, &value, sizeof(bits));
        U32(bits);
    }
    void Vec(const Float3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Vec(const Float4& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
        F32(v.w);
    }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    // Overwrites four bytes that must already exist; it does not grow the buffer, so the space has
    // to be reserved first.
    void PutU32At(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
};

// Each row of the visibility matrix as a bit vector with runs of zero bytes packed as a zero
// and the run's length, after the cluster count and the per-cluster offsets.
std::vector<uint8_t> VisibilityLump(const CompiledLevel& level) {
    const size_t count = static_cast<size_t>(level.clusterCount);
    ByteWriter header;
    ByteWriter vectors;
    header.I32(level.clusterCount);
    // Four bytes of count and two 4-byte offsets per cluster, so 28 bytes for 3 clusters. Knowing
    // this size up front lets the row offsets be final before the header is complete.
    const size_t headerSize = 4 + 8 * count;
    for (size_t r = 0; r < count; ++r) {
        // Rounded up to whole bytes: 9 clusters take 2 bytes, and the spare high bits stay zero.
        std::vector<uint8_t> row((count + 7) / 8, 0);
        for (size_t c = 0; c < count; ++c) {
            if (level.visibility[r * count + c] != 0) {
                // The lowest bit stands for the lowest cluster: cluster 10 sets bit 2 of byte 1.
                row[c / 8] = static_cast<uint8_t>(row[c / 8] | (1u << (c % 8)));
            }
        }
        // Counted from the start of the lump, and taken before the row is packed so that it points
        // at the row's first byte.
        const uint32_t offset = static_cast<uint32_t>(headerSize + vectors.bytes.size());
        header.U32(offset);  // potentially visible set
        header.U32(offset);  // potentially audible set: the same
        for (size_t i = 0; i < row.size();) {
            if (row[i] != 0) {
                vectors.U8(row[i++]);
                continue;
            }
            uint8_t run = 0;
            // The length must fit one byte, so a longer stretch is split: 300 zero bytes become 0,
            // 255, 0, 45. A run also stops at the end of its row, which lets each row be unpacked
            // on its own.
            while (i < row.size() && row[i] == 0 && run < 255) {
                ++run;
                ++i;
            }
            vectors.U8(0);
            vectors.U8(run);
        }
    }
    header.Append(vectors.bytes);
    return header.bytes;
}

}  // namespace

std::vector<uint8_t> WriteLevelFile(const CompiledLevel& level) {
    std::vector<std::vector<uint8_t>> lumps(LUMP_COUNT);

    lumps[ENTITIES].assign(level.entityText.begin(), level.entityText.end());
    {
        ByteWriter w;
        for (const PlaneRecord& plane : level.planes) {
            w.Vec(plane.normal);
            w.F32(plane.distance);
            w.I32(plane.type);
        }
        lumps[PLANES] = w.bytes;
    }
    {
        ByteWriter w;
        for (const TextureDataRecord& data : level.textureData) {
            w.Vec(data.reflectivity);
            w.I32(data.nameIndex);
            w.I32(data.width);
            w.I32(data.height);
            // The size goes out a second time because the record also has a view size, which here
            // equals the texture size.
            w.I32(data.width);
            w.I32(data.height);
        }
        lumps[TEXTURE_DATA] = w.bytes;
    }
    {
        ByteWriter w;
        for (const Float3& vertex : level.vertices) {
            w.Vec(vertex);
        }
        lumps[VERTICES] = w.bytes;
    }
    lumps[VISIBILITY] = VisibilityLump(level);
    {
        ByteWriter w;
        for (const NodeRecord& node : level.nodes) {
            w.I32(node.plane);
            w.I32(node.children[0]);
            w.I32(node.children[1]);
            for (const int16_t value : node.mins) {
                w.I16(value);
            }
            for (const int16_t value : node.maxs) {
                w.I16(value);
            }
            w.U16(0);  // first face: every face is reached through the leaves
            w.U16(0);
            w.I16(0);  // area
            w.I16(0);
        }
        lumps[NODES] = w.bytes;
    }
    {
        ByteWriter w;
        for (const TextureInfoRecord& info : level.textureInfo) {
            for (const auto& row : info.textureVectors) {
                for (const float value : row) {
                    w.F32(value);
                }
            }
            for (const auto& row : info.lightmapVectors) {
                for (const float value : row) {
                    w.F32(value);
                }
            }
            w.I32(info.flags);
            w.I32(info.textureData);
        }
        lumps[TEXTURE_INFO] = w.bytes;
    }
    {
        ByteWriter w;
        for (const FaceRecord& face : level.faces) {
            // Each face record takes 56 bytes, and readers step through the lump by that size, so
            // the unused fields below must still be written.
            w.U16(face.plane);
            w.U8(face.side);
            w.U8(0);  // not on a node
            w.I32(face.firstSurfaceEdge);
            w.I16(face.edgeCount);
            w.I16(face.textureInfo);
            w.I16(-1);  // no displacement
            w.I16(-1);  // no fog volume
            w.U8(0);    // light style 0, the others unused
            w.U8(255);
            w.U8(255);
            w.U8(255);
            w.I32(face.lightingOffset);
            w.F32(face.area);
            w.I32(face.lightmapMins[0]);
            w.I32(face.lightmapMins[1]);
            w.I32(face.lightmapSize[0]);
            w.I32(face.lightmapSize[1]);
            w.I32(face.sourceFace);
            w.U16(0);  // no primitives
            w.U16(0);
            w.U32(0);  // smoothing groups
        }
        lumps[FACES] = w.bytes;
    }
    lumps[LIGHTING] = level.lighting;
    {
        ByteWriter w;
        for (const LeafRecord& leaf : level.leaves) {
            w.I32(leaf.contents);
            w.I16(leaf.cluster);
            w.I16(0);  // area and flags
            for (const int16_t value : leaf.mins) {
                w.I16(value);
            }
            for (const int16_t value : leaf.maxs) {
                w.I16(value);
            }
            w.U16(leaf.firstLeafFace);
            w.U16(leaf.leafFaceCount);
            w.U16(0);  // no leaf brushes
            w.U16(0);
            w.I16(-1);  // no water
            // Padding that brings the leaf record to 32 bytes, a multiple of 4.
            w.I16(0);
        }
        lumps[LEAVES] = w.bytes;
    }
    {
        ByteWriter w;
        for (const auto& [first, second] : level.edges) {
            w.U16(first);
            w.U16(second);
        }
        lumps[EDGES] = w.bytes;
    }
    {
        ByteWriter w;
        for (const int32_t surfaceEdge : level.surfaceEdges) {
            // The sign matters: in this format a negative number means the edge is walked from its
            // second vertex to its first.
            w.I32(surfaceEdge);
        }
        lumps[SURFACE_EDGES] = w.bytes;
    }
    {
        ByteWriter w;
        // The lump holds a single model record, the world.
        w.Vec(level.world.mins);
        w.Vec(level.world.maxs);
        w.Vec(level.world.origin);
        w.I32(level.world.headNode);
        w.I32(level.world.firstFace);
        w.I32(level.world.faceCount);
        lumps[MODELS] = w.bytes;
    }
    {
        ByteWriter w;
        // Leaves refer to ranges of this list by first index and count, so its order must be kept.
        for (const uint16_t face : level.leafFaces) {
            w.U16(face);
        }
        lumps[LEAF_FACES] = w.bytes;
    }
    {
        ByteWriter names;
        ByteWriter table;
        for (const std::string& name : level.textureNames) {
            // Taken before the name is appended, so it points at the first character. With the
            // terminating zeros, the names "ab" and "cd" get offsets 0 and 3.
            table.I32(static_cast<int32_t>(names.bytes.size()));
            names.bytes.insert(names.bytes.end(), name.begin(), name.end());
            names.U8(0);
        }
        lumps[TEXTURE_NAME_DATA] = names.bytes;
        lumps[TEXTURE_NAME_TABLE] = table.bytes;
    }

    ByteWriter file;
    file.U32(0);  // the appended section's offset, filled in below
    file.bytes.push_back('V');
    file.bytes.push_back('B');
    file.bytes.push_back('S');
    file.bytes.push_back('P');
    file.I32(VERSION);
    const size_t directory = file.bytes.size();
    // Reserves 16 bytes per lump. Only the offset and length are patched later, so the last 8
    // bytes of each entry stay zero.
    file.bytes.resize(directory + LUMP_COUNT * 16, 0);
    file.I32(1);  // map revision
    for (int lump = 0; lump < LUMP_COUNT; ++lump) {
        // Padding comes before the start is taken, so each lump begins on a multiple of 4 and the
        // padding is not counted in any lump's length.
        while (file.bytes.size() % 4 != 0) {
            file.U8(0);
        }
        const size_t start = file.bytes.size();
        file.Append(lumps[static_cast<size_t>(lump)]);
        const size_t entry = directory + static_cast<size_t>(lump) * 16;
        // Offsets leave out the leading 4 bytes: a lump starting at file byte 1040 is recorded as
        // 1036. Empty lumps get offset 0.
        file.PutU32At(entry,
                      lumps[static_cast<size_t>(lump)].empty() ? 0 : static_cast<uint32_t>(start - HEADER_OFFSET));
        file.PutU32At(entry + 4, static_cast<uint32_t>(lumps[static_cast<size_t>(lump)].size()));
    }
    while (file.bytes.size() % 4 != 0) {
        file.U8(0);
    }

    // Must follow the padding, since the appended section starts exactly at the current end. This
    // offset counts from the start of the file, unlike those in the directory.
    file.PutU32At(0, static_cast<uint32_t>(file.bytes.size()));
    file.U32(static_cast<uint32_t>(level.tangentFrames.size()));
    for (const auto& frame : level.tangentFrames) {
        file.Vec(frame[0]);
        file.Vec(frame[1]);
    }
    file.U32(static_cast<uint32_t>(level.clusterCount));
    // The matrix goes out again unpacked, one byte per pair of clusters, row by row.
    file.Append(level.visibility);
    file.U32(static_cast<uint32_t>(level.linkGroups.size()));
    // Groups vary in length, so each carries its target count and they can only be read in
    // sequence.
    for (const auto& [node, targets] : level.linkGroups) {
        file.U32(node);
        file.U32(static_cast<uint32_t>(targets.size()));
        for (const uint32_t target : targets) {
            file.U32(target);
        }
    }
    return file.bytes;
}

bool SaveLevelFile(const std::vector<uint8_t>& bytes, const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and turns the write into a no-op, so this
    // one test covers both.
    return static_cast<bool>(file);
}

}  // namespace LevelBuild
