#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Gfx {

// Model files are outside input, and the importer that reads them trusts what they claim (it
// allocates a claimed count before reading it and reads and writes by indices it does not
// check). Every file is therefore read through this check first, and only a file that passes
// goes on to the importer. A file the check passes is one the importer reads the same way and
// loads: what the importer refuses only after reading part of the file (which also loses the
// memory of that part) never reaches it.
//
// The check reads the text form of the format ("xof 0302txt " or "xof 0303txt ", float size
// 0032 or 0064, nothing but blanks after it on its line) in full and accepts only the data
// objects the game's models are made of: templates (skipped), Header, Frame,
// FrameTransformMatrix, Mesh with MeshNormals, MeshTextureCoords, MeshMaterialList, Material,
// TextureFilename, XSkinMeshHeader, SkinWeights and VertexDuplicationIndices,
// AnimTicksPerSecond, AnimationSet, Animation (with its frame reference and at least one key
// object), AnimationKey and AnimationOptions. Binary and compressed files are refused, as is
// any other object, and a file without a mesh.
//
// Numbers: whole numbers (digits only) where counts and indices stand; decimals elsewhere, read
// as the importer reads them: a sign, digits, a fraction after a point, an exponent; a comma
// directly followed by a digit also starts a fraction, so "1,5" is one number (one and a half)
// and "1,0,0" is two (1.0 and 0), never a run of whole numbers. Every number must be finite
// and within a float's range. Separators (';' or ','), where the importer takes them: exactly
// one after every number; one more, if there is one, after each vector, colour, coordinate pair
// and face; exactly one semicolon after a matrix and after a rotation or matrix key's values;
// exactly one separator after every key; semicolons standing alone among a material list's
// materials are passed over. A run of separators anywhere else is refused.
//
// Every count is followed by as many items as it claims; indices are checked against the counts
// they index (faces against vertices, face normals against normals, material indices against
// materials, skin weights against vertices); texture coordinates, face normals and material
// indices must match the vertices and faces; rotation keys carry 4 values, scale and position
// keys 3, matrix keys 16, and the keys of each list come in the order of their times; a mesh
// names a bone once. Counts, nesting, names, strings and skin weights have limits well above
// any model the game draws.
struct XFileLimits {
    static constexpr size_t MAX_FILE_SIZE = 64u << 20;
    static constexpr uint32_t MAX_VERTICES = 1u << 20;
    static constexpr uint32_t MAX_FACES = 1u << 20;
    static constexpr uint32_t MAX_FACE_CORNERS = 64;
    // The importer makes a vertex of every face corner before it welds them: the corners of a
    // mesh are what its vertices may become, and all a file's corners what the whole-file
    // mesh may hold.
    static constexpr uint32_t MAX_MESH_CORNERS = MAX_VERTICES;
    static constexpr uint32_t MAX_FILE_CORNERS = 1u << 22;
    static constexpr uint32_t MAX_MATERIALS = 256;
    static constexpr uint32_t MAX_BONES = 256;  // the bones of a mesh, and the bone names of a file
    // The skin weights of a mesh, all bones together, on average over its vertices.
    static constexpr uint32_t MAX_WEIGHTS_PER_VERTEX = 8;
    // The importer's weld takes time that grows with the square of each bone's weight count,
    // however few weights a vertex has: the squares, summed over a mesh's bones, are limited (a
    // bone weighting 16,384 vertices alone reaches it).
    static constexpr uint64_t MAX_WEIGHT_SQUARES = uint64_t{1} << 28;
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
