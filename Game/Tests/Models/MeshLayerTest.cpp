// The mesh layer's own operations, on meshes built in the test: cloning between layouts,
// reordering, welding, tangent frames, bounds, skinning and key-frame playback.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Gfx/Mesh/AnimationController.h"
#include "Platform/Gfx/Mesh/Mesh.h"
#include "Platform/Gfx/Mesh/MeshProcessing.h"
#include "Platform/Gfx/Mesh/SkinInfo.h"

namespace {

using Gfx::DECL_END;
using Gfx::VertexElement;

// An absolute tolerance, fit for the small values used here. Near 11, the largest coordinate
// compared with it, neighbouring floats lie about 1e-6 apart, a tenth of this.
constexpr float NEAR = 1e-5f;

// Position, normal, texture coordinate, tangent, binormal: the model layout.
const VertexElement FRAME_LAYOUT[] = {{0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
                                      {0, 12, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_NORMAL, 0},
                                      {0, 24, Gfx::DECLTYPE_FLOAT2, 0, Gfx::DECLUSAGE_TEXCOORD, 0},
                                      {0, 32, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_TANGENT, 0},
                                      {0, 44, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_BINORMAL, 0},
                                      DECL_END};
// Copied to and from vertex buffers as raw bytes, so the members must follow FRAME_LAYOUT exactly:
// offsets 0, 12, 24, 32 and 44.
struct FrameVertex {
    Vector3 position, normal;
    Vector2 uv;
    Vector3 tangent, binormal;
};
// 12 + 12 + 8 + 12 + 12 bytes. Any padding would shift the members away from the layout's offsets.
static_assert(sizeof(FrameVertex) == 56);

// Position and one texture coordinate only.
const VertexElement SHORT_LAYOUT[] = {{0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
                                      {0, 12, Gfx::DECLTYPE_FLOAT2, 0, Gfx::DECLUSAGE_TEXCOORD, 0},
                                      DECL_END};
struct ShortVertex {
    Vector3 position;
    Vector2 uv;
};

// The face count comes from attributes, which holds one entry per face, so indices must hold three
// times as many. Vertex must have the size that the layout describes, since the vertices are
// copied in as one block of bytes.
template <typename Vertex>
std::unique_ptr<Gfx::Mesh> MakeMesh(const VertexElement* layout, const std::vector<Vertex>& vertices,
                                    const std::vector<uint32_t>& indices, const std::vector<uint32_t>& attributes) {
    std::unique_ptr<Gfx::Mesh> mesh;
    // Not an ASSERT, because those can only be used in functions that return void.
    EXPECT_EQ(Gfx::OK, Gfx::Mesh::Create(static_cast<uint32_t>(attributes.size()),
                                         static_cast<uint32_t>(vertices.size()), layout, 0, nullptr, mesh));
    std::memcpy(mesh->LockVertexBuffer(0).data(), vertices.data(), vertices.size() * sizeof(Vertex));
    std::copy(indices.begin(), indices.end(), mesh->LockIndexBuffer(0).begin());
    std::copy(attributes.begin(), attributes.end(), mesh->LockAttributeBuffer(0).begin());
    return mesh;
}

// Copies the vertex out of the byte buffer instead of pointing into it, so alignment plays no
// part. The template type must match the mesh's layout, and the index is not checked.
template <typename Vertex>
Vertex VertexAt(const Gfx::Mesh& mesh, uint32_t index) {
    Vertex vertex;
    std::memcpy(&vertex, mesh.GetVertices().data() + index * sizeof(Vertex), sizeof(Vertex));
    return vertex;
}

void ExpectNear(const Vector3& expected, const Vector3& actual) {
    EXPECT_NEAR(expected.x, actual.x, NEAR);
    EXPECT_NEAR(expected.y, actual.y, NEAR);
    EXPECT_NEAR(expected.z, actual.z, NEAR);
}

TEST(MeshLayer, ACloneCopiesTheElementsBothLayoutsHaveAndZeroesTheRest) {
    const auto mesh = MakeMesh<ShortVertex>(
        SHORT_LAYOUT, {{{1, 2, 3}, {0.25f, 0.75f}}, {{4, 5, 6}, {1, 0}}, {{7, 8, 9}, {0, 1}}}, {0, 1, 2}, {0});
    std::unique_ptr<Gfx::Mesh> clone;
    ASSERT_EQ(Gfx::OK, mesh->CloneMesh(0, FRAME_LAYOUT, nullptr, clone));
    ASSERT_EQ(56u, clone->GetNumBytesPerVertex());
    const FrameVertex first = VertexAt<FrameVertex>(*clone, 0);
    ExpectNear({1, 2, 3}, first.position);
    // The texture coordinate moved from byte 12 to byte 24, so elements are matched by their usage
    // and not by their place in the vertex.
    EXPECT_FLOAT_EQ(0.25f, first.uv.x);
    EXPECT_FLOAT_EQ(0.75f, first.uv.y);
    ExpectNear({0, 0, 0}, first.normal);
    ExpectNear({0, 0, 0}, first.tangent);
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2}),
              std::vector<uint32_t>(clone->GetIndices().begin(), clone->GetIndices().end()));
}

