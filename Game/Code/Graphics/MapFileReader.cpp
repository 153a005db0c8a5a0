/*
 * Turns byte ranges of a level file into plain structs. MapFileReader measures the file on opening
 * and checks a requested range against that size before it seeks. ByteCursor then walks a buffer
 * in memory and builds numbers byte by byte, so the host's byte order does not matter. The Decode
 * overloads return nothing: a buffer that was too short shows only in the cursor's failed flag,
 * after the fields have been filled. The order of reads in a Decode is the record's layout, so
 * moving one line shifts the fields after it.
 */
#include "Graphics/MapFileReader.h"

#include <cstring>
#include <filesystem>
#include <system_error>

bool MapFileReader::Open(const std::string& path) {
    // An ifstream that is already open refuses a second open, so the reader is reset first. A
    // failed Open therefore leaves size at 0.
    Close();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    const uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    size = static_cast<uint64_t>(fileSize);
    return true;
}

void MapFileReader::Close() {
    if (file.is_open()) {
        file.close();
    }
    file.clear();
    size = 0;
}

bool MapFileReader::Contains(int64_t offset, uint64_t count) const {
    // The offset is checked against size first, so the subtraction cannot wrap, and no sum of
    // offset and count can overflow. With size 100, offset 90 allows count 10 but not 11, and
    // offset 100 allows only count 0.
    return offset >= 0 && static_cast<uint64_t>(offset) <= size && count <= size - static_cast<uint64_t>(offset);
}

bool MapFileReader::Read(int64_t offset, uint64_t count, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!file.is_open() || !Contains(offset, count)) {
        return false;
    }
    bytes.resize(static_cast<size_t>(count));
    // A failbit left by an earlier short read would make seekg fail, so the flags are dropped
    // before each seek.
    file.clear();
    file.seekg(offset, std::ios::beg);
    if (count > 0) {
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    }
    if (!file || static_cast<uint64_t>(file.gcount()) != count) {
        // The file shrank under us: nothing half-read is handed on.
        bytes.clear();
        // An empty read can end up here too, since gcount still holds the number from the previous
        // read. It counts as a success with no bytes.
        return count == 0;
    }
    return true;
}

uint8_t ByteCursor::U8() {
    // Failure is sticky: after a U16 with one byte left, a later U8 also gives 0, although that
    // byte was never taken.
    if (failed || GetRemaining() < 1) {
        failed = true;
        return 0;
    }
    return data[position++];
}

uint16_t ByteCursor::U16() {
    if (failed || GetRemaining() < 2) {
        failed = true;
        return 0;
    }
    const uint16_t value = static_cast<uint16_t>(data[position] | (data[position + 1] << 8));
    position += 2;
    return value;
}

uint32_t ByteCursor::U32() {
    if (failed || GetRemaining() < 4) {
        failed = true;
        return 0;
    }
    // Each byte is widened before its shift, because a byte of 0x80 or more moved up 24 bits would
    // not fit a signed int.
    const uint32_t value = static_cast<uint32_t>(data[position]) | (static_cast<uint32_t>(data[position + 1]) << 8) |
                           (static_cast<uint32_t>(data[position + 2]) << 16) |
                           (static_cast<uint32_t>(data[position + 3]) << 24);
    position += 4;
    return value;
}

