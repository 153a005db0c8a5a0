// Visibility and traversal: the cluster of a point, the BSP walks of the display modes, the
// frustum and facing culls and the per-frame draw lists.

#include "Graphics/Map.h"
#include "Utility/Singleton.h"

using namespace MapFormat;

namespace {

// A face turned this far from the view, in units of the field of view, is not drawn.
constexpr float FACING_AWAY_FACTOR = 0.6f;

bool InRange(int64_t index, size_t count) {
    return index >= 0 && static_cast<uint64_t>(index) < count;
}

}  // namespace

// Walks down from the given node, taking one child per splitting plane, until the index turns
// negative and so names a leaf. A result of -1 means no cluster: a broken index, a cycle, or a
// leaf that itself carries -1.
int16_t Map::GetClusterOfPoint(float x, float y, float z, int node) const {
    const Vector3 p{x, y, z};
    // A path longer than the node count has gone round a cycle: the point lies nowhere.
    for (size_t steps = 0; node >= 0; ++steps) {
        if (steps > nodes.size() || !InRange(node, nodes.size())) {
            return -1;
        }
        const BspNode& current = nodes[static_cast<size_t>(node)];
        if (!InRange(current.planeIndex, planes.size())) {
            return -1;
        }
        const BspPlane& plane = planes[static_cast<size_t>(current.planeIndex)];
        // The test is strict, so a point exactly on the plane goes to children[1].
        node = Vec3Dot(plane.normal, p) - plane.distance > 0.0f ? current.children[0] : current.children[1];
    }
    // Leaves are stored as negative child indices: -1 is leaf 0 and -6 is leaf 5.
    const int64_t leaf = -(static_cast<int64_t>(node) + 1);
    return InRange(leaf, leaves.size()) ? leaves[static_cast<size_t>(leaf)].cluster : static_cast<int16_t>(-1);
}

// The table holds one byte per pair of clusters, row by row: with 10 clusters, from 2 to 3 reads
// byte 23. A pair outside the table counts as not visible.
uint8_t Map::GetVisibility(int from, int to) const {
    if (from < 0 || to < 0 || from >= clusterCount || to >= clusterCount) {
        return 0;
    }
    const size_t at = static_cast<size_t>(from) * static_cast<size_t>(clusterCount) + static_cast<size_t>(to);
    return at < visibility.size() ? visibility[at] : 0;
}

// Tests the sphere's point furthest along the normal, so a sphere that merely reaches across the
// plane passes. This relies on a unit normal: a centre 5 behind the plane with radius 6 gives 1,
// which is in front.
bool Map::SphereInFrontOfPlane(const Vector3& centre, float radius, const Plane& plane) {
    const Vector3 normal{plane.a, plane.b, plane.c};
    return Vec3Dot(normal, centre + normal * radius) + plane.d > 0.0f;
}

// The cull view, the camera's cluster and the emptied flags and lists must all be in place before
// the traversal runs, because VisitLeaf and AddFace read them. Only the innermost lists are
// emptied; the name and page levels keep their size, since AddFace indexes into them.
void Map::FindVisibleFaces(const Vector3& eye, const Vector3& lookAt, float fieldOfView,
                           const std::array<Plane, 6>& cullingPlanes) {
    const Vector3 view = lookAt - eye;
    cullView.direction = Vec3Normalize(view);
    cullView.fieldOfView = fieldOfView;
    cullView.planes = cullingPlanes;
    cameraCluster = GetClusterOfPoint(eye.x, eye.y, eye.z, 0);
    ClearDrawnFlags();
    for (std::vector<std::vector<int>>& pages : faceLists) {
        for (std::vector<int>& list : pages) {
            list.clear();
        }
    }
    lavaFaces.clear();
    // The display mode is stored unchecked; one outside the table walks nothing.
    if (displayMode < 0 || displayMode >= static_cast<int>(traversals.size())) {
        return;
    }
    const Traversal traversal = traversals[static_cast<size_t>(displayMode)];
    if (traversal != nullptr) {
        (this->*traversal)(view);
    }
}

void Map::TraverseBackToFront(const Vector3& view) {
    WalkBsp(0, view, -1);
}

void Map::TraverseFrontToBack(const Vector3& view) {
    WalkBsp(0, view, 1);
}

// Returns whether a leaf below was accepted. A node adds its own faces only in that case, so a
// subtree hidden from the camera's cluster costs no face tests.
bool Map::WalkBsp(int node, const Vector3& view, int sign) {
    if (node < 0) {
        return VisitLeaf(static_cast<int>(-(static_cast<int64_t>(node) + 1)));
    }
    // The tree was checked at load: every child is in range and no node is reached twice.
    if (!InRange(node, nodes.size())) {
        return false;
    }
    const BspNode& current = nodes[static_cast<size_t>(node)];
    // The order follows the view direction, not the eye's position. Looking along the normal,
    // children[0] is the far side: sign -1 makes the product negative and visits it first, sign 1
    // visits children[1] first.
    const float side = static_cast<float>(sign) * Vec3Dot(planes[static_cast<size_t>(current.planeIndex)].normal, view);
    bool first;
    bool second;
    if (side < 0.0f) {
        first = WalkBsp(current.children[0], view, sign);
        second = WalkBsp(current.children[1], view, sign);
    } else {
        first = WalkBsp(current.children[1], view, sign);
        second = WalkBsp(current.children[0], view, sign);
    }
    // Both results are stored before this test because each walk also adds faces; joining the
    // calls with || would skip the second child.
    if (!first && !second) {
        return false;
    }
    if (current.firstFace != 0) {
        for (int face = current.firstFace; face < current.firstFace + current.faceCount; ++face) {
            AddFace(face);
        }
    }
    return true;
}

