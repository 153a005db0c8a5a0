// Visibility and traversal on a built level: which faces a camera's pass puts in the draw
// lists, the culls, and the server's visibility test between two points.

#include <algorithm>
#include <cmath>
#include <set>

#include "LevelTestSupport.h"
#include "Utility/Singleton.h"

namespace {

using namespace MapFormat;

// Planes every sphere is in front of: the frustum lets everything through.
const std::array<Plane, 6> OPEN_FRUSTUM = {Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1},
                                           Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}};
// A field of view so wide that no face counts as facing away.
constexpr float NO_FACING_CULL = 10.0f;

std::set<int> ListedFaces(const Map& map) {
    std::set<int> faces;
    for (const auto& pages : map.GetFaceLists()) {
        for (const auto& list : pages) {
            faces.insert(list.begin(), list.end());
        }
    }
    faces.insert(map.GetLavaFaces().begin(), map.GetLavaFaces().end());
    return faces;
}

// Whether the face's centre, back in file space, lies in the box (give or take the rounding of
// the move into engine space).
bool FaceInBox(const FaceRecord& face, float x0, float y0, float z0, float x1, float y1, float z1) {
    const float x = -face.centre.x;
    const float y = -face.centre.z;
    const float z = face.centre.y;
    const float e = 0.01f;
    return x >= x0 - e && x <= x1 + e && y >= y0 - e && y <= y1 + e && z >= z0 - e && z <= z1 + e;
}

class LevelVisibility : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        bytes = CompileLevel(TEST_LEVEL);
        ASSERT_TRUE(Load("test.qmp", bytes));
    }

    // A pass from a file-space eye looking along a file-space direction.
    void Look(Map& map, float x, float y, float z, float dx, float dy, float dz, float fov = NO_FACING_CULL,
              const std::array<Plane, 6>& planes = OPEN_FRUSTUM) {
        const Vector3 eye = FileToEngine(x, y, z);
        map.FindVisibleFaces(eye, eye + FileToEngine(dx, dy, dz), fov, planes);
    }

    std::vector<uint8_t> bytes;
};

TEST_F(LevelVisibility, TheWalkKeepsTheFacesOfClustersTheCameraCanSee) {
    Map& map = GetMap();
    for (const int mode : {1, 2}) {
        map.SetDisplayMode(mode);
        Look(map, 256, 256, 128, 1, 0, 0);
        EXPECT_EQ(0, map.GetCameraCluster());
        const std::set<int> listed = ListedFaces(map);
        int firstRoom = 0;
        for (const int f : listed) {
            const FaceRecord& face = map.GetFaces()[static_cast<size_t>(f)];
            EXPECT_FALSE(FaceInBox(face, 1280, 1280, 0, 1792, 1792, 256)) << "a face of the hidden room";
            firstRoom += FaceInBox(face, 0, 0, 0, 512, 512, 256) ? 1 : 0;
            EXPECT_TRUE(map.IsFaceDrawn(f));
        }
        EXPECT_GT(firstRoom, 0);
        // Seen from the middle room, the hidden room is in view.
        Look(map, 1100, 256, 128, 1, 0, 0);
        int hidden = 0;
        for (const int f : ListedFaces(map)) {
            hidden += FaceInBox(map.GetFaces()[static_cast<size_t>(f)], 1280, 1280, 0, 1792, 1792, 256) ? 1 : 0;
        }
        EXPECT_GT(hidden, 0) << "mode " << mode;
    }
}

TEST_F(LevelVisibility, BothWalksFindTheSameFaces) {
    Map& map = GetMap();
    map.SetDisplayMode(1);
    Look(map, 1100, 256, 128, 0, 1, 0);
    const std::set<int> backToFront = ListedFaces(map);
    map.SetDisplayMode(2);
    Look(map, 1100, 256, 128, 0, 1, 0);
    EXPECT_EQ(backToFront, ListedFaces(map));
}