float ByteCursor::F32() {
    const uint32_t bits = U32();
    float value;
    // Copying the bits keeps the float exactly as stored: 0x3F800000 becomes 1.0f, and the 0 of a
    // failed read becomes 0.0f.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

Vector3 ByteCursor::Vec3() {
    const float x = F32();
    const float y = F32();
    const float z = F32();
    return {x, y, z};
}

Vector4 ByteCursor::Vec4() {
    Vector4 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    v.w = F32();
    return v;
}

void ByteCursor::Skip(size_t count) {
    // Comparing with what remains avoids an overflowing sum. A skip that does not fit moves
    // nothing.
    if (failed || GetRemaining() < count) {
        failed = true;
        return;
    }
    position += count;
}

namespace MapFormat {

void Decode(ByteCursor& cursor, LumpEntry& entry) {
    // Stored as read, still counted from the BSP header; the 32-bit value is widened so that a
    // later shift to a file offset has room.
    entry.offset = cursor.I32();
    entry.length = cursor.I32();
    entry.version = cursor.I32();
    for (char& c : entry.fourCc) {
        c = static_cast<char>(cursor.U8());
    }
}

void Decode(ByteCursor& cursor, BspPlane& plane) {
    plane.normal = cursor.Vec3();
    plane.distance = cursor.F32();
    plane.type = cursor.I32();
}

void Decode(ByteCursor& cursor, BspTextureData& textureData) {
    textureData.reflectivity = cursor.Vec3();
    textureData.nameIndex = cursor.I32();
    textureData.width = cursor.I32();
    textureData.height = cursor.I32();
    textureData.viewWidth = cursor.I32();
    textureData.viewHeight = cursor.I32();
}

void Decode(ByteCursor& cursor, Vector3& vertex) {
    vertex = cursor.Vec3();
}

void Decode(ByteCursor& cursor, BspNode& node) {
    node.planeIndex = cursor.I32();
    node.children[0] = cursor.I32();
    node.children[1] = cursor.I32();
    for (int16_t& value : node.mins) {
        value = cursor.I16();
    }
    for (int16_t& value : node.maxs) {
        value = cursor.I16();
    }
    node.firstFace = cursor.U16();
    node.faceCount = cursor.U16();
    node.area = cursor.I16();
    node.reserved = cursor.I16();
}

void Decode(ByteCursor& cursor, BspTextureInfo& textureInfo) {
    for (auto& row : textureInfo.textureVectors) {
        for (float& value : row) {
            value = cursor.F32();
        }
    }
    for (auto& row : textureInfo.lightmapVectors) {
        for (float& value : row) {
            value = cursor.F32();
        }
    }
    textureInfo.flags = cursor.I32();
    textureInfo.textureDataIndex = cursor.I32();
}

// The reads add up to FACE_SIZE, 56 bytes. A field added or resized here must keep that sum, or
// the next face starts at the wrong byte.
void Decode(ByteCursor& cursor, BspFace& face) {
    face.planeIndex = cursor.U16();
    face.side = cursor.U8();
    face.onNode = cursor.U8();
    face.firstSurfaceEdge = cursor.I32();
    face.edgeCount = cursor.I16();
    face.textureInfoIndex = cursor.I16();
    face.displacementIndex = cursor.I16();
    face.fogVolumeId = cursor.I16();
    for (uint8_t& style : face.styles) {
        style = cursor.U8();
    }
    face.lightingOffset = cursor.I32();
    face.area = cursor.F32();
    face.lightmapMins[0] = cursor.I32();
    face.lightmapMins[1] = cursor.I32();
    face.lightmapSize[0] = cursor.I32();
    face.lightmapSize[1] = cursor.I32();
    face.sourceFace = cursor.I32();
    face.primitiveCount = cursor.U16();
    face.firstPrimitive = cursor.U16();
    face.smoothingGroups = cursor.U32();
}

void Decode(ByteCursor& cursor, BspLeaf& leaf) {
    leaf.contents = cursor.I32();
    leaf.cluster = cursor.I16();
    leaf.areaFlags = cursor.I16();
    for (int16_t& value : leaf.mins) {
        value = cursor.I16();
    }
    for (int16_t& value : leaf.maxs) {
        value = cursor.I16();
    }
    leaf.firstLeafFace = cursor.U16();
    leaf.leafFaceCount = cursor.U16();
    leaf.firstLeafBrush = cursor.U16();
    leaf.leafBrushCount = cursor.U16();
    leaf.waterDataId = cursor.I16();
    leaf.reserved = cursor.I16();
}

void Decode(ByteCursor& cursor, BspEdge& edge) {
    edge.vertices[0] = cursor.U16();
    edge.vertices[1] = cursor.U16();
}

void Decode(ByteCursor& cursor, int32_t& value) {
    value = cursor.I32();
}

void Decode(ByteCursor& cursor, uint16_t& value) {
    value = cursor.U16();
}

}  // namespace MapFormat
