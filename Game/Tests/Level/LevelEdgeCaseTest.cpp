// The edge cases of the file format, the lightmap conversion and the level geometry, each on
// a built level with the field in question changed.

#include <cmath>

#include "Graphics/LightmapAtlas.h"
#include "LevelTestSupport.h"
#include "Utility/Singleton.h"

namespace {

using namespace MapFormat;

// Byte offsets inside one 56-byte face record. Add them to the result of FaceAt to patch or read a
// single field in the raw level.
constexpr size_t FACE_FIRST_EDGE = 4;
constexpr size_t FACE_LIGHTING = 20;
constexpr size_t FACE_SIZE_U = 36;
constexpr size_t FACE_SIZE_V = 40;

// Face records lie back to back, 56 bytes each, so face 2 starts 112 bytes into the lump. The
// lump's start is read from the bytes passed in, and the face number is not checked against the
// count.
size_t FaceAt(const std::vector<uint8_t>& bytes, int face) {
    return LumpOf(bytes, LUMP_FACES).offset + 56 * static_cast<size_t>(face);
}

using LevelEdgeCases = LevelTest;

TEST_F(LevelEdgeCases, ALumpOffsetOf100MeansFileOffset104) {
    std::vector<uint8_t> bytes = CompileLevel(TEST_LEVEL);
    // The name table is only counted, so it may lie anywhere in the file, here in the directory.
    SetLumpEntry(bytes, LUMP_TEXTURE_NAME_TABLE, 100, 8);
    ASSERT_TRUE(Load("moved.qmp", bytes));
    EXPECT_EQ(104, GetMap().GetLumpEntry(LUMP_TEXTURE_NAME_TABLE).offset);
    // The entry's 8 bytes are two offsets of 4 bytes each.
    EXPECT_EQ(2u, GetMap().GetLumpCount(LUMP_TEXTURE_NAME_TABLE));
    EXPECT_EQ(static_cast<int64_t>(LumpOf(bytes, LUMP_FACES).offset), GetMap().GetLumpEntry(LUMP_FACES).offset);
}

TEST_F(LevelEdgeCases, ASurfaceEdgeOfMinusSevenTakesTheSecondVertexOfEdgeSeven) {
    const std::vector<uint8_t> original = CompileLevel(BOX_LEVEL);
    // An edge is two 16-bit vertex numbers, 4 bytes in all, so edge 7 starts 28 bytes into its
    // lump and its second vertex lies 2 bytes further on.
    const size_t edge7 = LumpOf(original, LUMP_EDGES).offset + 4 * 7;
    // A face names its first surface edge by index. Times 4, that gives the slot to overwrite,
    // which decides the first corner of face 0.
    const size_t firstSurfaceEdge = LumpOf(original, LUMP_SURFACE_EDGES).offset +
                                    4 * static_cast<size_t>(I32At(original, FaceAt(original, 0) + FACE_FIRST_EDGE));
    for (const int32_t surfaceEdge : {-7, 7}) {
        std::vector<uint8_t> bytes = original;
        // The cast keeps the bit pattern: -7 goes into the file as 0xFFFFFFF9 and must be read
        // back as a signed number.
        PutU32(bytes, firstSurfaceEdge, static_cast<uint32_t>(surfaceEdge));
        ASSERT_TRUE(Load("edge.qmp", bytes));
        const int expected = U16At(bytes, edge7 + (surfaceEdge < 0 ? 2 : 0));
        EXPECT_EQ(expected, GetMap().GetFaces()[0].vertexIndices[0]) << surfaceEdge;
    }
}

TEST_F(LevelEdgeCases, AnEmptyVisibilityLumpLeavesTheCountToTheAppendedSection) {
    std::vector<uint8_t> bytes = CompileLevel(TEST_LEVEL);
    SetLumpEntry(bytes, LUMP_VISIBILITY, 0, 0);
    ASSERT_TRUE(Load("novis.qmp", bytes));
    EXPECT_EQ(0u, GetMap().GetLumpCount(LUMP_VISIBILITY));
    // Six is also the count found with the visibility lump in place, so emptying the lump must not
    // change it.
    EXPECT_EQ(6, GetMap().GetClusterCount());
}

TEST_F(LevelEdgeCases, TextAfterTheLastNulIsNoTextureName) {
    std::vector<uint8_t> bytes = CompileLevel(BOX_LEVEL);
    // Two names end in a NUL and the fifth byte has none after it, so the list must stop at "b".
    ReplaceLump(bytes, LUMP_TEXTURE_NAME_DATA, {'a', 0, 'b', 0, 'c'});
    ASSERT_TRUE(Load("names.qmp", bytes));
    EXPECT_EQ(std::vector<std::string>({"a", "b"}), GetMap().GetTextureNames());
}

TEST_F(LevelEdgeCases, AFaceWithLightingOffsetMinusOneHasNoLightmap) {
    std::vector<uint8_t> bytes = CompileLevel(BOX_LEVEL);
    // All bits set is -1 once read as a signed offset. Offset 0 would not do as the mark, because
    // it is the place of the first sample.
    PutU32(bytes, FaceAt(bytes, 2) + FACE_LIGHTING, 0xFFFFFFFFu);
    ASSERT_TRUE(Load("unlit.qmp", bytes));
    EXPECT_EQ(-1, GetMap().GetFaces()[2].atlasPage);
    EXPECT_EQ(0, GetMap().GetFaces()[3].atlasPage);
    // Five tiles for the six faces.
    EXPECT_EQ(0, Singleton<LightmapAtlas>::Get()->GetCursorRow());
    // The unlit face takes no tile: the other five fill columns 0 to 4 of row 0, and the cursor
    // waits at 5.
    EXPECT_EQ(5, Singleton<LightmapAtlas>::Get()->GetCursorColumn());
}

TEST_F(LevelEdgeCases, SamplesConvertByTheirExponentAndALoneSampleFillsItsTile) {
    std::vector<uint8_t> bytes = CompileLevel(BOX_LEVEL);
    // Every face a single sample: face 0 the first, every other face the second.
    ReplaceLump(bytes, LUMP_LIGHTING, {255, 255, 255, 1, 10, 20, 30, static_cast<uint8_t>(-1)});
    for (int face = 0; face < 6; ++face) {
        // Lighting offsets count bytes, and a sample has four: red, green, blue and a signed
        // exponent. The second sample therefore starts at 4.
        PutU32(bytes, FaceAt(bytes, face) + FACE_LIGHTING, face == 0 ? 0 : 4);
        // The stored size is one less than the number of samples along that side, so 0 by 0 still
        // means one sample.
        PutU32(bytes, FaceAt(bytes, face) + FACE_SIZE_U, 0);
        PutU32(bytes, FaceAt(bytes, face) + FACE_SIZE_V, 0);
    }
    ASSERT_TRUE(Load("samples.qmp", bytes));
    const std::vector<Color>& page = *Singleton<LightmapAtlas>::Get()->GetPage(0);
    // Tile 0 covers columns 0 to 31 of the 1024-wide page and tile 1 columns 32 to 63. The first
    // sample gives 255 x 2 = 510, held at 255; the second is halved from 10, 20, 30 to 5, 10, 15.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(0xFFFFFFFFu, page[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)]);
            ASSERT_EQ(ColorArgb(255, 5, 10, 15), page[static_cast<size_t>(y) * 1024 + 32 + static_cast<size_t>(x)]);
        }
    }
}