bool Map::VisitLeaf(int leaf) {
    // Without clusters, or with the camera in none, the leaf counts as visible but adds nothing
    // itself, so faces come from the nodes above it.
    if (clusterCount < 1 || cameraCluster < 0) {
        return true;
    }
    if (!InRange(leaf, leaves.size())) {
        return false;
    }
    const BspLeaf& current = leaves[static_cast<size_t>(leaf)];
    if (current.cluster < 0 || GetVisibility(cameraCluster, current.cluster) == 0) {
        return false;
    }
    for (int i = 0; i < current.leafFaceCount; ++i) {
        AddFace(leafFaces[static_cast<size_t>(current.firstLeafFace + i)]);
    }
    return true;
}

// A face can be reached through several leaves and a node. The flag lets it into the lists once
// per walk, and is set only after the face has been listed, so IsFaceDrawn does not report culled
// or skipped faces.
void Map::AddFace(int face) {
    if (!InRange(face, faces.size()) || faceDrawn[static_cast<size_t>(face)] != 0 || CullFace(face)) {
        return;
    }
    const FaceRecord& record = faces[static_cast<size_t>(face)];
    if (record.face.lightingOffset == -1) {
        return;  // a face without lightmap samples is never drawn by the walk
    }
    const size_t nameIndex = static_cast<size_t>(NameIndexOfFace(face));
    if (textureNames[nameIndex] == LAVA_TEXTURE) {
        lavaFaces.push_back(face);
    } else {
        std::vector<std::vector<int>>& pages = faceLists[nameIndex];
        if (!InRange(record.atlasPage, pages.size())) {
            return;
        }
        pages[static_cast<size_t>(record.atlasPage)].push_back(face);
    }
    faceDrawn[static_cast<size_t>(face)] = 1;
}

bool Map::CullFace(int face) const {
    if (!InRange(face, faces.size())) {
        return true;
    }
    const FaceRecord& record = faces[static_cast<size_t>(face)];
    bool inFrustum = true;
    // One plane with the whole sphere behind it is enough to drop the face.
    for (const Plane& plane : cullView.planes) {
        inFrustum = inFrustum && SphereInFrontOfPlane(record.centre, record.radius, plane);
    }
    const Vector3& normal = planes[static_cast<size_t>(record.face.planeIndex)].normal;
    // A positive product means the normal points away from the viewer. With a field of view of 1.0
    // the limit is 0.6, so a unit normal within about 53 degrees of the view direction is culled.
    const bool facingAway = Vec3Dot(cullView.direction, normal) >= cullView.fieldOfView * FACING_AWAY_FACTOR;
    return facingAway || !inFrustum;
}

void Map::ClearDrawnFlags() {
    std::fill(faceDrawn.begin(), faceDrawn.end(), 0);
}

// Follows face, texture info and texture data to the name index without range checks, so callers
// must pass a valid face.
int Map::NameIndexOfFace(int face) const {
    const FaceRecord& record = faces[static_cast<size_t>(face)];
    const BspTextureInfo& info = textureInfo[static_cast<size_t>(record.face.textureInfoIndex)];
    return textureData[static_cast<size_t>(info.textureDataIndex)].nameIndex;
}

const std::string& Map::GetTextureNameOfFace(int face) const {
    static const std::string none;
    return InRange(face, faces.size()) ? textureNames[static_cast<size_t>(NameIndexOfFace(face))] : none;
}

bool Map::IsFaceDrawn(int face) const {
    return InRange(face, faceDrawn.size()) && faceDrawn[static_cast<size_t>(face)] != 0;
}

bool IsPotentiallyVisible(const Vector3& a, const Vector3& b) {
    return IsClusterPotentiallyVisible(VisibilityClusterOf(a), VisibilityClusterOf(b));
}

int16_t VisibilityClusterOf(const Vector3& point) {
    if (Singleton<Map>::Find() == nullptr || !Singleton<Map>::Get()->IsLoaded()) {
        return -1;
    }
    return Singleton<Map>::Get()->GetClusterOfPoint(point.x, point.y, point.z, 0);
}

// The loaded test has to come first: VisibilityClusterOf also gives -1 when no level is loaded,
// and the test for negative clusters below would turn that into true. In a loaded level an unknown
// cluster counts as visible.
bool IsClusterPotentiallyVisible(int16_t clusterOfA, int16_t clusterOfB) {
    if (Singleton<Map>::Find() == nullptr) {
        return false;
    }
    const Map* map = Singleton<Map>::Get();
    if (!map->IsLoaded()) {
        return false;
    }
    if (map->GetClusterCount() < 1 || clusterOfA < 0 || clusterOfB < 0) {
        return true;
    }
    return map->GetVisibility(clusterOfB, clusterOfA) != 0;
}