TEST(MeshLayer, OptimizeSortsFacesByAttributeAndRenumbersAdjacency) {
    const auto mesh = MakeMesh<ShortVertex>(
        SHORT_LAYOUT, {{{0, 0, 0}, {}}, {{1, 0, 0}, {}}, {{0, 1, 0}, {}}, {{1, 1, 0}, {}}, {{5, 5, 5}, {}}},
        {0, 2, 3, 0, 3, 1, 0, 1, 2}, {2, 1, 1});
    // Three entries per face, in face order: face 0 borders on faces 1 and 2 and has one open
    // edge. The entries are face numbers, so they must be renumbered when the faces move.
    const std::vector<uint32_t> adjacency = {1, 2, Gfx::Mesh::NO_NEIGHBOUR, 0, 2, 0, 1, 0, 0};
    std::vector<uint32_t> adjacencyOut, faceRemap, vertexRemap;
    std::unique_ptr<Gfx::Mesh> optimized;
    ASSERT_EQ(Gfx::OK, mesh->Optimize(Gfx::MESHOPT_COMPACT | Gfx::MESHOPT_ATTRSORT, adjacency, adjacencyOut, faceRemap,
                                      vertexRemap, optimized));
    // Faces 1 and 2 (attribute 1) keep their order ahead of face 0 (attribute 2).
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 0}), faceRemap);
    EXPECT_EQ(std::vector<uint32_t>({1, 1, 2}),
              std::vector<uint32_t>(optimized->GetAttributes().begin(), optimized->GetAttributes().end()));
    // Vertex 4 is used by no face and goes; the rest in order of first use.
    EXPECT_EQ(std::vector<uint32_t>({0, 3, 1, 2}), vertexRemap);
    // In their new order the faces use old vertices 0 3 1, then 0 1 2, then 0 2 3. First use
    // therefore gives 0, 3, 1, 2.
    EXPECT_EQ(4u, optimized->GetNumVertices());
    // Old face 1's neighbours 0, 2, 0 are new faces 2, 1, 2.
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 2}), std::vector<uint32_t>(adjacencyOut.begin(), adjacencyOut.begin() + 3));
}

TEST(MeshLayer, WeldingMergesIdenticalVerticesIntoTheFirstAndRenumbersTheFaces) {
    // Vertices 0 and 3 are identical; 1 and 4 share a position but not a texture coordinate.
    const auto mesh = MakeMesh<ShortVertex>(SHORT_LAYOUT,
                                            {{{0, 0, 0}, {0, 0}},
                                             {{1, 0, 0}, {1, 0}},
                                             {{0, 1, 0}, {0, 1}},
                                             {{0, 0, 0}, {0, 0}},
                                             {{1, 0, 0}, {0.5f, 0}},
                                             {{1, 1, 0}, {1, 1}}},
                                            {0, 2, 1, 3, 4, 5}, {0, 0});
    std::vector<uint32_t> adjacency, faceRemap, vertexRemap;
    ASSERT_EQ(Gfx::OK, Gfx::WeldVertices(*mesh, Gfx::WELDEPSILONS_WELDPARTIALMATCHES, nullptr, adjacency, faceRemap,
                                         vertexRemap));
    // Again new to old. Vertex 3 is gone, so old vertices 4 and 5 move down to 3 and 4.
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 4, 5}), vertexRemap);
    // The second face was 3 4 5: its first corner now points at the merged vertex 0 and the others
    // follow their new numbers, which gives 0 3 4.
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 1, 0, 3, 4}),
              std::vector<uint32_t>(mesh->GetIndices().begin(), mesh->GetIndices().end()));
    EXPECT_EQ(std::vector<uint32_t>({0, 1}), faceRemap);
}

