// A level written by the level builder, loaded back by the Map: the builder's records and the
// loader's arrays must tell the same story. Also the builder's sides left open and its flights
// of stairs.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Graphics/LightmapAtlas.h"
#include "LevelDescription.h"
#include "LevelTestSupport.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"

namespace {

using namespace MapFormat;

// Each component is compared on its own with non-fatal checks, so a bad vertex reports which axis
// is off and the calling loop goes on. The default tolerance only absorbs float rounding on level
// coordinates; normals pass a tighter one where it matters.
void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-3f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The cluster of the engine-space point of a level-file position.
int16_t ClusterAt(const Map& map, float x, float y, float z) {
    // The test points are given in file axes, but the Map answers in engine space. For example
    // (256, 256, 128) becomes (-256, 128, -256) before the lookup. A negative result means that no
    // space holds the point.
    const Vector3 p = FileToEngine(x, y, z);
    return map.GetClusterOfPoint(p.x, p.y, p.z, 0);
}

// The file vertex that the builder's surface edge selects.
int SelectedVertex(const LevelBuild::CompiledLevel& level, int32_t surfaceEdge) {
    // The sign of a surface edge gives its direction: 7 selects the first vertex of edge 7, and -7
    // the second vertex of the same edge. Two faces can so share one edge and walk it in opposite
    // directions.
    const auto& edge = level.edges[static_cast<size_t>(std::abs(surfaceEdge))];
    return surfaceEdge > 0 ? edge.first : edge.second;
}

class LevelLoad : public LevelTest {
protected:
    // The same text is compiled twice, once to records and once to file bytes. The tests compare
    // the two by index, so both must come from one description. A failed load is a fatal failure
    // here, which keeps the test body from running on an empty Map.
    void SetUp() override {
        LevelTest::SetUp();
        compiled = CompileLevelData(TEST_LEVEL);
        ASSERT_TRUE(Load("test.qmp", CompileLevel(TEST_LEVEL)));
    }

