#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "LevelData.h"
#include "LevelDescription.h"
#include "SpaceGrid.h"

namespace LevelBuild {

// Compiles a level description into the level file's lumps: the faces where open space meets
// rock, a BSP tree of the grid's cells with one cluster per space, which clusters can see which
// through the openings, lightmaps lit by the "light" entities, the tangent frames, the entity
// text and the waypoint links.
class LevelCompiler {
public:
    // Texels of a texture per level unit.
    static constexpr float TEXELS_PER_UNIT = 2.0f;
    // The finest lightmap spacing in level units, and the most luxel steps along a face.
    static constexpr double LUXEL_SPACING = 16.0;
    static constexpr int MAX_LUXEL_STEPS = 31;

    explicit LevelCompiler(const LevelDescription& level);

    // False with a message when the description cannot make a level.
    bool Compile(CompiledLevel& out, std::string& error);

private:
    // One rectangle of wall, floor or ceiling: on the plane axis = coordinate, facing the open
    // side (normal +axis when sign is +1), spanning lo..hi along the two other axes.
    struct Rectangle {
        int axis = 0;
        int coordinate = 0;
        int sign = 1;
        std::array<int, 2> lo{};
        std::array<int, 2> hi{};
        int texture = 0;
    };

    bool CheckEntities(std::string& error) const;
    void BuildRectangles();
    bool BuildFaces(CompiledLevel& out, std::string& error);
    bool BuildTree(CompiledLevel& out, std::string& error);
    int BuildNode(CompiledLevel& out, const std::array<int, 3>& lo, const std::array<int, 3>& hi);
    bool AssignLeafFaces(CompiledLevel& out, std::string& error);
    void BuildVisibility(CompiledLevel& out) const;
    void BuildLighting(CompiledLevel& out) const;
    void BuildEntityText(CompiledLevel& out) const;
    bool BuildLinks(CompiledLevel& out, std::string& error) const;

    // The texture axes of a face: u along U, v along V, with U x V its normal (file space).
    static void FaceAxes(int axis, int sign, Point& u, Point& v);
    int PlaneIndex(CompiledLevel& out, int axis, int coordinate);
    int VertexIndex(CompiledLevel& out, const std::array<int, 3>& p);
    int EdgeReference(CompiledLevel& out, int from, int to);

    const LevelDescription& level;
    SpaceGrid grid;
    std::vector<Rectangle> rectangles;  // one per face, in face order
    std::map<std::pair<int, int>, int> planeIndex;
    std::map<std::array<int, 3>, int> vertexIndex;
    std::map<std::pair<int, int>, int> edgeIndex;
    // Per leaf: its region in grid cells, for the leaf faces.
    struct LeafRegion {
        std::array<int, 3> lo{};
        std::array<int, 3> hi{};
    };
    std::vector<LeafRegion> leafRegions;
};

// The tangent and binormal of the appended section are engine-space vectors: a level point
// (x, y, z) lies at (-x, z, -y) in the engine.
Float3 ToEngine(const Point& p);

}  // namespace LevelBuild