TEST(MeshLayer, TangentsFollowUAndBinormalsFollowVDownThePicture) {
    // A quad facing -z, u along +x, v growing downwards (against +y); one normal is missing.
    const auto mesh = MakeMesh<FrameVertex>(FRAME_LAYOUT,
                                            {{{0, 0, 0}, {0, 0, -2}, {0, 1}, {}, {}},
                                             {{1, 0, 0}, {0, 0, -1}, {1, 1}, {}, {}},
                                             {{0, 1, 0}, {0, 0, 0}, {0, 0}, {}, {}},
                                             {{1, 1, 0}, {0, 0, -1}, {1, 0}, {}, {}}},
                                            {0, 2, 3, 0, 3, 1}, {0, 0});
    std::unique_ptr<Gfx::Mesh> framed;
    ASSERT_EQ(Gfx::OK, Gfx::ComputeTangentFrame(*mesh, {}, framed));
    for (uint32_t v = 0; v < 4; ++v) {
        const FrameVertex vertex = VertexAt<FrameVertex>(*framed, v);
        // Vertex 0's normal of length 2 comes out at unit length, and vertex 2's zero normal is
        // filled in. The faces' winding gives the same direction: (0,1,0) cross (1,1,0) is
        // (0,0,-1).
        ExpectNear({0, 0, -1}, vertex.normal);
        ExpectNear({1, 0, 0}, vertex.tangent);
        // v is 1 at y = 0 and 0 at y = 1, so it grows towards -y, and so does the binormal.
        ExpectNear({0, -1, 0}, vertex.binormal);
    }
    std::unique_ptr<Gfx::Mesh> wrongLayout = MakeMesh<ShortVertex>(SHORT_LAYOUT, {{}, {}, {}}, {0, 1, 2}, {0});
    // The short layout has no normal, tangent or binormal to hold a frame, so the call is refused.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, Gfx::ComputeTangentFrame(*wrongLayout, {}, framed));
}

TEST(MeshLayer, TheBoundingSphereIsCentredOnTheMeanOfThePositions) {
    const std::vector<Vector3> points = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 6}};
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(points.data()),
                                         points.size() * sizeof(Vector3));
    Vector3 centre;
    float radius = 0;
    ASSERT_EQ(Gfx::OK, Gfx::ComputeBoundingSphere(bytes, 4, sizeof(Vector3), centre, radius));
    // The mean is (4/4, 2/4, 6/4). The middle of the bounding box would be (2, 1, 3), so the two
    // centres can't be confused.
    ExpectNear({1, 0.5f, 1.5f}, centre);
    // The farthest point is (0, 0, 6), which differs from the centre by (-1, -0.5, 4.5).
    EXPECT_NEAR(std::sqrt(1 + 0.25f + 4.5f * 4.5f), radius, NEAR);
    Vector3 low, high;
    ASSERT_EQ(Gfx::OK, Gfx::ComputeBoundingBox(bytes, 4, sizeof(Vector3), low, high));
    ExpectNear({0, 0, 0}, low);
    ExpectNear({4, 2, 6}, high);
    // A count past the bytes is refused.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, Gfx::ComputeBoundingSphere(bytes, 5, sizeof(Vector3), centre, radius));
}