    LevelBuild::CompiledLevel compiled;
};

TEST_F(LevelLoad, EveryLumpCountMatchesWhatTheBuilderWrote) {
    const Map& map = GetMap();
    EXPECT_TRUE(map.IsLoaded());
    EXPECT_EQ(compiled.vertices.size(), map.GetVertexCount());
    EXPECT_EQ(compiled.vertices.size(), map.GetLumpCount(LUMP_VERTICES));
    EXPECT_EQ(compiled.planes.size(), map.GetLumpCount(LUMP_PLANES));
    EXPECT_EQ(compiled.textureData.size(), map.GetLumpCount(LUMP_TEXTURE_DATA));
    EXPECT_EQ(compiled.textureInfo.size(), map.GetLumpCount(LUMP_TEXTURE_INFO));
    EXPECT_EQ(compiled.faces.size(), map.GetLumpCount(LUMP_FACES));
    EXPECT_EQ(compiled.nodes.size(), map.GetLumpCount(LUMP_NODES));
    EXPECT_EQ(compiled.leaves.size(), map.GetLumpCount(LUMP_LEAVES));
    EXPECT_EQ(compiled.edges.size(), map.GetLumpCount(LUMP_EDGES));
    EXPECT_EQ(compiled.surfaceEdges.size(), map.GetLumpCount(LUMP_SURFACE_EDGES));
    EXPECT_EQ(compiled.leafFaces.size(), map.GetLumpCount(LUMP_LEAF_FACES));
    // The builder's lighting is a byte array with four bytes a sample, while the Map counts
    // samples.
    EXPECT_EQ(compiled.lighting.size() / 4, map.GetLumpCount(LUMP_LIGHTING));
    EXPECT_EQ(compiled.textureNames.size(), map.GetLumpCount(LUMP_TEXTURE_NAME_TABLE));
    EXPECT_EQ(0u, map.GetLumpCount(LUMP_LEAF_BRUSHES));
    EXPECT_EQ(0u, map.GetLumpCount(14));  // a lump the level does not read
    EXPECT_EQ(compiled.textureNames, map.GetTextureNames());
    EXPECT_EQ(6, map.GetClusterCount());
    // The visibility count is the number of clusters, not the size of the lump in bytes.
    EXPECT_EQ(static_cast<uint32_t>(map.GetClusterCount()), map.GetLumpCount(LUMP_VISIBILITY));
    // The expected total is three indices for each surface edge, not three for each fan triangle:
    // a four-edge face adds 12 to it, although a fan of two triangles needs only 6.
    EXPECT_EQ(3 * compiled.surfaceEdges.size(), map.GetTriangleIndices().size());
    // Vertices in the buffer are not shared between faces. Each surface edge gets its own, since
    // the normal and the lightmap coordinates of one corner differ from face to face.
    EXPECT_EQ(compiled.surfaceEdges.size(), map.GetVertexBufferData().size());
}

TEST_F(LevelLoad, AFacesVerticesAreItsSurfaceEdgesInEngineSpace) {
    const Map& map = GetMap();
    // The first, middle and last faces are enough to show a wrong record size or a drifting
    // offset, which would grow with the face index.
    for (const size_t f : {size_t{0}, compiled.faces.size() / 2, compiled.faces.size() - 1}) {
        const LevelBuild::FaceRecord& built = compiled.faces[f];
        const FaceRecord& loaded = map.GetFaces()[f];
        ASSERT_EQ(built.edgeCount, loaded.face.edgeCount);
        ASSERT_EQ(static_cast<size_t>(built.edgeCount), loaded.vertexIndices.size());
        Vector3 centre;
        for (int k = 0; k < built.edgeCount; ++k) {
            const int vertex =
                SelectedVertex(compiled, compiled.surfaceEdges[static_cast<size_t>(built.firstSurfaceEdge + k)]);
            EXPECT_EQ(vertex, loaded.vertexIndices[static_cast<size_t>(k)]);
            const LevelBuild::Float3& p = compiled.vertices[static_cast<size_t>(vertex)];
            const Vector3 engine = FileToEngine(p.x, p.y, p.z);
            ExpectNear(engine, map.GetVertices()[static_cast<size_t>(vertex)]);
            // The buffer is addressed through the face's firstVertex, in the same corner order as
            // vertexIndices. Drawing a face as a fan depends on that order.
            const LevelVertex& buffered = map.GetVertexBufferData()[static_cast<size_t>(loaded.firstVertex + k)];
            ExpectNear(engine, buffered.position);
            ExpectNear(loaded.normal, buffered.normal);
            centre += engine;
        }
        // The centre is the plain mean of the corners, not the centroid of the area, so extra
        // corners along one side would pull it that way.
        ExpectNear(centre / static_cast<float>(built.edgeCount), loaded.centre);
        // The face's normal, from its texture frame, is its plane's normal: it looks into the room.
        ExpectNear(map.GetPlanes()[loaded.face.planeIndex].normal, loaded.normal);
        EXPECT_GT(loaded.radius, 0.0f);
    }
}

TEST_F(LevelLoad, FacesWindClockwiseSeenFromTheOpenSide) {
    // Drawn with counter-clockwise culling, a front face's fan triangles turn clockwise on the
    // screen: in the left-handed engine space (p1 - p0) x (p2 - p0) points at the viewer.
    const Map& map = GetMap();
    for (const FaceRecord& face : map.GetFaces()) {
        const LevelVertex* fan = &map.GetVertexBufferData()[static_cast<size_t>(face.firstVertex)];
        Vector3 turn;
        // A face of n corners gives n - 2 triangles around corner 0: with four corners k takes 1
        // and 2.
        for (size_t k = 1; k + 1 < face.vertexIndices.size(); ++k) {
            // Each cross product is as long as twice its triangle's area. Summing them before
            // normalizing lets a triangle with three corners in line add nothing, where
            // normalizing each one alone would fail.
            turn += Vec3Cross(fan[k].position - fan[0].position, fan[k + 1].position - fan[0].position);
        }
        // The limit allows about 2.5 degrees between the two directions. A face wound the wrong
        // way gives nearly -1.
        EXPECT_GT(Vec3Dot(Vec3Normalize(turn), face.normal), 0.999f);
    }
}

TEST_F(LevelLoad, TheClusterOfAPointIsTheSpaceThatHoldsIt) {
    const Map& map = GetMap();
    EXPECT_EQ(0, ClusterAt(map, 256, 256, 128));    // first
    EXPECT_EQ(1, ClusterAt(map, 768, 256, 96));     // passage
    EXPECT_EQ(2, ClusterAt(map, 1100, 256, 128));   // second
    EXPECT_EQ(3, ClusterAt(map, 1280, 256, -32));   // the pit below it
    EXPECT_EQ(4, ClusterAt(map, 1344, 900, 96));    // bend
    EXPECT_EQ(5, ClusterAt(map, 1536, 1536, 128));  // hidden
    // For a point in no space only the sign is checked, not a particular negative number.
    EXPECT_LT(ClusterAt(map, 768, 64, 96), 0);      // rock beside the passage
    EXPECT_LT(ClusterAt(map, 256, 256, 300), 0);    // rock above the first room
    EXPECT_LT(ClusterAt(map, -5000, 9000, 0), 0);   // far outside
}

TEST_F(LevelLoad, AClusterSeesThroughOpeningsButNotRoundTheBend) {
    const Map& map = GetMap();
    for (int c = 0; c < 6; ++c) {
        // A cluster must see itself, or the space around the viewer would count as hidden.
        EXPECT_NE(0, map.GetVisibility(c, c));
    }
    EXPECT_NE(0, map.GetVisibility(0, 1));
    EXPECT_NE(0, map.GetVisibility(0, 2));
    EXPECT_NE(0, map.GetVisibility(2, 4));
    EXPECT_NE(0, map.GetVisibility(2, 5));
    EXPECT_NE(0, map.GetVisibility(4, 5));
    // Both directions are asked, because a visibility table can hold a separate bit for each.
    EXPECT_EQ(0, map.GetVisibility(0, 5));
    EXPECT_EQ(0, map.GetVisibility(5, 0));
    // Sight does not carry over: 0 sees 2 and 2 sees 4, yet 0 does not see 4.
    EXPECT_EQ(0, map.GetVisibility(0, 4));
    // With six clusters the valid numbers are 0 to 5. The numbers just outside, -1 and 6, must
    // answer "not visible"; -1 also stands for a point in rock, as the cluster lookup returns a
    // negative number there.
    EXPECT_EQ(0, map.GetVisibility(-1, 0));
    EXPECT_EQ(0, map.GetVisibility(0, 6));
}

TEST_F(LevelLoad, TheLevelIsTurnedIntoEngineSpace) {
    const Map& map = GetMap();
    ASSERT_EQ(compiled.vertices.size(), map.GetVertices().size());
    for (size_t v = 0; v < compiled.vertices.size(); ++v) {
        const LevelBuild::Float3& p = compiled.vertices[v];
        ExpectNear(FileToEngine(p.x, p.y, p.z), map.GetVertices()[v]);
    }
    for (size_t i = 0; i < compiled.planes.size(); ++i) {
        const LevelBuild::PlaneRecord& plane = compiled.planes[i];
        // A normal is turned with the same axis change as a position. That works because the
        // change only swaps and negates axes and has no offset.
        ExpectNear(FileToEngine(plane.normal.x, plane.normal.y, plane.normal.z), map.GetPlanes()[i].normal, 1e-5f);
        // The axis change keeps the origin and all lengths, so a plane's distance stays exactly
        // the same at scale 1.
        EXPECT_EQ(plane.distance, map.GetPlanes()[i].distance);
    }
    EXPECT_EQ(1.0f, map.GetScale());
}

TEST_F(LevelLoad, AFilePointOneTwoThreeLiesAtMinusOneThreeMinusTwo) {
    std::vector<uint8_t> bytes = CompileLevel(BOX_LEVEL);
    // The first vertex is overwritten in the finished file bytes, its x, y and z four bytes apart,
    // so the expected result is independent of FileToEngine, which the other tests use on both
    // sides.
    const size_t vertex = LumpOf(bytes, LUMP_VERTICES).offset;
    PutF32(bytes, vertex, 1.0f);
    PutF32(bytes, vertex + 4, 2.0f);
    PutF32(bytes, vertex + 8, 3.0f);
    ASSERT_TRUE(Load("moved.qmp", bytes));
    ExpectNear({-1.0f, 3.0f, -2.0f}, GetMap().GetVertices()[0], 1e-5f);
}

TEST_F(LevelLoad, TheAppendedTangentFramesReachTheFacesAndTheVertexBuffer) {
    const Map& map = GetMap();
    // The frames form one flat list in face order, with no index per face. After two four-cornered
    // faces the next frame is number 8, so one corner too many or too few would shift the frames
    // of all later faces.
    size_t next = 0;
    for (const FaceRecord& face : map.GetFaces()) {
        for (size_t k = 0; k < face.vertexIndices.size(); ++k, ++next) {
            const auto& frame = compiled.tangentFrames[next];
            // The comparisons are exact: the frames must arrive as written, without the axis
            // change that positions and normals get.
            EXPECT_EQ(frame[0].x, face.appendedTangents[k].x);
            EXPECT_EQ(frame[0].z, face.appendedTangents[k].z);
            EXPECT_EQ(frame[1].y, face.appendedBinormals[k].y);
            EXPECT_EQ(frame[1].w, face.appendedBinormals[k].w);
            const LevelVertex& vertex = map.GetVertexBufferData()[static_cast<size_t>(face.firstVertex) + k];
            EXPECT_EQ(frame[0].y, vertex.appendedTangent.y);
            EXPECT_EQ(frame[1].x, vertex.appendedBinormal.x);
        }
    }
    EXPECT_EQ(compiled.tangentFrames.size(), next);
}

TEST_F(LevelLoad, TheWaypointLinksComeFromTheAppendedSection) {
    const auto& nodes = waypoints.GetNodes();
    // Each link is listed at both of its ends: 1 and 2 name each other, as do 2 and 3, while 1 and
    // 3 are not linked.
    ASSERT_EQ(3u, nodes.size());
    EXPECT_EQ(std::vector<int>({2}), nodes.at(1).links);
    EXPECT_EQ(std::vector<int>({1, 3}), nodes.at(2).links);
    EXPECT_EQ(std::vector<int>({2}), nodes.at(3).links);
    // The lengths were computed once, at the end of the load.
    EXPECT_EQ(1, waypoints.GetLengthComputations());
}

TEST_F(LevelLoad, EveryLitFaceHasItsSamplesInItsAtlasTile) {
    const Map& map = GetMap();
    const LightmapAtlas* atlas = Singleton<LightmapAtlas>::Get();
    // A page holds 32 by 32 tiles of 32 texels each. The tile arithmetic below holds only while
    // all faces fit on page 0.
    ASSERT_EQ(1, atlas->GetPageCount());
    for (size_t f = 0; f < map.GetFaces().size(); ++f) {
        const FaceRecord& face = map.GetFaces()[f];
        const LevelBuild::FaceRecord& built = compiled.faces[f];
        ASSERT_EQ(0, face.atlasPage);
        // The tile's corner is the cursor position of this face: the faces fill the page in order.
        const float tileU = static_cast<float>(f % 32) * 32.0f / 1024.0f;
        // Whole division gives the row and the remainder the column. Face 37 lies in row 1, column
        // 5, so its corner is at u = 0.15625, v = 0.03125.
        const float tileV = static_cast<float>(f / 32) * 32.0f / 1024.0f;
        for (size_t k = 0; k < face.lightmapU.size(); ++k) {
            // A tile is 0.03125 wide. The coordinates start 0.001 inside it and span at most
            // 0.02925, which leaves about one texel free on each side and keeps filtering from
            // reaching the neighbouring tile.
            EXPECT_GE(face.lightmapU[k], tileU + 0.001f - 1e-6f);
            EXPECT_LE(face.lightmapU[k], tileU + 0.001f + 0.02925f);
            EXPECT_GE(face.lightmapV[k], tileV + 0.001f - 1e-6f);
            EXPECT_LE(face.lightmapV[k], tileV + 0.001f + 0.02925f);
        }
        // Tile texel (tx, ty) holds the converted sample its point falls on.
        const int width = built.lightmapSize[0] + 1;
        const int height = built.lightmapSize[1] + 1;
        const std::vector<Color>& page = *atlas->GetPage(0);
        // The corners (31, 0) and the off-diagonal (13, 27) would show swapped axes, which (0, 0)
        // and (31, 31) alone could hide.
        for (const auto& [tx, ty] : {std::pair{0, 0}, std::pair{31, 0}, std::pair{13, 27}, std::pair{31, 31}}) {
            // The texel's middle picks the nearest sample without blending. With 17 samples
            // across, tx = 13 gives 7.17 and so column 7, and tx = 31 gives 16.73 and so column
            // 16, the last; the result stays below the width.
            const int column = static_cast<int>((tx + 0.5) / 32.0 * width);
            const int row = static_cast<int>((ty + 0.5) / 32.0 * height);
            const size_t sample =
                static_cast<size_t>(built.lightingOffset) + 4 * static_cast<size_t>(row * width + column);
            // The fourth byte is a signed exponent: 0xFF means -1, which halves the channels.
            // Without the cast it would be read as 255.
            const int exponent = static_cast<int8_t>(compiled.lighting[sample + 3]);
            // A channel is its byte times two to the exponent, cut to a whole number and capped at
            // 255: 101 with exponent -1 gives 50, and 200 with exponent 1 gives 255.
            const auto channel = [&](int c) {
                return static_cast<uint32_t>(
                    std::min(255.0, std::trunc(std::ldexp(compiled.lighting[sample + c], exponent))));
            };
            // The tile's corner plus the texel's place in it gives the page position. Texel (13,
            // 27) of face 37 is at x = 173, y = 59, which is index 59 * 1024 + 173 = 60589.
            const size_t x = static_cast<size_t>(f % 32) * 32 + static_cast<size_t>(tx);
            const size_t y = static_cast<size_t>(f / 32) * 32 + static_cast<size_t>(ty);
            EXPECT_EQ(ColorArgb(255, channel(0), channel(1), channel(2)), page[y * 1024 + x]) << "face " << f;
        }
    }
}

TEST_F(LevelLoad, TheLoadingScreenEndedAtFullProgress) {
    auto* screen = static_cast<LoadingScreenData*>(Singleton<ThreadManager>::Get()->FindThread("LoadScreenNoComic"));
    ASSERT_NE(nullptr, screen);
    EXPECT_FALSE(screen->running);
    // Progress is a float, so the lower bound forgives rounding and the upper one a small
    // overshoot past 1.
    EXPECT_GE(screen->progress, 1.0f - 1e-5f);
    EXPECT_LT(screen->progress, 1.02f);
}

// A hall over a shaft whose floor is left open: the one way out of the level.
const char* const OPEN_SHAFT_LEVEL = R"(
texture wall TOVMIR/TESTWALL 256 256
room hall    0   0    0  512 512 256  all=wall
room shaft 128 128 -512  384 384   0  walls=wall floor=open ceiling=wall
)";