TEST_F(LevelEdgeCases, AMirroredTextureMappingIsDrawnWithUNegated) {
    const std::vector<uint8_t> original = CompileLevel(BOX_LEVEL);
    const size_t info = LumpOf(original, LUMP_TEXTURE_INFO).offset;  // face 0's texture info
    const size_t width = LumpOf(original, LUMP_TEXTURE_DATA).offset + 16;
    for (const bool mirrored : {false, true}) {
        std::vector<uint8_t> bytes = original;
        if (mirrored) {
            for (size_t i = 0; i < 4; ++i) {
                // All four numbers change sign, the offset included, so u is exactly negated at
                // every point and not merely shifted.
                PutF32(bytes, info + 4 * i, -F32At(original, info + 4 * i));
            }
        }
        ASSERT_TRUE(Load("mirror.qmp", bytes));
        const FaceRecord& face = GetMap().GetFaces()[0];
        for (size_t k = 0; k < face.vertexIndices.size(); ++k) {
            // The file point of the vertex, back out of engine space.
            const Vector3& e = GetMap().GetVertices()[static_cast<size_t>(face.vertexIndices[k])];
            // Undoes the turn (x, y, z) to (-x, z, -y): engine (-1, 3, -2) gives back the file
            // point (1, 2, 3).
            const float x = -e.x;
            const float y = -e.z;
            const float z = e.y;
            const float u = (F32At(bytes, info) * x + F32At(bytes, info + 4) * y + F32At(bytes, info + 8) * z +
                             F32At(bytes, info + 12)) /
                            static_cast<float>(I32At(bytes, width));
            // Here u comes from the patched mapping. Where the plain level has 0.25, the mirrored
            // file says -0.25 and the loader must store 0.25 again, so both rounds end with the
            // same coordinates.
            EXPECT_NEAR(mirrored ? -u : u, face.textureU[k], 1e-4f);
        }
    }
}