TEST(MeshLayer, SkinningBlendsTheBonesByWeightAndCopiesVerticesNoBoneMoves) {
    // Each bone lists its vertices and, at the same positions, their weights. Vertex 0 follows A
    // alone, vertex 1 takes 0.25 from A and 0.75 from B, and vertex 2 is in neither list.
    std::vector<Gfx::SkinInfo::Bone> bones = {{"A", MatrixIdentity(), {0, 1}, {1.0f, 0.25f}},
                                              {"B", MatrixIdentity(), {1}, {0.75f}}};
    std::shared_ptr<Gfx::SkinInfo> skin;
    ASSERT_EQ(Gfx::OK, Gfx::SkinInfo::Create(3, bones, SHORT_LAYOUT, skin));
    const std::vector<ShortVertex> source = {{{1, 0, 0}, {0.1f, 0.2f}}, {{0, 1, 0}, {}}, {{2, 2, 2}, {}}};
    std::vector<ShortVertex> destination(3);
    // A moves by +10 in x; B turns a quarter about z (x to y) and moves by +1 in z.
    Matrix b = MatrixRotationZ(PI / 2);
    // Row 3 holds the translation, so a point is turned first and then moved.
    b.m[3][2] = 1;
    const std::vector<Matrix> transforms = {MatrixTranslation(10, 0, 0), b};
    ASSERT_EQ(Gfx::OK, skin->UpdateSkinnedMesh(transforms,
                                               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(source.data()),
                                                                        source.size() * sizeof(ShortVertex)),
                                               std::span<uint8_t>(reinterpret_cast<uint8_t*>(destination.data()),
                                                                  destination.size() * sizeof(ShortVertex))));
    ExpectNear({11, 0, 0}, destination[0].position);
    // The source's other elements must be carried over too, even though the bones move only the
    // position.
    EXPECT_FLOAT_EQ(0.2f, destination[0].uv.y);
    // 0.25 of (10, 1, 0) and 0.75 of (-1, 0, 1).
    ExpectNear({0.25f * 10 - 0.75f, 0.25f, 0.75f}, destination[1].position);
    ExpectNear({2, 2, 2}, destination[2].position);
    // Two bones need two matrices. One is refused, and the empty vertex spans mean that this has
    // to happen before any vertex is read.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, skin->UpdateSkinnedMesh(std::span<const Matrix>(transforms.data(), 1),
                                                            std::span<const uint8_t>(), std::span<uint8_t>()));
}

TEST(MeshLayer, SkinInfoRefusesVerticesOutsideItsMeshAndFollowsARenumbering) {
    std::shared_ptr<Gfx::SkinInfo> skin;
    // With two vertices the valid indices are 0 and 1, so 2 is the first one outside.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL,
              Gfx::SkinInfo::Create(2, {{"A", MatrixIdentity(), {2}, {1.0f}}}, SHORT_LAYOUT, skin));
    // A weight that is not a number is refused here, before it could spread into each position it
    // is blended with.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL,
              Gfx::SkinInfo::Create(2, {{"A", MatrixIdentity(), {0}, {std::nanf("")}}}, SHORT_LAYOUT, skin));
    ASSERT_EQ(Gfx::OK, Gfx::SkinInfo::Create(2, {{"A", MatrixIdentity(), {1}, {0.5f}}}, SHORT_LAYOUT, skin));
    // Old vertex 1 becomes new vertices 0 and 2; old vertex 0 becomes 1.
    ASSERT_EQ(Gfx::OK, skin->Remap(3, {1, 0, 1}));
    // The list given to Remap runs from new to old, like the remaps above. One old vertex may feed
    // several new ones, so the bone's list grows from one entry to two.
    EXPECT_EQ(std::vector<uint32_t>({0, 2}), skin->GetBone(0)->vertices);
    // After the first remap there are three vertices, so 5 names none of them.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, skin->Remap(2, {0, 5}));
}

// Key times are in ticks. At 100 ticks per second the track lasts one second, in which the frame
// turns a quarter about y and moves 10 along x.
Gfx::AnimationSet::Track Spin(const char* frame) {
    Gfx::AnimationSet::Track track;
    track.frameName = frame;
    track.rotationKeys = {{0, QuaternionRotationAxis({0, 1, 0}, 0)}, {100, QuaternionRotationAxis({0, 1, 0}, PI / 2)}};
    track.positionKeys = {{0, {0, 0, 0}}, {100, {10, 0, 0}}};
    return track;
}