// Unlike LevelLoad, this fixture loads nothing in its set-up; each test supplies its own level
// text.
class OpenSide : public LevelTest {};

TEST_F(OpenSide, AnOpenFloorHasNoFaceSoTheLevelEndsWhereItsWallsDo) {
    const LevelBuild::CompiledLevel compiled = CompileLevelData(OPEN_SHAFT_LEVEL);
    double hallFloor = 0.0;
    int shaftFloors = 0;
    for (const LevelBuild::FaceRecord& face : compiled.faces) {
        const LevelBuild::PlaneRecord& plane = compiled.planes[face.plane];
        // File space has z up, so this keeps floors and skips walls and ceilings. The shaft's
        // ceiling lies at height 0 too, but faces down.
        if (plane.normal.z > 0.5f) {
            // The floor around the shaft's mouth may be cut into several faces, so their areas are
            // summed. The total should be 262144 - 65536 = 196608.
            hallFloor += plane.distance == 0.0f ? face.area : 0.0;
            shaftFloors += plane.distance == -512.0f ? 1 : 0;
        }
    }
    // The hall's floor has the shaft's mouth in it; nothing closes the shaft below.
    EXPECT_DOUBLE_EQ(512.0 * 512.0 - 256.0 * 256.0, hallFloor);
    EXPECT_EQ(0, shaftFloors);

    ASSERT_TRUE(Load("shaft.qmp", CompileLevel(OPEN_SHAFT_LEVEL)));
    const std::vector<Vector3>& vertices = GetMap().GetVertices();
    // Engine y is file z, so the smallest y is the deepest point of the level.
    const auto lowest = std::min_element(vertices.begin(), vertices.end(),
                                         [](const Vector3& a, const Vector3& b) { return a.y < b.y; });
    ASSERT_NE(vertices.end(), lowest);
    // The shaft's walls reach down to its open end, and the shaft is a space of the level.
    EXPECT_EQ(-512.0f, lowest->y);
    // Both points lie on the shaft's axis, one above and one below its open end at -512.
    const Vector3 inShaft = FileToEngine(256, 256, -400);
    const Vector3 belowIt = FileToEngine(256, 256, -600);
    EXPECT_GE(GetMap().GetClusterOfPoint(inShaft.x, inShaft.y, inShaft.z, 0), 0);
    EXPECT_LT(GetMap().GetClusterOfPoint(belowIt.x, belowIt.y, belowIt.z, 0), 0);
}

