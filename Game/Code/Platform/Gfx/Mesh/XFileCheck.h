#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Gfx {

// Model files are outside input, and the importer that reads them trusts what they claim (it
// allocates a claimed count before reading it and reads and writes by indices it does not
// check). Every file is therefore read through this check first, and only a file that passes
// goes on to the importer.
//
// The check reads the text form of the format ("xof 0302txt " or "xof 0303txt ", float size
// 0032 or 0064) in full and accepts only the data objects the game's models are made of:
// templates (skipped), Header, Frame, FrameTransformMatrix, Mesh with MeshNormals,
// MeshTextureCoords, MeshMaterialList, Material, TextureFilename, XSkinMeshHeader,
// SkinWeights and VertexDuplicationIndices, AnimTicksPerSecond, AnimationSet, Animation (with
// its frame reference), AnimationKey and AnimationOptions. Binary and compressed files are
// refused, as is any other object. Every number must be one the object expects (whole numbers
// where counts and indices stand, finite decimals elsewhere), followed by a separator, and
// every count is followed by as many items as it claims; indices are checked against the counts
// they index (faces against vertices, face normals against normals, material indices against
// materials, skin weights against vertices); texture coordinates, face normals and material
// indices must match the vertices and faces; rotation keys carry 4 values, scale and position
// keys 3, matrix keys 16. Counts, nesting, names and strings have limits well above any model
// the game draws.
struct XFileLimits {
    static constexpr size_t MAX_FILE_SIZE = 64u << 20;
    static constexpr uint32_t MAX_VERTICES = 1u << 20;
    static constexpr uint32_t MAX_FACES = 1u << 20;
    static constexpr uint32_t MAX_FACE_CORNERS = 64;
    static constexpr uint32_t MAX_MATERIALS = 256;
    static constexpr uint32_t MAX_BONES = 256;  // skin weights of one mesh
    static constexpr uint32_t MAX_KEYS = 1u << 20;
    static constexpr uint32_t MAX_FRAMES = 4096;
    static constexpr uint32_t MAX_MESHES = 256;
    static constexpr uint32_t MAX_FRAME_DEPTH = 32;
    static constexpr size_t MAX_NAME_LENGTH = 255;
    // Whole numbers must stay below this, so no reader's arithmetic on them overflows.
    static constexpr uint32_t MAX_WHOLE_NUMBER = 0x7FFFFFFF;
};

// True when the bytes are a file the check accepts; otherwise reason says what was wrong and
// on which line.
bool CheckXFile(std::string_view bytes, std::string& reason);

}  // namespace Gfx
