#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Graphics/MapFormat.h"

// A level file opened for reading by absolute offsets; no read goes past the file's end.
class MapFileReader {
public:
    // Opens a regular file, bytes untranslated; false when there is none to read.
    bool Open(const std::string& path);
    void Close();
    uint64_t GetSize() const { return size; }
    // Reads count bytes from the offset into bytes; false, and bytes empty, unless they all lie in
    // the file.
    bool Read(int64_t offset, uint64_t count, std::vector<uint8_t>& bytes);
    // True when count bytes from the offset lie in the file.
    bool Contains(int64_t offset, uint64_t count) const;

private:
    std::ifstream file;
    uint64_t size = 0;
};

// Little-endian fields taken front to back from a byte buffer. A read past the end yields 0 and
// marks the cursor failed.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data(data), size(size) {}
    explicit ByteCursor(const std::vector<uint8_t>& bytes) : data(bytes.data()), size(bytes.size()) {}

    uint8_t U8();
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();
    Vector3 Vec3();
    Vector4 Vec4();
    void Skip(size_t count);

    bool Failed() const { return failed; }
    size_t GetPosition() const { return position; }
    size_t GetRemaining() const { return size - position; }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    bool failed = false;
};

// Element decoders: one record of its lump, fields in file order.
namespace MapFormat {
void Decode(ByteCursor& cursor, LumpEntry& entry);
void Decode(ByteCursor& cursor, BspPlane& plane);
void Decode(ByteCursor& cursor, BspTextureData& textureData);
void Decode(ByteCursor& cursor, Vector3& vertex);
void Decode(ByteCursor& cursor, BspNode& node);
void Decode(ByteCursor& cursor, BspTextureInfo& textureInfo);
void Decode(ByteCursor& cursor, BspFace& face);
void Decode(ByteCursor& cursor, BspLeaf& leaf);
void Decode(ByteCursor& cursor, BspEdge& edge);
void Decode(ByteCursor& cursor, int32_t& value);
void Decode(ByteCursor& cursor, uint16_t& value);
}  // namespace MapFormat