TEST_F(OpenSide, NoTextureMayTakeTheNameOfAnOpenSide) {
    LevelBuild::LevelDescription parsed;
    std::string error;
    EXPECT_FALSE(LevelBuild::ParseLevelDescription(
        "texture open TOVMIR/TESTWALL 256 256\nroom box 0 0 0 256 256 256 all=open\n", parsed, error));
    EXPECT_EQ("line 1: the texture alias open is kept for open sides", error);
    // Any other name still has to be a texture.
    EXPECT_FALSE(LevelBuild::ParseLevelDescription("room box 0 0 0 256 256 256 all=opening\n", parsed, error));
    // The error string is reused from the first parse, so the exact match also shows that the new
    // message replaces the old one.
    EXPECT_EQ("line 1: unknown texture opening", error);
}

// A flight of stairs: one space a step, the highest at the end it falls away from, every step
// up to the flight's ceiling.
TEST(StairsStatement, AFlightBecomesOneSpaceAStepFallingTheWayItIsTold) {
    struct Case {
        const char* toward;
        // Axis 0 is file x and axis 1 is file y; north and east point towards the higher values.
        size_t axis;
        std::array<int, 3> lows;  // where each step begins along the axis, highest step first
    };
    const Case cases[] = {
        {"north", 1, {0, 32, 64}},
        {"south", 1, {64, 32, 0}},
        {"east", 0, {0, 32, 64}},
        {"west", 0, {64, 32, 0}},
    };
    for (const Case& c : cases) {
        LevelBuild::LevelDescription parsed;
        std::string error;
        ASSERT_TRUE(LevelBuild::ParseLevelDescription(
            std::string("texture wall TOVMIR/TESTWALL 256 256\nstairs flight 0 0 0 96 96 200 ") + c.toward +
                " 32 10 all=wall\n",
            parsed, error))
            << c.toward << ": " << error;
        ASSERT_EQ(3u, parsed.spaces.size()) << c.toward;
        for (size_t k = 0; k < 3; ++k) {
            const LevelBuild::Space& step = parsed.spaces[k];
            EXPECT_EQ("flight" + std::to_string(k), step.name);
            EXPECT_EQ(c.lows[k], step.min[c.axis]) << c.toward << " step " << k;
            EXPECT_EQ(c.lows[k] + 32, step.max[c.axis]) << c.toward << " step " << k;
            // For the axes 0 and 1, 1 - axis is the other horizontal one, along which every step
            // keeps the full width of 96.
            EXPECT_EQ(0, step.min[1 - c.axis]);
            EXPECT_EQ(96, step.max[1 - c.axis]);
            // The lowest step stays at the flight's own floor and each one above it rises by 10,
            // so the floors are 20, 10 and 0.
            EXPECT_EQ(20 - 10 * static_cast<int>(k), step.min[2]) << c.toward << " step " << k;
            EXPECT_EQ(200, step.max[2]);
            // The index 0 is the only texture declared, so all=wall has reached the floor of the
            // step.
            EXPECT_EQ(0, step.sideTextures[LevelBuild::FLOOR]);
        }
    }
}

