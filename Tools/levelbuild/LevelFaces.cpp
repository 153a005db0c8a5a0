// The faces of a level: every rectangle where a grid cell of open space meets rock, merged
// into larger rectangles of one texture, then wound, given their corners and the corners of
// neighbouring faces that lie on their edges, and projected for texture and lightmap.

#include <algorithm>
#include <cmath>
#include <set>

#include "LevelCompiler.h"

namespace LevelBuild {

namespace {

// Rounds down for negative values too, given a positive divisor: with 16, both -1 and -16 give -1
// and -17 gives -2. Plain division would give 0 for -1 and join the tiles on either side of zero.
int FloorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

using Corner = std::array<int, 3>;

// The two other axes follow in cyclic order, the order of a Rectangle's lo and hi: MakeCorner(1,
// 5, 7, 9) is x 9, y 5, z 7.
Corner MakeCorner(int axis, int coordinate, int b, int c) {
    Corner corner{};
    corner[static_cast<size_t>(axis)] = coordinate;
    corner[static_cast<size_t>((axis + 1) % 3)] = b;
    corner[static_cast<size_t>((axis + 2) % 3)] = c;
    return corner;
}

}  // namespace

void LevelCompiler::FaceAxes(int axis, int sign, Point& u, Point& v) {
    Point normal;
    normal[axis] = sign;
    // Walls take v downwards so that textures stand upright; floors and ceilings take v along -y.
    v = axis == 2 ? Point{0.0, -1.0, 0.0} : Point{0.0, 0.0, -1.0};
    // As v is a unit vector at right angles to the normal, u x v gives the normal back. For a
    // floor (normal +z, v along -y) u runs along -x, for a ceiling along +x.
    u = Cross(v, normal);
}

// Sweeps the grid planes of each axis. On each plane a first pass marks the cells whose two
// neighbours across it are rock and open space, and a second one merges equal marks into
// rectangles, widening along axisB before growing along axisC. BuildFaces makes one face per
// rectangle in the order they are found here.
void LevelCompiler::BuildRectangles() {
    rectangles.clear();
    for (int axis = 0; axis < 3; ++axis) {
        const int axisB = (axis + 1) % 3;
        const int axisC = (axis + 2) % 3;
        const int countA = grid.GetCellCount(axis);
        const int countB = grid.GetCellCount(axisB);
        const int countC = grid.GetCellCount(axisC);
        // Per cell of the plane: 0 for none, else 1 + 2 x texture + (1 when facing +axis).
        std::vector<int> mask(static_cast<size_t>(countB) * countC);
        std::vector<bool> taken(mask.size());
        // A row of countA cells has countA + 1 boundary planes, so the first and last ask GetLabel
        // for a cell just outside the grid.
        for (int p = 0; p <= countA; ++p) {
            for (int ic = 0; ic < countC; ++ic) {
                for (int ib = 0; ib < countB; ++ib) {
                    std::array<int, 3> below{};
                    below[static_cast<size_t>(axis)] = p - 1;
                    below[static_cast<size_t>(axisB)] = ib;
                    below[static_cast<size_t>(axisC)] = ic;
                    std::array<int, 3> above = below;
                    above[static_cast<size_t>(axis)] = p;
                    const int lower = grid.GetLabel(below);
                    const int upper = grid.GetLabel(above);
                    int& cell = mask[static_cast<size_t>(ic) * countB + ib];
                    cell = 0;
                    // Two open cells need no face even when they belong to different spaces; that
                    // is how openings arise.
                    if ((lower == SpaceGrid::ROCK) == (upper == SpaceGrid::ROCK)) {
                        continue;
                    }
                    // The face looks into the open cell; its texture is that space's side there.
                    const bool facesUp = upper != SpaceGrid::ROCK;
                    const Space& space = level.spaces[static_cast<size_t>(facesUp ? upper : lower)];
                    // An open cell above the plane shows its lower side, which has the even
                    // number: axis 2 gives 4 (FLOOR) facing up and 5 (CEILING) facing down.
                    const int side = 2 * axis + (facesUp ? 0 : 1);
                    const int texture = space.sideTextures[static_cast<size_t>(side)];
                    if (texture != OPEN_SIDE) {
                        cell = 1 + 2 * texture + (facesUp ? 1 : 0);
                    }
                }
            }
            // The marks are rewritten for each plane, but taken is carried over and has to be
            // cleared.
            std::fill(taken.begin(), taken.end(), false);
            const auto tileB = [&](int ib) { return FloorDivide(grid.GetCoordinate(axisB, ib), SpaceGrid::FACE_TILE); };
            const auto tileC = [&](int ic) { return FloorDivide(grid.GetCoordinate(axisC, ic), SpaceGrid::FACE_TILE); };
            const auto at = [&](int ib, int ic) { return static_cast<size_t>(ic) * countB + ib; };
            for (int ic = 0; ic < countC; ++ic) {
                for (int ib = 0; ib < countB; ++ib) {
                    const int value = mask[at(ib, ic)];
                    if (value == 0 || taken[at(ib, ic)]) {
                        continue;
                    }
                    int width = 1;
                    // A rectangle stays inside one tile, and the taken test stops it at cells that
                    // a rectangle from an earlier row already covers.
                    while (ib + width < countB && mask[at(ib + width, ic)] == value && !taken[at(ib + width, ic)] &&
                           tileB(ib + width) == tileB(ib)) {
                        ++width;
                    }
                    int height = 1;
                    // Grows by whole rows only: every cell across the full width must match and be
                    // free, or the shape would not be a rectangle.
                    while (ic + height < countC && tileC(ic + height) == tileC(ic)) {
                        bool rowMatches = true;
                        for (int w = 0; w < width && rowMatches; ++w) {
                            rowMatches = mask[at(ib + w, ic + height)] == value && !taken[at(ib + w, ic + height)];
                        }
                        if (!rowMatches) {
                            break;
                        }
                        ++height;
                    }
                    for (int h = 0; h < height; ++h) {
                        for (int w = 0; w < width; ++w) {
                            taken[at(ib + w, ic + h)] = true;
                        }
                    }
                    Rectangle rectangle;
                    rectangle.axis = axis;
                    rectangle.coordinate = grid.GetCoordinate(axis, p);
                    // Undoes the marking: 8 gives (8 - 1) / 2 = 3 for the texture and an odd 7, so
                    // the face looks along +axis.
                    rectangle.sign = (value - 1) % 2 == 1 ? 1 : -1;
                    rectangle.texture = (value - 1) / 2;
                    rectangle.lo = {grid.GetCoordinate(axisB, ib), grid.GetCoordinate(axisC, ic)};
                    rectangle.hi = {grid.GetCoordinate(axisB, ib + width), grid.GetCoordinate(axisC, ic + height)};
                    rectangles.push_back(rectangle);
                }
            }
        }
    }
}

int LevelCompiler::PlaneIndex(CompiledLevel& out, int axis, int coordinate) {
    const auto found = planeIndex.find({axis, coordinate});
    if (found != planeIndex.end()) {
        return found->second;
    }
    // Planes come in pairs: the even one faces +axis, the odd one the other way.
    const int index = static_cast<int>(out.planes.size());
    PlaneRecord front;
    Point normal;
    normal[axis] = 1.0;
    front.normal = {static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z)};
    front.distance = static_cast<float>(coordinate);
    front.type = axis;
    PlaneRecord back = front;
    back.normal = {-front.normal.x, -front.normal.y, -front.normal.z};
    // Normal and distance change sign together, so both records describe the same plane: x = 64 is
    // also -x = -64.
    back.distance = -front.distance;
    out.planes.push_back(front);
    out.planes.push_back(back);
    planeIndex[{axis, coordinate}] = index;
    return index;
}