TEST_F(LevelVisibility, LavaFacesGoOnlyToTheLavaList) {
    Map& map = GetMap();
    Look(map, 1280, 256, 128, 0, 0, -1);
    ASSERT_FALSE(map.GetLavaFaces().empty());
    for (const int f : map.GetLavaFaces()) {
        EXPECT_EQ("TOVMIR/LAVA", map.GetTextureNameOfFace(f));
        EXPECT_TRUE(FaceInBox(map.GetFaces()[static_cast<size_t>(f)], 1152, 128, -64, 1408, 384, -64));
    }
    // The lava's name index (the third texture) has draw lists that stay empty.
    ASSERT_EQ("TOVMIR/LAVA", map.GetTextureNames()[2]);
    for (const auto& list : map.GetFaceLists()[2]) {
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(LevelVisibility, OutsideTheLevelOnlyFacesStoredOnNodesAreDrawn) {
    Map& map = GetMap();
    Look(map, -4000, -4000, 100, 1, 0, 0);
    EXPECT_LT(map.GetCameraCluster(), 0);
    EXPECT_TRUE(ListedFaces(map).empty());

    // The same level with faces 3 and 4 also stored on the root node.
    const size_t root = LumpOf(bytes, LUMP_NODES).offset;
    PutU16(bytes, root + 24, 3);
    PutU16(bytes, root + 26, 2);
    ASSERT_TRUE(Load("nodefaces.qmp", bytes));
    Look(map, -4000, -4000, 100, 1, 0, 0);
    EXPECT_EQ(std::set<int>({3, 4}), ListedFaces(map));
    // In the level, the node's faces join those of the leaves.
    Look(map, 256, 256, 128, 1, 0, 0);
    EXPECT_EQ(1u, ListedFaces(map).count(3));
}

TEST_F(LevelVisibility, ALevelWithoutClustersDrawsOnlyNodeFaces) {
    // The appended section rewritten with no clusters and no links.
    const size_t appended = U32At(bytes, 0);
    const size_t clusters = appended + 4 + 32 * U32At(bytes, appended);
    bytes.resize(clusters);
    bytes.insert(bytes.end(), 8, 0);
    const size_t root = LumpOf(bytes, LUMP_NODES).offset;
    PutU16(bytes, root + 24, 5);
    PutU16(bytes, root + 26, 1);
    ASSERT_TRUE(Load("noclusters.qmp", bytes));
    EXPECT_EQ(0, GetMap().GetClusterCount());
    Look(GetMap(), 256, 256, 128, 1, 0, 0);
    EXPECT_EQ(std::set<int>({5}), ListedFaces(GetMap()));
}

TEST_F(LevelVisibility, WithTheDefaultFieldOfViewAFaceTurnedFromTheViewIsCulled) {
    // The floor of the first room faces up; a view direction with an upward cosine of 0.4712
    // or more sees only its back.
    Map& map = GetMap();
    int floor = -1;
    for (size_t f = 0; f < map.GetFaces().size() && floor < 0; ++f) {
        const FaceRecord& face = map.GetFaces()[f];
        if (FaceInBox(face, 0, 0, 0, 512, 512, 0)) {
            floor = static_cast<int>(f);
        }
    }
    ASSERT_GE(floor, 0);
    const float fov = PI / 4;
    for (const auto& [cosine, culled] : {std::pair{0.48f, true}, std::pair{0.46f, false}, std::pair{-0.9f, false}}) {
        const float across = std::sqrt(1.0f - cosine * cosine);
        Look(map, 256, 256, 128, across, 0, cosine, fov);
        EXPECT_EQ(culled, map.CullFace(floor)) << cosine;
    }
}

TEST_F(LevelVisibility, AFaceOutsideTheFrustumIsCulled) {
    Map& map = GetMap();
    // A plane that keeps only what lies at engine x > 10000.
    std::array<Plane, 6> planes = OPEN_FRUSTUM;
    planes[3] = {1, 0, 0, -10000};
    Look(map, 256, 256, 128, 1, 0, 0, NO_FACING_CULL, planes);
    EXPECT_TRUE(ListedFaces(map).empty());
}

TEST_F(LevelVisibility, ASphereIsInFrontUnlessWhollyBehindThePlane) {
    const Plane up{0, 1, 0, 0};
    EXPECT_TRUE(Map::SphereInFrontOfPlane({0, 5, 0}, 1, up));
    EXPECT_TRUE(Map::SphereInFrontOfPlane({0, -0.5f, 0}, 1, up));
    EXPECT_FALSE(Map::SphereInFrontOfPlane({0, -1, 0}, 1, up));
    EXPECT_FALSE(Map::SphereInFrontOfPlane({0, -5, 0}, 1, up));
}

TEST_F(LevelVisibility, DisplayModeZeroAndUnknownModesFillNoLists) {
    Map& map = GetMap();
    for (const int mode : {0, 3, -1, 1000}) {
        map.SetDisplayMode(mode);
        Look(map, 256, 256, 128, 1, 0, 0);
        EXPECT_TRUE(ListedFaces(map).empty()) << mode;
        EXPECT_EQ(0, map.GetCameraCluster());
    }
}

TEST_F(LevelVisibility, TheServersTestAsksWhetherTheFirstPointIsSeenFromTheSecond) {
    const Vector3 first = FileToEngine(256, 256, 128);
    const Vector3 second = FileToEngine(1100, 256, 128);
    const Vector3 hidden = FileToEngine(1536, 1536, 128);
    const Vector3 outside = FileToEngine(-4000, 0, 0);
    EXPECT_TRUE(IsPotentiallyVisible(first, second));
    EXPECT_FALSE(IsPotentiallyVisible(first, hidden));
    EXPECT_FALSE(IsPotentiallyVisible(hidden, first));
    EXPECT_TRUE(IsPotentiallyVisible(outside, first));
    EXPECT_TRUE(IsPotentiallyVisible(first, outside));

    // Row: the second point's cluster; column: the first point's. Let hidden (5) see first (0)
    // but not the other way round.
    const size_t appended = U32At(bytes, 0);
    const size_t matrix = appended + 4 + 32 * U32At(bytes, appended) + 4;
    bytes[matrix + 5 * 6 + 0] = 1;
    ASSERT_TRUE(Load("oneway.qmp", bytes));
    EXPECT_TRUE(IsPotentiallyVisible(first, hidden));
    EXPECT_FALSE(IsPotentiallyVisible(hidden, first));

    GetMap().Unload();
    EXPECT_FALSE(IsPotentiallyVisible(first, second));
    Singleton<Map>::Destroy();
    EXPECT_FALSE(IsPotentiallyVisible(first, second));
}

}  // namespace