TEST(StairsStatement, AFlightThatCannotBeBuiltIsRefusedWithItsReason) {
    struct Case {
        const char* statement;
        const char* error;
    };
    const char* const kinds = "fall toward north, south, east or west, in steps of a length and a height";
    // Each statement breaks one rule. A length of 40 does not divide 96. Three steps of height 100
    // put the highest floor at 200, exactly the ceiling, which is refused as well because no space
    // would be left.
    const Case cases[] = {
        {"stairs flight 0 0 0 96 96 200 up 32 10 all=wall", kinds},
        {"stairs flight 0 0 0 96 96 200 north 0 10 all=wall", kinds},
        {"stairs flight 0 0 0 96 96 200 north 32 0 all=wall", kinds},
        {"stairs flight 0 0 0 96 96 200 north 40 10 all=wall", "do not end on a whole step"},
        {"stairs flight 0 0 0 96 96 200 north 32 100 all=wall", "rise through their ceiling"},
        {"stairs flight 0 0 0 96 96 200 north 32 10", "leaves a side without a texture"},
        {"stairs flight 0 0 0 96 96 200 north 32", "stairs <name>"},
    };
    for (const Case& c : cases) {
        LevelBuild::LevelDescription parsed;
        std::string error;
        EXPECT_FALSE(LevelBuild::ParseLevelDescription(
            std::string("texture wall TOVMIR/TESTWALL 256 256\n") + c.statement + "\n", parsed, error))
            << c.statement;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.statement << ": " << error;
        EXPECT_EQ(0u, error.find("line 2: ")) << error;
    }
}

}  // namespace