TEST_F(LevelEdgeCases, ASquareFaceGivesFourTriplesFromItsFirstCorner) {
    ASSERT_TRUE(Load("box.qmp", CompileLevel(BOX_LEVEL)));
    const FaceRecord& face = GetMap().GetFaces()[0];
    ASSERT_EQ(4u, face.vertexIndices.size());
    const std::vector<int>& c = face.vertexIndices;
    // Triple k is corner 0 with corners k + 1 and k + 2, counted round the face. The last two
    // triples name corner 0 twice and so have no area, but they keep the count at three indices
    // per surface edge.
    const std::vector<int> expected = {c[0], c[1], c[2], c[0], c[2], c[3], c[0], c[3], c[0], c[0], c[0], c[1]};
    const std::vector<int>& indices = GetMap().GetTriangleIndices();
    ASSERT_EQ(6u * 12u, indices.size());
    EXPECT_EQ(expected, std::vector<int>(indices.begin(), indices.begin() + 12));
}

TEST_F(LevelEdgeCases, AVertexWIsTheFractionOfXPlusZ) {
    std::vector<uint8_t> bytes = CompileLevel(BOX_LEVEL);
    const size_t vertices = LumpOf(bytes, LUMP_VERTICES).offset;
    // Engine x + z is -(file x) - (file y): 2.75 for vertex 0, -0.25 for vertex 1.
    PutF32(bytes, vertices, -2.75f);
    PutF32(bytes, vertices + 4, 0.0f);
    // A vertex is three floats, 12 bytes, so this is the x of vertex 1.
    PutF32(bytes, vertices + 12, 0.25f);
    PutF32(bytes, vertices + 16, 0.0f);
    ASSERT_TRUE(Load("w.qmp", bytes));
    int seen = 0;
    for (const FaceRecord& face : GetMap().GetFaces()) {
        for (size_t k = 0; k < face.vertexIndices.size(); ++k) {
            if (face.vertexIndices[k] <= 1) {
                // The fraction is measured from the next lower whole number: 2.75 - 2 and -0.25 -
                // (-1) are both 0.75. Cutting towards zero would leave -0.25 for vertex 1.
                EXPECT_NEAR(0.75f, GetMap().GetVertexBufferData()[static_cast<size_t>(face.firstVertex) + k].w, 1e-4f);
                ++seen;
            }
        }
    }
    // Without this the test would also pass if no face used either of the moved vertices.
    EXPECT_GT(seen, 0);
}

TEST_F(LevelEdgeCases, AFaceWhoseTextureDoesNotChangeAlongUTakesTheFallbackTangent) {
    std::vector<uint8_t> bytes = CompileLevel(BOX_LEVEL);
    const size_t info = LumpOf(bytes, LUMP_TEXTURE_INFO).offset;
    for (size_t i = 0; i < 4; ++i) {
        PutF32(bytes, info + 4 * i, 0.0f);  // s: u is 0 all over face 0
    }
    ASSERT_TRUE(Load("flat.qmp", bytes));
    const FaceRecord& face = GetMap().GetFaces()[0];
    // With no change in u there is no direction to derive a tangent from. A division by zero or
    // the normalizing of a zero vector would show up here as a value that is not finite.
    for (const Vector3& v : {face.normal, face.tangent, face.binormal}) {
        EXPECT_TRUE(IsFinite(v));
    }
    // The fallback S = (1, 0, 0), taken before the move into engine space: (-1, 0, 0) there.
    EXPECT_NEAR(-1.0f, face.tangent.x, 1e-5f);
}

}  // namespace
