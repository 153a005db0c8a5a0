// The BSP tree: the grid is split at its lines until every region is one space or rock; the
// regions become the leaves, open ones in the cluster of their space, and each open leaf lists
// the faces on its boundary.

#include <cmath>
#include <limits>

#include "LevelCompiler.h"

namespace LevelBuild {

namespace {

constexpr int CONTENTS_EMPTY = 0;
constexpr int CONTENTS_SOLID = 1;
// Must differ from SpaceGrid::ROCK and from every space index, since BuildNode keeps it in the
// same variable as a label.
constexpr int MIXED = -2;

}  // namespace

// Builds the nodes and leaves first and then gives the leaves their faces, which needs the
// finished leaf bounds. The rectangles must already exist, and the faces must be in the same
// order.
bool LevelCompiler::BuildTree(CompiledLevel& out, std::string& error) {
    out.nodes.clear();
    out.leaves.clear();
    leafRegions.clear();
    const std::array<int, 3> lo{0, 0, 0};
    const std::array<int, 3> hi{grid.GetCellCount(0), grid.GetCellCount(1), grid.GetCellCount(2)};
    // The rock margin around the spaces makes the whole grid mixed: the root is a node.
    if (BuildNode(out, lo, hi) != 0) {
        // The root is the first node pushed, so success is index 0. A grid with a single label
        // would become one leaf and return -1.
        error = "the level has no open space";
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Testing the outermost grid lines covers those between them. The bounds were already
        // narrowed to 16 bits in BuildNode, so a failure here makes the tree unusable.
        if (grid.GetCoordinate(axis, 0) < std::numeric_limits<int16_t>::min() ||
            grid.GetCoordinate(axis, grid.GetCellCount(axis)) > std::numeric_limits<int16_t>::max()) {
            error = "the level reaches beyond the 16-bit bounds of the file format";
            return false;
        }
    }
    return AssignLeafFaces(out, error);
}

// Handles the cells from lo up to but not including hi and returns a child reference: a node's
// index, or -(leaf index + 1) for a leaf, so leaf 0 is -1 and cannot be mistaken for node 0.
int LevelCompiler::BuildNode(CompiledLevel& out, const std::array<int, 3>& lo, const std::array<int, 3>& hi) {
    int label = grid.GetLabel(lo);
    for (int k = lo[2]; k < hi[2] && label != MIXED; ++k) {
        for (int j = lo[1]; j < hi[1] && label != MIXED; ++j) {
            for (int i = lo[0]; i < hi[0] && label != MIXED; ++i) {
                if (grid.GetLabel(i, j, k) != label) {
                    label = MIXED;
                }
            }
        }
    }
    std::array<int16_t, 3> mins{};
    std::array<int16_t, 3> maxs{};
    for (size_t axis = 0; axis < 3; ++axis) {
        mins[axis] = static_cast<int16_t>(grid.GetCoordinate(static_cast<int>(axis), lo[axis]));
        maxs[axis] = static_cast<int16_t>(grid.GetCoordinate(static_cast<int>(axis), hi[axis]));
    }
    if (label != MIXED) {
        LeafRecord leaf;
        leaf.contents = label == SpaceGrid::ROCK ? CONTENTS_SOLID : CONTENTS_EMPTY;
        // The cluster is the index of the space, so leaves cut from one space share it; rock has
        // -1.
        leaf.cluster = static_cast<int16_t>(label == SpaceGrid::ROCK ? -1 : label);
        for (size_t axis = 0; axis < 3; ++axis) {
            leaf.mins[axis] = mins[axis];
            leaf.maxs[axis] = maxs[axis];
        }
        out.leaves.push_back(leaf);
        // Kept in step with out.leaves: the same index gives a leaf's region in grid cells.
        leafRegions.push_back({lo, hi});
        return -static_cast<int>(out.leaves.size());
    }

    // Split the longest side at the grid line nearest its middle.
    int axis = 0;
    // Only an axis with more than one cell can be split. A mixed region has at least two cells, so
    // one is found; on a tie the lower axis stays.
    int longest = -1;
    for (int a = 0; a < 3; ++a) {
        const int extent = maxs[static_cast<size_t>(a)] - mins[static_cast<size_t>(a)];
        if (hi[static_cast<size_t>(a)] - lo[static_cast<size_t>(a)] > 1 && extent > longest) {
            longest = extent;
            axis = a;
        }
    }
    const double middle = (mins[static_cast<size_t>(axis)] + maxs[static_cast<size_t>(axis)]) * 0.5;
    // Starting at lo + 1 and staying below hi leaves cells on both sides, so the recursion ends.
    // With lines at 0, 16, 96 and 128 the middle is 64, and 96 wins over 16.
    int split = lo[static_cast<size_t>(axis)] + 1;
    for (int s = split; s < hi[static_cast<size_t>(axis)]; ++s) {
        if (std::fabs(grid.GetCoordinate(axis, s) - middle) < std::fabs(grid.GetCoordinate(axis, split) - middle)) {
            split = s;
        }
    }

    const int index = static_cast<int>(out.nodes.size());
    NodeRecord node;
    node.plane = PlaneIndex(out, axis, grid.GetCoordinate(axis, split));
    for (size_t a = 0; a < 3; ++a) {
        node.mins[a] = mins[a];
        node.maxs[a] = maxs[a];
    }
    // The node is stored before its children are built, which gives the root index 0.
    out.nodes.push_back(node);
    std::array<int, 3> frontLo = lo;
    std::array<int, 3> backHi = hi;
    frontLo[static_cast<size_t>(axis)] = split;
    backHi[static_cast<size_t>(axis)] = split;
    // Child 0 holds the side the plane's normal points to.
    const int front = BuildNode(out, frontLo, hi);
    const int back = BuildNode(out, lo, backHi);
    // Reached by index because the recursion adds nodes and may move the vector's storage.
    out.nodes[static_cast<size_t>(index)].children[0] = front;
    out.nodes[static_cast<size_t>(index)].children[1] = back;
    return index;
}

// Lists for each open leaf the faces that lie on its six sides and look into it. The numbers
// stored are rectangle indexes, which equal the face indexes.
bool LevelCompiler::AssignLeafFaces(CompiledLevel& out, std::string& error) {
    // Faces by plane and facing, for the lookup from each leaf's six sides.
    std::map<std::array<int, 3>, std::vector<int>> facesOnPlane;
    for (size_t f = 0; f < rectangles.size(); ++f) {
        const Rectangle& r = rectangles[f];
        facesOnPlane[{r.axis, r.coordinate, r.sign}].push_back(static_cast<int>(f));
    }
    out.leafFaces.clear();
    for (size_t l = 0; l < out.leaves.size(); ++l) {
        LeafRecord& leaf = out.leaves[l];
        // The limit tested after each open leaf keeps the next start within 16 bits.
        leaf.firstLeafFace = static_cast<uint16_t>(out.leafFaces.size());
        if (leaf.contents == CONTENTS_SOLID) {
            continue;
        }
        const size_t first = out.leafFaces.size();
        for (int axis = 0; axis < 3; ++axis) {
            const int axisB = (axis + 1) % 3;
            const int axisC = (axis + 2) % 3;
            // A face looking up (+axis) bounds the leaf from below, one looking down from above.
            const std::array<std::array<int, 3>, 2> sides = {
                std::array<int, 3>{axis, leaf.mins[static_cast<size_t>(axis)], 1},
                std::array<int, 3>{axis, leaf.maxs[static_cast<size_t>(axis)], -1}};
            for (const auto& key : sides) {
                const auto found = facesOnPlane.find(key);
                if (found == facesOnPlane.end()) {
                    continue;
                }
                for (const int f : found->second) {
                    const Rectangle& r = rectangles[static_cast<size_t>(f)];
                    // The comparisons are strict, so touching along an edge is not enough: a face
                    // from 0 to 128 does not belong to a leaf from 128 to 256. A face that spans
                    // several leaves is listed in each.
                    if (r.lo[0] < leaf.maxs[static_cast<size_t>(axisB)] &&
                        r.hi[0] > leaf.mins[static_cast<size_t>(axisB)] &&
                        r.lo[1] < leaf.maxs[static_cast<size_t>(axisC)] &&
                        r.hi[1] > leaf.mins[static_cast<size_t>(axisC)]) {
                        out.leafFaces.push_back(static_cast<uint16_t>(f));
                    }
                }
            }
        }
        if (out.leafFaces.size() > 65535 || out.leafFaces.size() - first > 65535) {
            error = "too many leaf faces for the file format";
            return false;
        }
        leaf.leafFaceCount = static_cast<uint16_t>(out.leafFaces.size() - first);
    }
    return true;
}

}  // namespace LevelBuild