TEST(AnimationSet, KeysAreInterpolatedAndHeldOutsideThemAndTheSetLoops) {
    const Gfx::AnimationSet set("Spin", 100.0, {Spin("Arm")});
    EXPECT_DOUBLE_EQ(1.0, set.GetPeriod());
    // The period is one second, so 3.25 has three whole rounds behind it and stands at 0.25.
    EXPECT_DOUBLE_EQ(0.25, set.GetPeriodicPosition(3.25));
    Matrix m;
    ASSERT_TRUE(set.GetTransform(0.5, 0, m));
    // Half way between the keys: 45 degrees and 5 units. The turn comes first, so it does not
    // swing the movement round.
    const Matrix expected = MatrixMultiply(MatrixRotationY(PI / 4), MatrixTranslation(5, 0, 0));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(expected.m[r][c], m.m[r][c], NEAR);
        }
    }
    // The set has a single track, so index 1 is refused by the return value.
    EXPECT_FALSE(set.GetTransform(0.5, 1, m));
    // A file without ticks per second plays at the default rate.
    EXPECT_DOUBLE_EQ(100.0 / Gfx::AnimationSet::DEFAULT_TICKS_PER_SECOND,
                     Gfx::AnimationSet("Spin", 0.0, {Spin("Arm")}).GetPeriod());
}

TEST(AnimationSet, RotationsTakeTheShorterArcWhenAKeyComesWithTheOtherSign) {
    Gfx::AnimationSet::Track track;
    track.frameName = "Arm";
    const Quaternion end = QuaternionRotationAxis({0, 0, 1}, PI / 2);
    // A quaternion and its negative are the same rotation, but blending straight towards the
    // negated one would go the long way round, 270 degrees instead of 90. Half way the x axis
    // would then point the opposite way from the expected result.
    track.rotationKeys = {{0, Quaternion()}, {100, {-end.x, -end.y, -end.z, -end.w}}};
    const Gfx::AnimationSet set("Turn", 100.0, {track});
    Matrix m;
    ASSERT_TRUE(set.GetTransform(0.5, 0, m));
    const Vector3 x = Vec3TransformNormal({1, 0, 0}, m);
    ExpectNear(Vec3TransformNormal({1, 0, 0}, MatrixRotationZ(PI / 4)), x);
}

TEST(AnimationController, AdvancingWritesEachRegisteredFrameAtTheTrackPosition) {
    Gfx::AnimationController controller;
    // "Gone" is a track that no output is registered for, and "Other" below is an output without a
    // track. Neither may stop "Arm" from being written.
    controller.RegisterAnimationSet(
        std::make_unique<Gfx::AnimationSet>("Spin", 100.0, std::vector{Spin("Arm"), Spin("Gone")}));
    Matrix arm;
    Matrix other = MatrixTranslation(1, 2, 3);
    // The controller keeps the address and writes through it on AdvanceTime, so the matrix has to
    // live as long as the controller is advanced.
    controller.RegisterAnimationOutput("Arm", &arm);
    controller.RegisterAnimationOutput("Other", &other);
    controller.SetTrackPosition(0, 0.0);
    ASSERT_EQ(Gfx::OK, controller.AdvanceTime(1.25));
    // 1.25 s is 0.25 into the second round, so the frame stands at a quarter of 10. The matrix
    // keeps x of its translation in m[3][0].
    EXPECT_NEAR(2.5f, arm.m[3][0], NEAR);
    EXPECT_FLOAT_EQ(1.0f, other.m[3][0]);
    EXPECT_DOUBLE_EQ(1.25, controller.GetTime());
    controller.ResetTime();
    EXPECT_DOUBLE_EQ(0.0, controller.GetTime());
    // ResetTime sets back only the controller's own clock. The track keeps its position, which is
    // counted on without wrapping at the one-second period.
    EXPECT_DOUBLE_EQ(1.25, controller.GetTrackPosition(0));
}

}  // namespace