// Whole-number coordinates compare exactly, so faces meeting at a point get the same vertex, which
// EdgeReference relies on to recognise a shared edge.
int LevelCompiler::VertexIndex(CompiledLevel& out, const std::array<int, 3>& p) {
    const auto found = vertexIndex.find(p);
    if (found != vertexIndex.end()) {
        return found->second;
    }
    const int index = static_cast<int>(out.vertices.size());
    out.vertices.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    vertexIndex[p] = index;
    return index;
}

// The key ignores direction, so faces that meet along an edge share one record, stored in the
// direction first asked for. If 3 to 7 becomes edge 5, a later request for 7 to 3 returns -5.
int LevelCompiler::EdgeReference(CompiledLevel& out, int from, int to) {
    const std::pair<int, int> key{std::min(from, to), std::max(from, to)};
    auto found = edgeIndex.find(key);
    if (found == edgeIndex.end()) {
        found = edgeIndex.emplace(key, static_cast<int>(out.edges.size())).first;
        out.edges.emplace_back(static_cast<uint16_t>(from), static_cast<uint16_t>(to));
    }
    // A positive reference starts at the edge's first vertex, a negative one at its second.
    const int index = found->second;
    return out.edges[static_cast<size_t>(index)].first == from ? index : -index;
}

// Needs the rectangles from BuildRectangles and makes two passes over them: all corners have to be
// known before the first face is written, since its edges can be split by the corners of a later
// one.
bool LevelCompiler::BuildFaces(CompiledLevel& out, std::string& error) {
    // Edge 0 cannot be referenced from its first vertex, so it stays unused.
    out.edges.emplace_back(0, 0);

    // Every face corner, by the line it lies on, so that a face's edge can pick up the corners
    // of its neighbours and no crack opens where faces of different sizes meet.
    std::map<std::pair<int, std::array<int, 2>>, std::set<int>> cornersOnLines;
    const auto lineKey = [](int along, const Corner& p) {
        return std::make_pair(along, std::array<int, 2>{p[static_cast<size_t>((along + 1) % 3)],
                                                        p[static_cast<size_t>((along + 2) % 3)]});
    };
    for (const Rectangle& r : rectangles) {
        for (const int b : {r.lo[0], r.hi[0]}) {
            for (const int c : {r.lo[1], r.hi[1]}) {
                const Corner p = MakeCorner(r.axis, r.coordinate, b, c);
                for (int along = 0; along < 3; ++along) {
                    cornersOnLines[lineKey(along, p)].insert(p[static_cast<size_t>(along)]);
                }
            }
        }
    }

    for (const Rectangle& r : rectangles) {
        std::vector<Corner> corners = {
            MakeCorner(r.axis, r.coordinate, r.lo[0], r.lo[1]), MakeCorner(r.axis, r.coordinate, r.hi[0], r.lo[1]),
            MakeCorner(r.axis, r.coordinate, r.hi[0], r.hi[1]), MakeCorner(r.axis, r.coordinate, r.lo[0], r.hi[1])};
        // Wound so that (p1 - p0) x (p2 - p0) points into the rock: clockwise seen from the
        // open side once the level is turned into engine space.
        if (r.sign > 0) {
            // Reversing all but the first corner turns p0 p1 p2 p3 into p0 p3 p2 p1, the same
            // outline the other way round.
            std::reverse(corners.begin() + 1, corners.end());
        }
        std::vector<Corner> polygon;
        for (size_t k = 0; k < corners.size(); ++k) {
            const Corner& from = corners[k];
            const Corner& to = corners[(k + 1) % corners.size()];
            polygon.push_back(from);
            int along = 0;
            // Successive corners differ along one axis only, and the loop stops there.
            while (from[static_cast<size_t>(along)] == to[static_cast<size_t>(along)]) {
                ++along;
            }
            const int a = from[static_cast<size_t>(along)];
            const int b = to[static_cast<size_t>(along)];
            const std::set<int>& onLine = cornersOnLines[lineKey(along, from)];
            // Strictly between the ends: for an edge from 0 to 64 with corners at 0, 32 and 64 on
            // its line, this takes 32 alone.
            std::vector<int> between(onLine.upper_bound(std::min(a, b)), onLine.lower_bound(std::max(a, b)));
            if (a > b) {
                std::reverse(between.begin(), between.end());
            }
            for (const int value : between) {
                Corner p = from;
                p[static_cast<size_t>(along)] = value;
                polygon.push_back(p);
            }
        }
        if (polygon.size() > 255) {
            error = "a face has too many corners";
            return false;
        }

        FaceRecord face;
        face.plane = static_cast<uint16_t>(PlaneIndex(out, r.axis, r.coordinate) + (r.sign > 0 ? 0 : 1));
        face.side = r.sign > 0 ? 0 : 1;
        face.firstSurfaceEdge = static_cast<int32_t>(out.surfaceEdges.size());
        face.edgeCount = static_cast<int16_t>(polygon.size());
        std::vector<int> indices;
        for (const Corner& p : polygon) {
            indices.push_back(VertexIndex(out, p));
        }
        for (size_t k = 0; k < indices.size(); ++k) {
            out.surfaceEdges.push_back(EdgeReference(out, indices[k], indices[(k + 1) % indices.size()]));
        }

        Point u;
        Point v;
        FaceAxes(r.axis, r.sign, u, v);
        double minU = 1e30;
        double maxU = -1e30;
        double minV = 1e30;
        double maxV = -1e30;
        for (const Corner& p : corners) {
            const Point q{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
            minU = std::min(minU, Dot(u, q));
            maxU = std::max(maxU, Dot(u, q));
            minV = std::min(minV, Dot(v, q));
            maxV = std::max(maxV, Dot(v, q));
        }
        // A side of 100 units gets ceil(6.25) = 7 steps of about 14.3 units. Beyond 31 x 16 = 496
        // units the count stops rising and the steps grow longer instead.
        const int stepsU = std::clamp(static_cast<int>(std::ceil((maxU - minU) / LUXEL_SPACING)), 1, MAX_LUXEL_STEPS);
        const int stepsV = std::clamp(static_cast<int>(std::ceil((maxV - minV) / LUXEL_SPACING)), 1, MAX_LUXEL_STEPS);
        const double luxelU = (maxU - minU) / stepsU;
        const double luxelV = (maxV - minV) / stepsV;
        TextureInfoRecord info;
        const Point axes[2] = {u, v};
        const double luxels[2] = {luxelU, luxelV};
        const double mins[2] = {minU, minV};
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < 3; ++i) {
                info.textureVectors[row][i] = static_cast<float>(axes[row][i] * TEXELS_PER_UNIT);
                info.lightmapVectors[row][i] = static_cast<float>(axes[row][i] / luxels[row]);
            }
            // With no offset the texture is laid out from the level's origin, so it runs on
            // unbroken across the rectangles one wall was cut into.
            info.textureVectors[row][3] = 0.0f;
            // Puts the face's low edge at luxel 0: for u from 64 to 128 in 4 steps of 16, the
            // offset is -4 and the edges fall on 0 and 4.
            info.lightmapVectors[row][3] = static_cast<float>(-mins[row] / luxels[row]);
        }
        info.textureData = r.texture;
        // Each face gets its own record, because the lightmap vectors depend on its position and
        // size.
        face.textureInfo = static_cast<int16_t>(out.textureInfo.size());
        out.textureInfo.push_back(info);
        face.lightmapSize[0] = stepsU;
        face.lightmapSize[1] = stepsV;
        face.area = static_cast<float>((maxU - minU) * (maxV - minV));
        face.sourceFace = static_cast<int32_t>(out.faces.size());
        out.faces.push_back(face);
    }
    // Edges hold vertex indexes as 16-bit unsigned numbers, and faces hold their texture record as
    // a signed one. These were narrowed while building, so a level past the limits must be
    // discarded on this false.
    if (out.vertices.size() > 65535 || out.faces.size() > 65535 || out.textureInfo.size() > 32767) {
        error = "the level is too large for the file format";
        return false;
    }
    return true;
}

}  // namespace LevelBuild
